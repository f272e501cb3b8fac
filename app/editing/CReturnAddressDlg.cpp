/*
 * Joins a formatted text editor and a list of named addresses in one dialog and commits both on
 * OK. format_ holds the edited record and the text controls, while entries_ holds the working
 * list, the edit mode and the pending index. Initialisation loads the entries, looks for the one
 * that matches the record and shows it. OnOK applies the format, settles a pending new or renamed
 * entry, and then updates the settings' list and the record, so the order of these steps matters.
 */
#include "CReturnAddressDlg.h"

#include "EditingMessage.h"
#include "EditingText.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The one id picks the caption's text and becomes its object name.
QLabel* caption(QWidget* owner, int id) {
    auto* label = new QLabel(editing::text(id), owner);
    label->setObjectName(QString::number(id));
    return label;
}

} // namespace

CReturnAddressDlg::CReturnAddressDlg(AddressProperty* property, QWidget* parent) : EditingDialog(parent) {
    kbxlog::debug(u"Return-Address Dialog:Construct");
    auto* content = new QWidget(this);
    format_ = new ReturnAddressFormat(
        content, {IDC_TEXT, IDC_FACE, IDC_STYLE, IDC_SIZE, IDC_ALIGNMENT, IDC_CHARSET}, false);
    // The property is set before the list helper is built on format_ and before OnInitDialog asks
    // format_ for its target record.
    format_->property = property;
    entries_ = new ReturnAddressList(
        content, format_, {IDC_LIST, IDC_NEW, IDC_RENAME, IDC_DELETE},
        {u"Modify Return-Address:Setting:Return-Address:Select", u"Modify Return-Address:Setting:New:Click",
         u"Modify Return-Address:Setting:Change:Click", u"Modify Return-Address:Setting:Delete:Click"},
        [this](bool on) {
            // ok_ stays null until layOut has made the button, so a call during construction of
            // the list helper has no effect.
            if (ok_)
                ok_->setEnabled(on);
        });
    CRAListBox* list = entries_->list();

    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(caption(content, 40800), 0, 0);
    grid->addWidget(list, 0, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(entries_->newButton());
    buttons->addWidget(entries_->renameButton());
    buttons->addWidget(entries_->deleteButton());
    grid->addLayout(buttons, 1, 1, 1, 3);
    grid->addWidget(caption(content, 40802), 2, 0, 1, 4);
    grid->addWidget(format_->text(), 3, 0, 1, 4);
    grid->addWidget(caption(content, 40807), 4, 0);
    grid->addWidget(format_->faceBox(), 4, 1);
    grid->addWidget(caption(content, 40809), 4, 2);
    grid->addWidget(format_->styleBox(), 4, 3);
    grid->addWidget(caption(content, 40811), 5, 0);
    grid->addWidget(format_->sizeBox(), 5, 1);
    grid->addWidget(caption(content, 40813), 5, 2);
    grid->addWidget(format_->alignmentBox(), 5, 3);
    grid->addWidget(caption(content, 40817), 6, 0);
    grid->addWidget(format_->charSetBox(), 6, 1);
    const Buttons end = layOut(IDD, {content}, IDC_OK, IDC_CANCEL);
    ok_ = end.ok;

    connect(ok_, &QPushButton::clicked, this, &CReturnAddressDlg::OnOK);
    connect(end.cancel, &QPushButton::clicked, this, &CReturnAddressDlg::OnCancel);
    connect(entries_->newButton(), &QPushButton::clicked, this, &CReturnAddressDlg::OnNewClicked);
    connect(entries_->renameButton(), &QPushButton::clicked, this, &CReturnAddressDlg::OnRenameClicked);
    connect(entries_->deleteButton(), &QPushButton::clicked, this, &CReturnAddressDlg::OnDeleteClicked);
    connect(list, &CRAListBox::dropDown, this, &CReturnAddressDlg::OnListDropDown);
    // Qt emits activated for a choice made by the user, not for setCurrentIndex, which is why
    // OnInitDialog calls OnListSelected itself.
    connect(list, &QComboBox::activated, this, &CReturnAddressDlg::OnListSelected);
    connect(format_, &ReturnAddressFormat::textContentChanged, this, &CReturnAddressDlg::OnTextChanged);
}

CReturnAddressDlg::~CReturnAddressDlg() {
    kbxlog::debug(u"Return-Address Dialog:Destroy");
}

void CReturnAddressDlg::OnInitDialog() {
    entries_->newEntryName = editing::loadText(editing::kNewReturnAddressName, this);
    format_->prepare();
    entries_->setNameEditable(false);
    entries_->load();
    CRAListBox* list = entries_->list();
    AddressProperty* record = format_->target();
    // The lookup comes after load, so that the entries are there to be matched. A negative result
    // means no match, and then no address text is shown here.
    const int found = entries_->findEntry(record);
    if (found >= 0) {
        list->setCurrentIndex(found);
        format_->ShowReturnAddressText(record->returnAddress);
    }
    const bool selected = list->currentIndex() >= 0;
    entries_->renameButton()->setEnabled(selected);
    entries_->deleteButton()->setEnabled(selected);
    format_->text()->setEnabled(selected);
    format_->text()->setSelection(0, 0);
    // For an object whose contents are edited, the match is kept in pendingIndex while the list
    // shows no selection. OnOK can then still find the entry, but rename and delete stay disabled
    // because nothing is selected.
    if (found >= 0 && selectOnOpen == 0) {
        entries_->pendingIndex = found;
        list->setCurrentIndex(-1);
        format_->text()->setEnabled(true);
        entries_->renameButton()->setEnabled(false);
        entries_->deleteButton()->setEnabled(false);
    } else if (found >= 0) {
        OnListSelected();
    }
}

void CReturnAddressDlg::OnTextChanged() {
    // An address without text cannot be accepted: OK is disabled as soon as the document is empty
    // and enabled again with the next character.
    ok_->setEnabled(!format_->text()->document()->isEmpty());
    format_->enforceLineLimit();
}

void CReturnAddressDlg::OnOK() {
    kbxlog::info(u"Modify Return-Address:OK:Click");
    std::uint32_t code = 0;
    format_->BuildFormatCode(&code);
    format_->ApplyFormatToProperty(code);

    CRAListBox* list = entries_->list();
    // These are references, so the assignments below change the state held by entries_ itself.
    ReturnAddressEditMode& editMode = entries_->editMode;
    std::vector<ReturnAddress>& workingList = entries_->workingList;
    int& pendingIndex = entries_->pendingIndex;
    // The name is read before the list changes, because setCurrentIndex replaces the text in the
    // edit field.
    const QString name = list->currentText();
    if (editMode == ReturnAddressEditMode::New) {
        // A new entry needs both text and a name; without either, nothing is added and New mode
        // just ends. Names are compared with case, so Home and home may both exist. On a duplicate
        // the dialog stays open, still in New mode.
        if (!format_->text()->document()->isEmpty() && !name.isEmpty()) {
            if (list->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
                editing::showMessageById(editing::kSameReturnAddressName, this,
                                         editing::kMbOk | editing::kMbIconWarning);
                kbxlog::info(u"Same Return-Address Name Message:Ok:Click");
                return;
            }
            // The entry and its list item are both appended at the end, so that one index serves
            // the working list and the combo box.
            workingList.push_back(entries_->readEntry(name));
            list->addItem(name);
            list->setCurrentIndex(list->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
        }
        editMode = ReturnAddressEditMode::None;
    } else if (editMode == ReturnAddressEditMode::Rename) {
        // Item text and stored name change at the same index, and making that item current lets
        // the code below treat it as a normal selection.
        if (pendingIndex >= 0 && std::size_t(pendingIndex) < workingList.size()) {
            list->setItemText(pendingIndex, name);
            workingList[std::size_t(pendingIndex)].name.assign(wideText(name).c_str());
            list->setCurrentIndex(pendingIndex);
            pendingIndex = -1;
        }
        editMode = ReturnAddressEditMode::None;
    }

    kbxlog::debug(u"Load Address File:Call");
    AppSettingManager* settings = AppSettingManager::GetInstance();
    // With no entries left, the settings' list is emptied and no address is copied to the record.
    if (workingList.empty()) {
        ReturnAddressList::clearSettingsList();
        endDialog(editing::kIdOk);
        return;
    }
    int index = list->currentIndex();
    // True when no entry is selected but one was remembered on opening. With current index -1 and
    // pending index 2, entry 2 is updated in the working copy and the record, and the settings'
    // list is left alone. With current index 1 the settings' list is cleared here and refilled
    // below.
    const bool fromPending = index < 0 && pendingIndex >= 0;
    if (fromPending)
        index = pendingIndex;
    else
        ReturnAddressList::clearSettingsList();
    if (index >= 0 && std::size_t(index) < workingList.size()) {
        // The edited text is read back under the item's name and stored before the refill, so the
        // settings receive the edited entry.
        ReturnAddress entry = entries_->readEntry(list->itemText(index));
        workingList[std::size_t(index)] = entry;
        if (AddressProperty* record = format_->target()) {
            record->returnAddress = entry;
            std::int32_t run = 0;
            // The record's font fields come from the attribute at position 0, so for text in mixed
            // fonts they describe its beginning.
            const KBXStringAttribute first = entry.text.getAttribute(0, &run);
            record->faceName = first.faceName;
            record->fullName = first.fullName;
            record->fontStyle = first.fontStyle;
            record->pointSize = first.pointSize;
            record->horizontalAlign = first.horizontalAlign;
            record->charSet = first.charSet;
        }
    }
    // The condition must match the clearing above: a refill without it would add the entries a
    // second time, and clearing without a refill would lose them.
    if (!fromPending && settings) {
        for (const ReturnAddress& saved : workingList) {
            kbxlog::debug(u"Add Return-Address:Call");
            settings->returnAddresses.push_back(saved);
        }
    }
    endDialog(editing::kIdOk);
}

void CReturnAddressDlg::OnCancel() {
    kbxlog::info(u"Modify Return-Address:Cancel:Click");
    endDialog(editing::kIdCancel);
}
