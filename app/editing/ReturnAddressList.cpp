/*
 * Drives the list box of saved addresses through three modes: showing an entry, typing a new one
 * and renaming a listed one. Rows of the box and elements of workingList correspond by index, so
 * load, Delete and the drop-down handler change both together. New and Rename only enter a mode
 * and open the name for typing; the drop-down handler stores what was typed, while the selection
 * handler leaves the mode without storing it. The settings are read in load and emptied in
 * clearSettingsList; the edits in between touch only the working copy.
 */
#include "ReturnAddressList.h"

#include "EditingText.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"

#include <QPushButton>

namespace {

// Auto default is off so that Enter in a dialog does not press one of these buttons while a name
// is being typed.
QPushButton* button(QWidget* owner, int id) {
    auto* b = new QPushButton(editing::text(id), owner);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    return b;
}

} // namespace

QString returnAddressName(const ReturnAddress& entry) {
    return entry.name.get() ? QString::fromUtf16(entry.name.get()) : QString();
}

std::u16string wideText(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
}

// This object and its controls are Qt children of owner and are deleted with it. format is only
// borrowed and must live as long as the handlers can run. setOk must hold a callable: it is called
// untested, and an empty std::function would throw.
ReturnAddressList::ReturnAddressList(QWidget* owner, ReturnAddressFormat* format,
                                     const ReturnAddressListIds& ids, const ReturnAddressListLogs& logs,
                                     std::function<void(bool)> setOk)
    : QObject(owner), format_(format), logs_(logs), setOk_(std::move(setOk)), list_(new CRAListBox(owner)),
      new_(button(owner, ids.newButton)), rename_(button(owner, ids.rename)),
      delete_(button(owner, ids.remove)) {
    list_->setObjectName(QString::number(ids.list));
}

void ReturnAddressList::setListButtons(bool newOn, bool renameOn, bool deleteOn) {
    new_->setEnabled(newOn);
    rename_->setEnabled(renameOn);
    delete_->setEnabled(deleteOn);
}

void ReturnAddressList::setNameEditable(bool on) {
    list_->edit()->setEditable(on);
}

void ReturnAddressList::showEntry(int index) {
    // An index outside the working list, such as -1 for no selection, leaves the shown text as it
    // is.
    if (index >= 0 && std::size_t(index) < workingList.size())
        format_->ShowReturnAddressText(workingList[std::size_t(index)]);
}

ReturnAddress ReturnAddressList::readEntry(const QString& name) {
    ReturnAddress entry;
    entry.name.assign(wideText(name).c_str());
    format_->ReadReturnAddressText(entry.text);
    return entry;
}

void ReturnAddressList::load() {
    kbxlog::debug(u"Load Address File:Call");
    AppSettingManager* settings = AppSettingManager::GetInstance();
    workingList.clear();
    list_->clear();
    if (settings) {
        workingList = settings->returnAddresses;
        for (const ReturnAddress& entry : workingList)
            list_->addItem(returnAddressName(entry));
    }
    // Cleared after the fill, because a Qt combo box selects the first item added to an empty
    // list.
    list_->setCurrentIndex(-1);
}

int ReturnAddressList::findEntry(const AddressProperty* record) const {
    if (!record || list_->count() == 0 || record->returnAddress.name.view().empty())
        return -1;
    // If two entries have the same name, the first one is found.
    return list_->findText(returnAddressName(record->returnAddress),
                           Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void ReturnAddressList::clearSettingsList() {
    AppSettingManager* settings = AppSettingManager::GetInstance();
    if (!settings)
        return;
    // Erased singly so that the log has a Start and End pair for each entry; the working copy is
    // not touched.
    while (!settings->returnAddresses.empty()) {
        kbxlog::debug(u"Delete Return-Address:Start");
        settings->returnAddresses.erase(settings->returnAddresses.begin());
        kbxlog::debug(u"Delete Return-Address:End");
    }
}

void ReturnAddressList::OnNewClicked() {
    kbxlog::info(logs_.newClick);
    // Nothing is added to workingList yet; the mode only marks that a name and a text are pending.
    editMode = ReturnAddressEditMode::New;
    setListButtons(false, false, false);
    list_->setCurrentIndex(-1);
    format_->text()->clearText();
    format_->text()->document()->setModified(false);
    // Set after the selection is cleared, since a selection change in an editable combo box also
    // replaces its text.
    list_->setEditText(newEntryName);
    list_->setFocus();
    setNameEditable(true);
    format_->text()->setEnabled(true);
}

void ReturnAddressList::OnRenameClicked() {
    kbxlog::info(logs_.rename);
    const int selected = list_->currentIndex();
    if (selected < 0)
        return;
    editMode = ReturnAddressEditMode::Rename;
    setListButtons(false, false, false);
    setNameEditable(true);
    // The row is remembered here because the drop-down handler stores the name by this index and
    // does not ask for the selection.
    pendingIndex = selected;
}

void ReturnAddressList::OnDeleteClicked(bool okOnDelete) {
    kbxlog::info(logs_.remove);
    // Taken before the removal, which can move the box's own selection.
    const int selected = list_->currentIndex();
    if (selected < 0 || std::size_t(selected) >= workingList.size())
        return;
    editMode = ReturnAddressEditMode::None;
    list_->removeItem(selected);
    workingList.erase(workingList.begin() + selected);
    // An index into the entries after a removed one would now name the next entry.
    if (pendingIndex == selected)
        pendingIndex = -1;
    else if (pendingIndex > selected)
        --pendingIndex;
    if (workingList.empty()) {
        list_->setCurrentIndex(-1);
        rename_->setEnabled(false);
        delete_->setEnabled(false);
        format_->text()->setEnabled(false);
        format_->text()->clearText();
        format_->text()->document()->setModified(false);
        if (okOnDelete)
            setOk_(false);
        return;
    }
    // The following entry moves into the freed row and is chosen; after the last row it is the one
    // before. Deleting row 1 of 3 selects row 1 again, deleting row 2 of 3 also selects row 1.
    const int next = selected < list_->count() ? selected : selected - 1;
    list_->setCurrentIndex(next);
    showEntry(next);
    if (okOnDelete)
        setOk_(true);
}

void ReturnAddressList::OnListSelected() {
    kbxlog::info(logs_.select);
    rename_->setEnabled(true);
    delete_->setEnabled(true);
    format_->text()->setEnabled(true);
    const int selected = list_->currentIndex();
    switch (editMode) {
    case ReturnAddressEditMode::Rename:
        // Choosing a row gives the rename up: the typed name is not stored and the remembered row
        // is forgotten.
        setNameEditable(false);
        editMode = ReturnAddressEditMode::None;
        new_->setEnabled(true);
        pendingIndex = -1;
        break;
    case ReturnAddressEditMode::New:
        setNameEditable(false);
        editMode = ReturnAddressEditMode::None;
        setListButtons(true, true, true);
        setOk_(true);
        showEntry(selected);
        break;
    case ReturnAddressEditMode::None:
        showEntry(selected);
        break;
    }
    format_->text()->setSelection(0, 0);
}

void ReturnAddressList::OnListDropDown() {
    // Read before the name is closed and the rows change, so that the typed name is what gets
    // stored.
    const QString name = list_->currentText();
    switch (editMode) {
    case ReturnAddressEditMode::New:
        // Opening the list completes a new entry only when it would be the first one and has both
        // a text and a name. Otherwise the New mode stays pending, with its buttons disabled.
        if (list_->count() == 0 && !format_->text()->document()->isEmpty() && !name.isEmpty()) {
            setNameEditable(false);
            editMode = ReturnAddressEditMode::None;
            setListButtons(true, true, true);
            workingList.push_back(readEntry(name));
            // The entry is listed, not chosen: the box keeps no selection and shows the name.
            list_->addItem(name);
            list_->setCurrentIndex(-1);
            list_->setEditText(name);
        }
        break;
    case ReturnAddressEditMode::Rename:
        setNameEditable(false);
        editMode = ReturnAddressEditMode::None;
        setListButtons(true, true, true);
        // The row and the working entry get the name together, at the index Rename remembered.
        if (pendingIndex >= 0 && std::size_t(pendingIndex) < workingList.size()) {
            list_->setItemText(pendingIndex, name);
            workingList[std::size_t(pendingIndex)].name.assign(wideText(name).c_str());
            pendingIndex = -1;
        }
        break;
    case ReturnAddressEditMode::None:
        break;
    }
    format_->text()->setSelection(0, 0);
}
