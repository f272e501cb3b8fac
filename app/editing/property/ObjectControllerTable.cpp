/*
 * Runs the property dialog of each object kind and turns a confirmed dialog into one recorded
 * command. A mask function first folds the selection into the fields its objects share.
 * runPropertyDialog then shows pages that edit a working record and that mask, and clones each
 * object's own record with the masked fields replaced. Seven kinds pass their differences in a
 * KindDialog; groups take a path of their own with just a position page. ObjectControllerTable
 * ties these functions to the kind numbers.
 */
#include "app/editing/property/ObjectControllerTable.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/Label/LabelObject/KbxIllustLabelObject.h"
#include "app/editing/property/CBarcodeEditDlg.h"
#include "app/editing/property/CPropertyDialog.h"
#include "app/editing/property/CTabDateDlg.h"
#include "app/editing/property/CTabFontCustomizeDlg.h"
#include "app/editing/property/CTabIllustDlg.h"
#include "app/editing/property/CTabPictureSetupDlg.h"
#include "app/editing/property/CTabPositionDlg.h"
#include "app/editing/property/CTabSerialDlg.h"
#include "app/editing/property/CTabTextSetupDlg.h"
#include "app/editing/property/PageFactories.h"
#include "app/editing/property/PropertyEditCommand.h"
#include "app/editing/property/PropertyMasks.h"
#include "app/render/CWinAddressLabelObject.h"
#include "app/render/CWinLabelObject.h"
#include "app/render/CWinTextLabelObject.h"

#include <functional>
#include <memory>
#include <new>

using namespace fieldmask;

namespace {

// Yields null for a null object, an object without a property and a property of another type, so
// callers can skip all three with one check.
template <typename Record> const Record* recordOf(const LabelObject* object) {
    return object ? dynamic_cast<const Record*>(object->property.get()) : nullptr;
}

// The AND of each object's compare with the object before it (the first with none). extra narrows each
// object's own result (the uniformity of a text's runs).
template <typename Record, typename Compare, typename Extra>
CommonFieldMask selectionMask(const ObjectSelection& selection, Compare compare, Extra extra) {
    // Without this an empty selection would come out as all(), that is, with every field common.
    if (selection.empty())
        return {};
    // Starts with every field common and only ever loses bits, so one difference anywhere in the
    // chain is final. With three objects where the second agrees with the first and the third
    // differs from the second in one field, that field's bit survives the second AND and falls at
    // the third.
    CommonFieldMask mask = CommonFieldMask::all();
    const Record* previous = nullptr;
    for (LabelObject* object : selection) {
        const Record* record = recordOf<Record>(object);
        if (!record)
            continue;
        CommonFieldMask m = compare(*record, previous);
        extra(object, m);
        mask &= m;
        previous = record;
    }
    return mask;
}

const auto kNoExtra = [](LabelObject*, CommonFieldMask&) {};

// Pages a kind's dialog shows; they live for the length of the dialog operation.
struct PageSet {
    // Owns the pages; the dialog's entries and the two pointers below only point to them.
    std::vector<std::unique_ptr<CTabPage>> owned;
    CTabPositionDlg* position = nullptr;
    // Null for every kind but pictures, and for pictures without a source factory;
    // runPropertyDialog then skips the contents step.
    CTabPage* pictureSource = nullptr;

    void add(CPropertyDialog& dialog, std::unique_ptr<CTabPage> page, std::uint32_t templateId,
             std::uint32_t captionId) {
        // The raw pointer is taken before page is moved away. Moving a unique_ptr into owned does
        // not move the page itself, so the dialog's pointer stays valid even when the vector
        // grows.
        dialog.AddPage(PropertyPageEntry{page.get(), templateId, captionId, nullptr});
        owned.push_back(std::move(page));
    }
    // A page that a factory above this library makes (none without the factory).
    template <typename Make, typename... Args>
    CTabPage* addMade(CPropertyDialog& dialog, const Make& make, Args&&... args) {
        if (!make)
            return nullptr;
        std::unique_ptr<CTabPage> page = make(std::forward<Args>(args)...);
        CTabPage* made = page.get();
        if (page)
            add(dialog, std::move(page), page->objectName().toUInt(), 15000);
        return made;
    }
    void addFont(CPropertyDialog& dialog, CommonProperty& working, CommonFieldMask* mask,
                 std::uint32_t kind) {
        // The page is given the addresses of working and mask, so both have to live as long as the
        // page does.
        auto page = std::make_unique<CTabFontCustomizeDlg>(&working, mask);
        page->objectKind = kind;
        add(dialog, std::move(page), CTabFontCustomizeDlg::kTemplateId, CTabFontCustomizeDlg::kCaptionId);
    }
    void addSerial(CPropertyDialog& dialog, CommonProperty& working, CommonFieldMask* mask,
                   std::uint32_t kind) {
        auto page = std::make_unique<CTabSerialDlg>(&working, mask);
        page->objectKind = kind;
        add(dialog, std::move(page), CTabSerialDlg::kTemplateId, CTabSerialDlg::kCaptionId);
    }
    void addPosition(CPropertyDialog& dialog, const ObjectSelection& selection, CommonFieldMask* mask) {
        auto page = std::make_unique<CTabPositionDlg>(selection.front(), mask, selection.size() > 1 ? 1 : 0,
                                                      &selection);
        position = page.get();
        add(dialog, std::move(page), CTabPositionDlg::kTemplateId, CTabPositionDlg::kCaptionId);
    }
};

// How one kind's dialog differs from the others.
template <typename Record> struct KindDialog {
    // The dialog's own numbering, not the kind in ObjectControllerTable: date-time has index 5 and
    // kind 6, groups have index 7 and kind 11.
    std::int32_t kindIndex;
    // The kind's pages before and after the position page (the position page stands where the kind wants).
    std::function<void(CPropertyDialog&, PageSet&, Record&, CommonFieldMask*, const ObjectSelection&)> pages;
    std::unique_ptr<Record> (*clone)(const Record&, const Record&, const CommonFieldMask&);
    bool text = false;
};

// The order matters: the working record and the mask exist before the pages that point to them,
// and are used again after DoModal, when they hold what the pages left there. False covers an
// unusable selection, a cancel, a refused picture and a failed allocation, and then nothing is
// recorded. True means that the dialog was confirmed, not that an edit was recorded, because there
// may be no active document.
template <typename Record>
bool runPropertyDialog(const ObjectSelection& selection, const KindDialog<Record>& kind,
                       CommonFieldMask mask) {
    if (selection.empty() || !selection.front())
        return false;
    const Record* lead = recordOf<Record>(selection.front());
    // The pages that edit a record get this copy, so cancelling drops their changes with it. It
    // keeps its constructed values when the lead has no Record.
    std::unique_ptr<Record> working(new (std::nothrow) Record());
    if (!working)
        return false;
    if (lead)
        working->assign(*lead);
    // The pages outlive the dialog, which hands them back when it closes.
    PageSet pages;
    CPropertyDialog dialog;
    kind.pages(dialog, pages, *working, &mask, selection);
    dialog.kindIndex = kind.kindIndex;
    if (selection.size() > 1)
        dialog.singleObject = 0;
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    const auto& contents = propertyui::pageFactories().pictureContents;
    if (pages.pictureSource && contents && !contents(*pages.pictureSource, selection.front()))
        return false;
    PropertyEditDocument* document = activeEditDocument();
    if (!document)
        return true;
    const float x = pages.position ? pages.position->positionX : 0;
    const float y = pages.position ? pages.position->positionY : 0;
    const std::int32_t rotation = pages.position ? pages.position->rotation : 0;
    auto command = std::make_unique<PropertyEditCommand>();
    for (LabelObject* object : selection) {
        const Record* own = recordOf<Record>(object);
        if (!own)
            continue;
        // Each object starts from its own record, so fields outside the mask keep their differing
        // values. Say two texts differ in colour and size and only colour is in the mask: both
        // take the dialog's colour and each keeps its size.
        std::unique_ptr<Record> fresh = kind.clone(*own, *working, mask);
        // The command is still local, so giving up here also drops the steps of the objects
        // already handled.
        if (!fresh)
            return false;
        // A text's runs take only the fields the dialog confirmed.
        command->addProperty(object, std::move(fresh), kind.text ? mask.low : 0xFFFFFFFF);
        // A mixed rotation that was not chosen in the dialog has no bit here, so each object keeps
        // its angle.
        if (mask.high & CommonFieldMask::kRotation)
            command->addRotation(object, rotation);
    }
    // With several objects there is no move step, since one position for all would pile them up.
    if (selection.size() == 1)
        command->addMove(selection.front(), x, y);
    // The loop above changed no object; the changes happen when the command's Execute runs.
    document->Record(std::move(command));
    return true;
}

void positionOnly(CPropertyDialog& dialog, PageSet& pages, CommonFieldMask* mask,
                  const ObjectSelection& selection) {
    pages.addPosition(dialog, selection, mask);
}

} // namespace

// Masks.

CommonFieldMask GetTextObjectsCommonMask(const ObjectSelection& selection) {
    return selectionMask<TextProperty>(selection, CompareTextProperty,
                                       [](LabelObject* object, CommonFieldMask& m) {
                                           // OR-ing in ~kFontFields lets a text's mixed runs clear
                                           // font bits and nothing else. If kFontFields were 0x0F
                                           // and the uniform bits 0x05, the operand would be
                                           // 0xFFFFFFF5, so the AND could drop only bits 1 and 3.
                                           if (auto* text = dynamic_cast<CWinTextLabelObject*>(object))
                                               m.low &= text->GetUniformAttributes().first | ~kFontFields;
                                       });
}

CommonFieldMask GetDateTimeObjectsCommonMask(const ObjectSelection& selection) {
    return selectionMask<DateTimeProperty>(selection, CompareDateTimeProperty, kNoExtra);
}

CommonFieldMask GetBarcodeObjectsCommonMask(const ObjectSelection& selection) {
    return selectionMask<BarcodeProperty>(selection, CompareBarcodeProperty, kNoExtra);
}

CommonFieldMask GetAddressObjectsCommonMask(const ObjectSelection& selection) {
    return selectionMask<AddressProperty>(selection, CompareAddressProperty,
                                          [](LabelObject* object, CommonFieldMask& m) {
                                              if (auto* a = dynamic_cast<CWinAddressLabelObject*>(object))
                                                  m.low &= std::uint32_t(a->GetCommonStyle()) | ~kFontFields;
                                          });
}

CommonFieldMask GetPictureObjectsCommonMask(const ObjectSelection& selection) {
    return selectionMask<PictureProperty>(selection, ComparePictureProperty, kNoExtra);
}

// After the usual fold, three hint bits describe the shapes present rather than a shared value, so
// both aspect bits can be set together. A line, a shape that keeps its aspect and one that does
// not give kAspectOff and kAspectOn without kAllLines; lines alone give kAllLines only.
CommonFieldMask GetDrawingObjectsCommonMask(const ObjectSelection& selection) {
    CommonFieldMask mask = selectionMask<IllustProperty>(selection, CompareIllustProperty, kNoExtra);
    if (selection.empty())
        return mask;
    bool allLines = true, aspectOff = false, aspectOn = false;
    for (LabelObject* object : selection) {
        const auto* drawing = dynamic_cast<const IllustLabelObject*>(object);
        if (!drawing)
            continue;
        if (drawing->shape() == 1)
            continue;
        allLines = false;
        // A missing property counts as aspect not kept.
        const IllustProperty* p = drawing->kindProperty();
        (p && p->keepAspect ? aspectOn : aspectOff) = true;
    }
    // The fold starts from all() and may leave these bits set, so they are cleared before the real
    // hints go in.
    mask.low &= ~(kAllLines | kAspectOff | kAspectOn);
    if (allLines)
        mask.low |= kAllLines;
    if (aspectOff)
        mask.low |= kAspectOff;
    if (aspectOn)
        mask.low |= kAspectOn;
    return mask;
}

CommonFieldMask GetFrameObjectsCommonMask(const ObjectSelection& selection) {
    return selectionMask<DecoProperty>(selection, CompareDecoProperty, kNoExtra);
}

CommonFieldMask GetGroupObjectsCommonMask(const ObjectSelection& selection) {
    return selectionMask<CommonProperty>(selection, CompareGroupProperty, kNoExtra);
}

// Property dialogs.

bool EditTextObjectProperty(const ObjectSelection& selection) {
    const KindDialog<TextProperty> kind{
        0,
        [](CPropertyDialog& d, PageSet& p, TextProperty& w, CommonFieldMask* m, const ObjectSelection& s) {
            p.addFont(d, w, m, CTabFontCustomizeDlg::kText);
            p.addPosition(d, s, m);
            p.addSerial(d, w, m, CTabSerialDlg::kText);
            p.add(d, std::make_unique<CTabTextSetupDlg>(&w, m), CTabTextSetupDlg::kTemplateId,
                  CTabTextSetupDlg::kCaptionId);
        },
        CloneTextPropertyMasked, true};
    // The mask goes in by value, so the pages change runPropertyDialog's copy.
    return runPropertyDialog(selection, kind, GetTextObjectsCommonMask(selection));
}

bool EditDateTimeObjectProperty(const ObjectSelection& selection) {
    const KindDialog<DateTimeProperty> kind{5,
                                            [](CPropertyDialog& d, PageSet& p, DateTimeProperty& w,
                                               CommonFieldMask* m, const ObjectSelection& s) {
                                                p.add(d, std::make_unique<CTabDateDlg>(&w, m),
                                                      CTabDateDlg::kTemplateId, CTabDateDlg::kCaptionId);
                                                p.addFont(d, w, m, CTabFontCustomizeDlg::kDateTime);
                                                p.addPosition(d, s, m);
                                            },
                                            CloneDateTimePropertyMasked};
    return runPropertyDialog(selection, kind, GetDateTimeObjectsCommonMask(selection));
}

bool EditPictureObjectProperty(const ObjectSelection& selection) {
    kbxlog::debug(u"Image Object:Property:Call");
    const KindDialog<PictureProperty> kind{
        1,
        [](CPropertyDialog& d, PageSet& p, PictureProperty& w, CommonFieldMask* m, const ObjectSelection& s) {
            // Kept for the contents step after OK; null without a factory, and the dialog then
            // opens with the other two pages.
            p.pictureSource = p.addMade(d, propertyui::pageFactories().pictureSource, &w, m);
            p.add(d, std::make_unique<CTabPictureSetupDlg>(&w, m), CTabPictureSetupDlg::kTemplateId,
                  CTabPictureSetupDlg::kCaptionId);
            positionOnly(d, p, m, s);
        },
        ClonePicturePropertyMasked};
    return runPropertyDialog(selection, kind, GetPictureObjectsCommonMask(selection));
}

bool EditBarcodeObjectProperty(const ObjectSelection& selection) {
    const KindDialog<BarcodeProperty> kind{
        2,
        [](CPropertyDialog& d, PageSet& p, BarcodeProperty& w, CommonFieldMask* m, const ObjectSelection& s) {
            p.add(d, std::make_unique<CBarcodeEditDlg>(&w, m), CBarcodeEditDlg::kTemplateId,
                  CBarcodeEditDlg::kCaptionId);
            p.addFont(d, w, m, CTabFontCustomizeDlg::kBarcode);
            p.addPosition(d, s, m);
            p.addSerial(d, w, m, CTabSerialDlg::kBarcode);
        },
        CloneBarcodePropertyMasked};
    return runPropertyDialog(selection, kind, GetBarcodeObjectsCommonMask(selection));
}

bool EditDrawingObjectProperty(const ObjectSelection& selection) {
    kbxlog::debug(u"Drawing Object:Property:Call");
    const KindDialog<IllustProperty> kind{
        3,
        [](CPropertyDialog& d, PageSet& p, IllustProperty& w, CommonFieldMask* m, const ObjectSelection& s) {
            p.add(d, std::make_unique<CTabIllustDlg>(&w, m), CTabIllustDlg::kTemplateId,
                  CTabIllustDlg::kCaptionId);
            positionOnly(d, p, m, s);
        },
        CloneIllustPropertyMasked};
    return runPropertyDialog(selection, kind, GetDrawingObjectsCommonMask(selection));
}

bool EditFrameObjectProperty(const ObjectSelection& selection) {
    kbxlog::debug(u"Frame Object:Property:Call");
    const KindDialog<DecoProperty> kind{
        4,
        [](CPropertyDialog& d, PageSet& p, DecoProperty& w, CommonFieldMask* m, const ObjectSelection& s) {
            p.addMade(d, propertyui::pageFactories().frame, &w, m);
            positionOnly(d, p, m, s);
        },
        CloneDecoPropertyMasked};
    return runPropertyDialog(selection, kind, GetFrameObjectsCommonMask(selection));
}

bool EditAddressObjectProperty(const ObjectSelection& selection) {
    const KindDialog<AddressProperty> kind{
        6,
        [](CPropertyDialog& d, PageSet& p, AddressProperty& w, CommonFieldMask* m, const ObjectSelection& s) {
            p.addMade(d, propertyui::pageFactories().returnAddress, &w, m, s.size() > 1);
            positionOnly(d, p, m, s);
        },
        CloneAddressPropertyMasked};
    return runPropertyDialog(selection, kind, GetAddressObjectsCommonMask(selection));
}

// Edits only rotation and position, so it follows the course of runPropertyDialog without a
// working record, clones or property steps. Here too a confirmed dialog returns true even when no
// document is active to record it.
bool EditGroupObjectProperty(const ObjectSelection& selection) {
    kbxlog::debug(u"Group Object:Property:Call");
    if (selection.empty() || !selection.front())
        return false;
    CommonFieldMask mask = GetGroupObjectsCommonMask(selection);
    // The pages outlive the dialog, which hands them back when it closes.
    PageSet pages;
    CPropertyDialog dialog;
    pages.addPosition(dialog, selection, &mask);
    dialog.kindIndex = 7;
    if (selection.size() > 1)
        dialog.singleObject = 0;
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    PropertyEditDocument* document = activeEditDocument();
    if (!document)
        return true;
    auto command = std::make_unique<PropertyEditCommand>();
    for (LabelObject* object : selection) {
        if (mask.high & CommonFieldMask::kRotation)
            command->addRotation(object, pages.position->rotation);
        // For example, with the lead at (10, 10), another group at (40, 10) and (20, 10) on the
        // page, the lead moves to (20, 10) and the other gets a move to its own (40, 10).
        if (mask.high & kGroupPosition) {
            // Only the lead group takes the page's position: with several groups the page cannot edit
            // positions, and moving every group there would stack them on the lead.
            if (object == selection.front())
                command->addMove(object, pages.position->positionX, pages.position->positionY);
            else if (CWinLabelObject* drawing = CWinLabelObject::from(object)) {
                // Read now, before any step has run. The move step follows any rotation step of
                // this object, so SetPosition gets the place the group had before turning.
                FloatPair own;
                drawing->GetPosition(own, 1.0f);
                command->addMove(object, own.x, own.y);
            }
        }
    }
    document->Record(std::move(command));
    return true;
}

// kind is the search key, not an index: there is no 8, 9 or 10, and groups are 11. Picture,
// drawing, frame and group have no mask function here, so a caller must test getCommonMask for
// null before using it.
std::array<ObjectControllerEntry, 8> ObjectControllerTable{{
    {1, 15514, nullptr, nullptr, EditTextObjectProperty, GetTextObjectsCommonMask},
    {6, 15000, nullptr, nullptr, EditDateTimeObjectProperty, GetDateTimeObjectsCommonMask},
    {2, 15515, nullptr, nullptr, EditPictureObjectProperty, nullptr},
    {3, 15516, nullptr, nullptr, EditBarcodeObjectProperty, GetBarcodeObjectsCommonMask},
    {4, 15004, nullptr, nullptr, EditDrawingObjectProperty, nullptr},
    {5, 15517, nullptr, nullptr, EditFrameObjectProperty, nullptr},
    {7, 15518, nullptr, nullptr, EditAddressObjectProperty, GetAddressObjectsCommonMask},
    {11, 15006, nullptr, nullptr, EditGroupObjectProperty, nullptr},
}};

// Overwrites both slots, so passing null clears one; a kind that is not in the table is silently
// ignored.
void SetObjectContentsOperations(std::int32_t kind, bool (*create)(LabelObject* object),
                                 bool (*editContents)(LabelObject* object)) {
    for (ObjectControllerEntry& entry : ObjectControllerTable)
        if (entry.kind == kind) {
            entry.create = create;
            entry.editContents = editContents;
        }
}

// The pointer leads into the global table, so it stays valid and sees operations installed later.
const ObjectControllerEntry* FindObjectController(std::int32_t kind) {
    for (const ObjectControllerEntry& entry : ObjectControllerTable)
        if (entry.kind == kind)
            return &entry;
    return nullptr;
}
