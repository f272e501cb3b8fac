/*
 * Edits the return address of an object, or the user default, by joining two helpers: entries_
 * handles the address list and its buttons, format_ the text and font boxes. The page adds what
 * depends on its container: the OK button, the field mask and undecided boxes. It works on words_,
 * a copy of the caller's mask, which storeMask writes back after a successful apply. OnInitDialog
 * must load the list before it searches it, and OnReturnAddressApply writes the font first and
 * then the address through applyRequest.
 */
#include "CTabReturnAddressDlg.h"

#include "EditingMessage.h"
#include "EditingText.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "app/editing/property/PropertyText.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace retaddrpage;

namespace {

// The page shows the editor's texts: its controls have the same roles.
QLabel* caption(QWidget* owner, int pageId, int editorId) {
    auto* label = new QLabel(editing::text(editorId), owner);
    label->setObjectName(QString::number(pageId));
    return label;
}

// Returns the live record held by the settings, not a copy, or null when there are no settings.
AddressProperty* defaultRecord(bool factory) {
    AppSettingManager* settings = AppSettingManager::GetInstance();
    if (!settings)
        return nullptr;
    kbxlog::debug(factory ? u"Get Default of Return-Address Property:Call"
                          : u"Get User Default of Return-Address Property:Call");
    return factory ? settings->factoryDefaults.address.get() : settings->userDefaults.address.get();
}

} // namespace

CTabReturnAddressDlg::CTabReturnAddressDlg(AddressProperty* property, CommonFieldMask* mask,
                                           bool multipleObjects, QWidget* parent)
    : CTabPage(parent), property_(property), mask_(mask), multipleObjects_(multipleObjects) {
    kbxlog::debug(u"Return-Address Property:Setting:Construct");
    setObjectName(propertyui::idName(kTemplateId));
    // The caller's mask is not touched while the page is open, so closing without applying leaves
    // it as it was.
    if (mask_) {
        words_[0] = mask_->low;
        words_[1] = mask_->high;
    }
    format_ = new ReturnAddressFormat(
        this, {IDC_TEXT, IDC_FACE, IDC_STYLE, IDC_SIZE, IDC_ALIGNMENT, IDC_CHARSET}, true);
    format_->property = property_;
    format_->fieldMask = maskWords();
    format_->keepCharacterFormat = multipleObjects_;
    format_->singleFieldHandlers = property_ == nullptr;
    // The list helper takes format_ as an argument, so the format must be created first. The
    // callback lets it switch the container's OK button without knowing the container.
    entries_ = new ReturnAddressList(
        this, format_, {IDC_LIST, IDC_NEW, IDC_RENAME, IDC_DELETE},
        {u"Return-Address Property:Format:Return-Address:Select", u"Return-Address Property:Format:New:Click",
         u"Return-Address Property:Format:Change:Click", u"Return-Address Property:Format:Delete:Click"},
        [this](bool on) { setContainerOk(on); });
    entries_->newButton()->setText(editing::text(40804));
    entries_->renameButton()->setText(editing::text(40805));
    entries_->deleteButton()->setText(editing::text(40806));

    auto* grid = new QGridLayout(this);
    grid->addWidget(caption(this, 43500, 40800), 0, 0);
    grid->addWidget(entries_->list(), 0, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(entries_->newButton());
    buttons->addWidget(entries_->renameButton());
    buttons->addWidget(entries_->deleteButton());
    grid->addLayout(buttons, 1, 1, 1, 3);
    grid->addWidget(caption(this, 43502, 40802), 2, 0, 1, 4);
    grid->addWidget(format_->text(), 3, 0, 1, 4);
    grid->addWidget(caption(this, 43507, 40807), 4, 0);
    grid->addWidget(format_->faceBox(), 4, 1);
    grid->addWidget(caption(this, 43509, 40809), 4, 2);
    grid->addWidget(format_->styleBox(), 4, 3);
    grid->addWidget(caption(this, 43511, 40811), 5, 0);
    grid->addWidget(format_->sizeBox(), 5, 1);
    grid->addWidget(caption(this, 43513, 40813), 5, 2);
    grid->addWidget(format_->alignmentBox(), 5, 3);
    grid->addWidget(caption(this, 43517, 40817), 6, 0);
    grid->addWidget(format_->charSetBox(), 6, 1);

    // New goes through the page because it may also have to disable OK; rename and delete go
    // straight to the list helper.
    connect(entries_->newButton(), &QPushButton::clicked, this, &CTabReturnAddressDlg::OnNewClicked);
    connect(entries_->renameButton(), &QPushButton::clicked, entries_, &ReturnAddressList::OnRenameClicked);
    connect(entries_->deleteButton(), &QPushButton::clicked, entries_,
            [this] { entries_->OnDeleteClicked(false); });
    connect(entries_->list(), &CRAListBox::dropDown, entries_, &ReturnAddressList::OnListDropDown);
    // This signal fires for the user's choice and not for setCurrentIndex, so code that selects an
    // entry calls OnListSelected itself where it needs the effect.
    connect(entries_->list(), &QComboBox::activated, entries_, &ReturnAddressList::OnListSelected);
    connect(format_, &ReturnAddressFormat::textContentChanged, this, &CTabReturnAddressDlg::OnTextChanged);
    // After the boxes followed the selection (the format connected first).
    connect(format_->text(), &QTextEdit::cursorPositionChanged, this,
            &CTabReturnAddressDlg::OnTextSelectionChanged);
    connect(format_->text(), &QTextEdit::selectionChanged, this,
            &CTabReturnAddressDlg::OnTextSelectionChanged);
}

CTabReturnAddressDlg::~CTabReturnAddressDlg() {
    kbxlog::debug(u"Return-Address Property:Setting:Destroy");
}

// The button belongs to the surrounding dialog and is looked up by name at each call. In a
// container without it nothing happens.
void CTabReturnAddressDlg::setContainerOk(bool on) {
    if (auto* ok = window()->findChild<QPushButton*>(propertyui::idName(kContainerOk)))
        ok->setEnabled(on);
}

void CTabReturnAddressDlg::storeMask() {
    if (!mask_)
        return;
    mask_->low = words_[0];
    mask_->high = words_[1];
}

// Fills all boxes from the format, then blanks those whose mask bit is missing because the objects
// differ there. With only kStyle and kSize set, face, character set and alignment are blanked
// while style and size keep their values. On reset, or without a mask, all values count as decided
// and nothing is blanked.
void CTabReturnAddressDlg::showFormatControls(bool reset) {
    QLineEdit* size = format_->sizeBox()->lineEdit();
    const QString sizeBefore = size->text();
    const int sizeIndexBefore = format_->sizeBox()->currentIndex();
    format_->ShowFormatControls();
    if (reset || !mask_)
        return;
    const std::uint32_t low = words_[0];
    // The character set depends on the face, so an undecided face blanks both, even if kCharSet is
    // set.
    if (!(low & kFace)) {
        format_->faceBox()->setCurrentIndex(-1);
        format_->charSetBox()->setCurrentIndex(-1);
    }
    if (!(low & kCharSet))
        format_->charSetBox()->setCurrentIndex(-1);
    if (!(low & kStyle))
        format_->styleBox()->setCurrentIndex(-1);
    if (!(low & kSize)) {
        // The index goes first because selecting an item rewrites the edit line; the other way
        // round the saved text would be lost.
        format_->sizeBox()->setCurrentIndex(sizeIndexBefore);
        size->setText(sizeBefore);
    }
    if (!(low & kHorizontal))
        format_->alignmentBox()->setCurrentIndex(-1);
}

Boxes CTabReturnAddressDlg::boxes() const {
    Boxes b;
    // Without a selected face the name stays empty, even if the box still shows text.
    if (format_->faceBox()->currentIndex() >= 0)
        b.face = format_->faceBox()->currentText().toStdU16String();
    b.style = format_->styleBox()->currentIndex();
    b.sizeText = format_->sizeBox()->lineEdit()->text().toStdU16String();
    b.alignment = format_->alignmentBox()->currentIndex();
    b.charSetSelected = format_->charSetBox()->currentIndex() >= 0;
    b.charSet = format_->selectedCharSet();
    return b;
}

bool CTabReturnAddressDlg::OnInitDialog() {
    entries_->newEntryName = editing::loadText(editing::kNewReturnAddressName, this);
    const bool editable = returnAddressEditable(maskWords());
    format_->prepare();
    showFormatControls(false);
    entries_->setNameEditable(false);
    entries_->load();
    CRAListBox* list = entries_->list();
    AddressProperty* record = format_->target();
    int found = -1;
    // The search needs the loaded entries, and it is skipped when the mask does not allow the
    // address to be edited.
    if (list->count() > 0 && editable)
        found = entries_->findEntry(record);
    if (property_)
        format_->ShowReturnAddressText(property_->returnAddress);
    // Nothing is selected yet.
    entries_->renameButton()->setEnabled(false);
    entries_->deleteButton()->setEnabled(false);
    if (!property_)
        format_->text()->setEnabled(false);
    if (found >= 0) {
        // For a real object the match is kept only as pendingIndex and the list shows no
        // selection, so the object's own text stays in view. For the user default the entry is
        // selected and OnListSelected brings up its text.
        if (property_) {
            entries_->pendingIndex = found;
            list->setCurrentIndex(-1);
            format_->text()->setEnabled(true);
        } else {
            list->setCurrentIndex(found);
            entries_->OnListSelected();
        }
    }
    // This comes after the steps above because they may have enabled some of these controls again.
    if (!editable)
        for (QWidget* w : std::initializer_list<QWidget*>{list, format_->text(), entries_->newButton(),
                                                          entries_->renameButton(), entries_->deleteButton()})
            w->setEnabled(false);
    if (mask_ && multipleObjects_)
        setContainerOk(true);
    format_->text()->setSelection(0, 0);
    return true;
}

// With a single record OK is disabled once the new entry has been started; under a mask the button
// is left as it is.
void CTabReturnAddressDlg::OnNewClicked() {
    entries_->OnNewClicked();
    if (!mask_)
        setContainerOk(false);
}

void CTabReturnAddressDlg::OnTextChanged() {
    const bool isBlocking = blocking(format_->text()->document()->isEmpty(), maskWords(), entries_->editMode);
    // An empty optional means that this change has no say in the button, which then keeps its
    // state.
    if (const std::optional<bool> ok = containerOkAfterTextChange(isBlocking, multipleObjects_))
        setContainerOk(*ok);
    format_->enforceLineLimit();
}

void CTabReturnAddressDlg::OnTextSelectionChanged() {
    // The format has just set the boxes from the text at the cursor. With several objects of
    // different faces that would look like a common face, so both boxes are blanked again.
    if (multipleObjects_ && mask_ && !(words_[0] & kFace)) {
        format_->faceBox()->setCurrentIndex(-1);
        format_->charSetBox()->setCurrentIndex(-1);
    }
}

int CTabReturnAddressDlg::OnReturnAddressDefaults() {
    // The user default goes back to the factory record; a real object goes back to the user
    // default.
    AddressProperty* source = defaultRecord(property_ == nullptr);
    if (!source)
        return 0;
    CRAListBox* list = entries_->list();
    if (property_) {
        // The address is copied before the search because findEntry looks for the one held by the
        // property.
        property_->returnAddress = source->returnAddress;
        const int found = entries_->findEntry(property_);
        if (found >= 0) {
            list->setCurrentIndex(found);
            format_->ShowReturnAddressText(property_->returnAddress);
            entries_->OnListSelected();
        } else {
            // The default address is not in the list, so no entry is shown as selected.
            list->setCurrentIndex(-1);
        }
    } else {
        source->returnAddress.name.assign(u"");
        source->returnAddress.text = KBXString();
        list->setCurrentIndex(-1);
        format_->text()->clearText();
        // With no entry selected there is no address to edit, rename or delete.
        format_->text()->setEnabled(false);
        entries_->renameButton()->setEnabled(false);
        entries_->deleteButton()->setEnabled(false);
    }
    format_->loadFontOf(source);
    // Passing true keeps all boxes filled even where mask bits are missing, since the default
    // decides each of them. The following call then applies what the boxes show.
    showFormatControls(true);
    format_->ApplyFormatControls(true);
    return 0;
}

int CTabReturnAddressDlg::OnReturnAddressApply() {
    std::uint32_t code = 0;
    format_->BuildFormatCode(&code);
    // The boxes are read once, before anything is written, so the font step and the address step
    // work from the same values.
    const Boxes shown = boxes();
    // The font write extends a copy of the mask; the page's own extension follows with the text below.
    std::uint32_t fontMask[2] = {words_[0], words_[1]};
    if (mask_)
        extendMaskForFont(fontMask[0], shown);
    // The format points to a local array for the length of this one call. The pointer must be set
    // back right after, or it would refer to memory that is gone when the method returns.
    format_->fieldMask = mask_ ? fontMask : nullptr;
    format_->ApplyFormatToProperty(code);
    format_->fieldMask = maskWords();

    AppSettingManager* settings = AppSettingManager::GetInstance();
    ApplyState state;
    state.property = property_;
    state.userDefault = settings ? settings->userDefaults.address.get() : nullptr;
    state.mask = maskWords();
    state.multipleObjects = multipleObjects_;
    state.mode = entries_->editMode;
    state.nameText = entries_->list()->currentText().toStdU16String();
    state.selected = entries_->list()->currentIndex();
    state.pendingIndex = entries_->pendingIndex;
    // The working list is passed by pointer, so applyRequest can extend or change it directly; the
    // code below then brings the list box in line.
    state.workingList = &entries_->workingList;
    state.savedList = settings ? &settings->returnAddresses : nullptr;
    format_->ReadReturnAddressText(state.editText);
    state.boxes = shown;
    // Taken before applyRequest so that added entries can be told apart: with 3 before and 4
    // after, only index 3 is added to the box.
    const int itemsBefore = int(entries_->workingList.size());
    const ApplyOutcome outcome = applyRequest(state);
    // Leaves early, so the edit mode, the pending index and the caller's mask keep their values
    // and the user can enter another name.
    if (outcome.duplicateName) {
        editing::showMessageById(editing::kSameReturnAddressName, this,
                                 editing::kMbOk | editing::kMbIconWarning);
        kbxlog::info(u"Same Return-Address Name Message:Ok:Click");
        return outcome.result;
    }
    // A completed new entry is listed as the editor lists it.
    for (int i = itemsBefore; i < int(entries_->workingList.size()); ++i)
        entries_->list()->addItem(returnAddressName(entries_->workingList[std::size_t(i)]));
    // The selected entry may have been given a new name, so its line is written again. The range
    // test covers -1, no selection.
    if (state.selected >= 0 && state.selected < entries_->list()->count())
        entries_->list()->setItemText(state.selected,
                                      returnAddressName(entries_->workingList[std::size_t(state.selected)]));
    // applyRequest works on the copies in state, so mode and pending index must be carried back or
    // the next apply would start from old values.
    entries_->editMode = state.mode;
    entries_->pendingIndex = state.pendingIndex;
    storeMask();
    return outcome.result;
}
