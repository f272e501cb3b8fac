// The label view's print commands: Print (the open label through the print engine) and File Print (a copy
// of the open label once per record of a text data file, the record's lines as its default text).

#include "app/frame/CKBXView.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/Label/KbxLabel.h"
#include "Models/core/Label/LabelObject/KbxGroupLabelObject.h"
#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"
#include "Models/core/Label/LabelObject/KbxTextLabelObject.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/FileDialogs.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/MessageBoxes.h"
#include "app/print/KbxPrintEngine.h"
#include "app/render/CWinLabelObject.h"
#include "app/render/CWinTextLabelObject.h"
#include "applog/Kbx6log.h"
#include "platform/paths/KnownFolders.h"

namespace {

constexpr std::uint32_t kStringTextFile = 10202;

// Null until setRecordSelectionDialog runs; OnPrintDataFile treats null like a cancelled selection
// and prints nothing.
CKBXView::RecordSelectionDialog g_recordSelection = nullptr;

Label* openLabel() {
    LabelManager* labels = LabelManager::GetInstance();
    return labels ? labels->getCurrentLabel() : nullptr;
}

void endTextEdit() {
    if (CKBXApp* app = CKBXApp::instance(); app && app->setup().endTextEdit)
        app->setup().endTextEdit();
}

// The serial value of an object's property record, or null where it has none.
std::uint32_t* serialValueOf(LabelObject* object) {
    if (!object || dynamic_cast<GroupLabelObject*>(object))
        return nullptr;
    if (auto* barcode = dynamic_cast<BarcodeProperty*>(object->property.get()))
        return &barcode->serialStart;
    if (auto* text = dynamic_cast<TextProperty*>(object->property.get()))
        return &text->serialStart;
    return nullptr;
}

// Numbers the tree depth first, a group before its children, and returns the object numbered n.
// The counter is passed by reference so that numbering goes on across nested groups. With children
// A, group G holding B and C, then D, the numbers from 0 are A 0, G 1, B 2, C 3, D 4.
// CopySerialState counts the same way, so change both together.
LabelObject* findByOrder(GroupLabelObject* group, int n, int& next) {
    if (!group)
        return nullptr;
    for (const auto& child : group->objects()) {
        if (next++ == n)
            return child.get();
        if (auto* inner = dynamic_cast<GroupLabelObject*>(child.get()))
            if (LabelObject* found = findByOrder(inner, n, next))
                return found;
    }
    return nullptr;
}

} // namespace

// Brings CR LF, LF and CR to a single CR, then cuts after each CR, which stays at the end of its
// line. "A\r\nB" gives "A\r" and "B".
std::vector<std::u16string> CKBXView::SplitRecordLines(const std::u16string& text) {
    std::u16string unified;
    unified.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bounds test lets a CR at the very end of the text through as a line end of its own.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue; // the LF that follows becomes the CR
        unified += text[i] == u'\n' ? u'\r' : text[i];
    }
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < unified.size(); ++i)
        if (unified[i] == u'\r') {
            lines.push_back(unified.substr(start, i + 1 - start));
            start = i + 1;
        }
    // The remainder is added even when empty, so the result has at least one entry: empty text
    // gives one empty line, and "A\n" gives "A\r" and an empty line.
    lines.push_back(unified.substr(start));
    return lines;
}

void CKBXView::setRecordSelectionDialog(RecordSelectionDialog dialog) {
    g_recordSelection = dialog;
}

void CKBXView::registerPrintCommands() {
    onCommand(kPrintLabel, [this] { OnPrintLabel(); });
    onUpdate(kPrintLabel, [](CommandUI&) {});
    onCommand(kPrintDataFile, [this] { OnPrintDataFile(); });
    onUpdate(kPrintDataFile, [](CommandUI&) {});
}

void CKBXView::OnPrintLabel() {
    kbxlog::info(u"MenuBar:Label:Print:Click");
    CKBXApp* app = CKBXApp::instance();
    // The flag covers exactly the PrintLabel call. A new early return between the two assignments
    // would leave it set.
    if (app)
        app->PrintRunning = 1;
    PrintLabel(openLabel());
    if (app)
        app->PrintRunning = 0;
    // Printing applied other records to the objects.
    if (Label* label = openLabel(); label && label->root)
        for (const auto& child : label->root->objects())
            if (CWinLabelObject* drawing = CWinLabelObject::from(child.get()))
                drawing->ApplyRecord(m_nRecordIndex);
    viewport()->update();
}

// Looks for the label's default text among the root's direct children, not inside groups, and
// otherwise adds a temporary one. When added comes back true, the caller has to delete the object
// from the label again.
LabelObject* CKBXView::FindOrAddDefaultText(Label* printLabel, bool& added) {
    added = false;
    if (!printLabel || !printLabel->root)
        return nullptr;
    for (const auto& child : printLabel->root->objects())
        if (child && child->id == printLabel->defaultTextObject &&
            child->getObjectKind() == LabelObjectKind::Text)
            return child.get();
    // A text over the whole label, for this print only.
    const RECT& area = m_pDrawer->printArea();
    // The print area is divided by the zoom to get label units: 600 pixels at zoom 2 make a width
    // of 300. A zoom of zero or less counts as 1, which avoids a division by zero.
    const float zoom = m_fZoom > 0 ? m_fZoom : 1.0f;
    const float w = float(area.right - area.left) / zoom;
    const float h = float(area.bottom - area.top) / zoom;
    RefPtr<LabelObject> text =
        LabelObjectDidovav::objectCreate({0, 0}, {w, h}, u"", nullptr, LabelObjectKind::Text);
    if (!text)
        return nullptr;
    if (CWinLabelObject* drawing = CWinLabelObject::from(text.get())) {
        drawing->SetPosition(0, 0, 1.0f);
        drawing->SetSize(w, h, 1.0f);
    }
    // Any result but 0 counts as failure; added is then still false, so the caller has nothing to
    // remove.
    if (printLabel->root->addObject(text.get(), true) != 0)
        return nullptr;
    added = true;
    return text.get();
}

// The counter is a local copy, so every call numbers the tree afresh, with first as the number of
// the group's first child.
LabelObject* CKBXView::FindObjectByOrder(GroupLabelObject* group, int n, int first) {
    int next = first;
    return findByOrder(group, n, next);
}

// Walks the printed copy and writes each serial value into the object with the same number in the
// open label. This pairs objects by position alone, so both trees must have the same shape when it
// runs.
void CKBXView::CopySerialState(GroupLabelObject* group, int& number) {
    if (!group)
        return;
    Label* label = openLabel();
    for (const auto& child : group->objects()) {
        CWinLabelObject* drawing = CWinLabelObject::from(child.get());
        if (drawing && drawing->HasSerialNumber() && label && label->root) {
            LabelObject* found = FindObjectByOrder(label->root.get(), number, 0);
            std::uint32_t* from = serialValueOf(child.get());
            std::uint32_t* to = serialValueOf(found);
            if (from && to) {
                *to = *from;
                if (CWinLabelObject* target = CWinLabelObject::from(found))
                    target->UpdateContents();
            }
        }
        // Counts every child, serial or not, and before going into a group, as findByOrder does.
        // Counting only the serial objects would pair the wrong ones.
        ++number;
        if (auto* inner = dynamic_cast<GroupLabelObject*>(child.get()))
            CopySerialState(inner, number);
    }
}

void CKBXView::OnPrintDataFile() {
    kbxlog::info(u"MenuBar:Label:File Print:Click");
    endTextEdit();
    QString filter = resourceString(kStringTextFile);
    filter += QStringLiteral(" (*.txt)|*.txt||");
    std::u16string path = platform::knownFolderWindowsPath(platform::KnownFolder::Desktop);
    platform::createFolders(platform::toNativePath(path)); // a Linux desktop may lack it
    if (!PromptForFile(this, path, false, filter)) {
        kbxlog::info(u"File Print:Cancel:Click");
        return;
    }
    std::u16string line = u"File Path = ";
    line += path;
    KbxOutputLog_APP_DBG_CONV(line.c_str(), OutputLogSwitch, 0);
    KbxOutputLog_APP_DBG(u"Output PrintFile_LogOut.txt", OutputLogSwitch, 1);
    KbxOutputLog_Copy_File_Rename(path.c_str(), 3, OutputLogSwitch);
    kbxlog::info(u"File Print:Open:Click");

    // Any value but kTextPrintDialogCancelled ends the loop, so a copy that fails on the first
    // pass does not bring the selection dialog back.
    int result = kTextPrintLastSent;
    // Each pass selects records, makes a fresh copy of the label, prints it and throws it away.
    // Only a cancelled print dialog leads back to the record selection, with the same data file.
    for (;;) {
        std::vector<std::u16string> marked;
        kbxlog::debug(u"Select Record:Construct");
        if (!g_recordSelection || !g_recordSelection(path, marked))
            break;
        std::vector<std::vector<std::u16string>> records;
        records.reserve(marked.size());
        for (const std::u16string& text : marked)
            records.push_back(SplitRecordLines(text));

        std::u16string copyPath;
        Label* copy = nullptr;
        if (PrepareFilePrint(copyPath, copy) && copy) {
            bool added = false;
            LabelObject* text = FindOrAddDefaultText(copy, added);
            auto* textObject = dynamic_cast<CWinTextLabelObject*>(text);
            if (textObject) {
                result = PrintTextFile(copy, textObject, records);
            } else {
                // Without a usable text object nothing is printed, but the clean-up below still
                // has to run for the copy.
                result = kTextPrintOther;
                ShowMessageById(kStringFileCannotOpen, nullptr, mb::ICONERROR);
            }
            // The temporary text goes before the serial walk, so that the copy holds the open
            // label's objects again and the numbers match.
            if (added && text && copy->root)
                copy->root->deleteObject(text->id);
            int number = 0;
            // The serial values reached in the copy would be lost with it, so they are carried to
            // the open label before closeLabel.
            CopySerialState(copy->root.get(), number);
            if (LabelManager* labels = LabelManager::GetInstance()) {
                // The label is closed first and its file deleted afterwards; copyPath is a
                // separate string and outlives the label.
                labels->closeLabel(&copy);
                labels->deleteLabelFile(copyPath.c_str());
            }
        } else {
            // The copy could not be made: the user learns that nothing was printed.
            ShowMessageById(kStringFileCannotOpen, nullptr, mb::ICONERROR);
            // PrepareFilePrint may report failure and still have set copy, so a label left there
            // is closed here.
            if (copy)
                if (LabelManager* labels = LabelManager::GetInstance())
                    labels->closeLabel(&copy);
        }
        if (result != kTextPrintDialogCancelled)
            break;
    }
    viewport()->update();
}
