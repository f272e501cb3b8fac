#include "CReturnAddressDlg.h"

#include "EditingMessage.h"
#include "EditingText.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QString nameOf(const ReturnAddress& entry) {
    return entry.name.get() ? QString::fromUtf16(entry.name.get()) : QString();
}

std::u16string wideOf(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
}

QLabel* caption(QWidget* owner, int id) {
    auto* label = new QLabel(editing::text(id), owner);
    label->setObjectName(QString::number(id));
    return label;
}

QPushButton* button(QWidget* owner, int id) {
    auto* b = new QPushButton(editing::text(id), owner);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    return b;
}

} // namespace

CReturnAddressDlg::CReturnAddressDlg(AddressProperty* property, QWidget* parent) : EditingDialog(parent) {
    kbxlog::debug(u"Return-Address Dialog:Construct");
    auto* content = new QWidget(this);
    format_ = new ReturnAddressFormat(
        content, {IDC_TEXT, IDC_FACE, IDC_STYLE, IDC_SIZE, IDC_ALIGNMENT, IDC_CHARSET}, false);
    format_->property = property;
    list_ = new CRAListBox(content);
    list_->setObjectName(QString::number(IDC_LIST));
    new_ = button(content, IDC_NEW);
    rename_ = button(content, IDC_RENAME);
    delete_ = button(content, IDC_DELETE);

    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(caption(content, 40800), 0, 0);
    grid->addWidget(list_, 0, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new_);
    buttons->addWidget(rename_);
    buttons->addWidget(delete_);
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
    connect(new_, &QPushButton::clicked, this, &CReturnAddressDlg::OnNewClicked);
    connect(rename_, &QPushButton::clicked, this, &CReturnAddressDlg::OnRenameClicked);
    connect(delete_, &QPushButton::clicked, this, &CReturnAddressDlg::OnDeleteClicked);
    connect(list_, &CRAListBox::dropDown, this, &CReturnAddressDlg::OnListDropDown);
    connect(list_, &QComboBox::activated, this, &CReturnAddressDlg::OnListSelected);
    connect(format_, &ReturnAddressFormat::textContentChanged, this, &CReturnAddressDlg::OnTextChanged);
}

CReturnAddressDlg::~CReturnAddressDlg() {
    kbxlog::debug(u"Return-Address Dialog:Destroy");
}

void CReturnAddressDlg::setListButtons(bool newOn, bool renameOn, bool deleteOn) {
    new_->setEnabled(newOn);
    rename_->setEnabled(renameOn);
    delete_->setEnabled(deleteOn);
}

void CReturnAddressDlg::setNameEditable(bool on) {
    list_->edit()->setEditable(on);
}

void CReturnAddressDlg::showEntry(int index) {
    if (index >= 0 && std::size_t(index) < workingList_.size())
        format_->ShowReturnAddressText(workingList_[std::size_t(index)]);
}

ReturnAddress CReturnAddressDlg::readEntry(const QString& name) {
    ReturnAddress entry;
    entry.name.assign(wideOf(name).c_str());
    format_->ReadReturnAddressText(entry.text);
    return entry;
}

void CReturnAddressDlg::OnInitDialog() {
    newEntryName_ = editing::loadText(editing::kNewReturnAddressName, this);
    format_->prepare();
    setNameEditable(false);

    kbxlog::debug(u"Load Address File:Call");
    AppSettingManager* settings = AppSettingManager::GetInstance();
    workingList_.clear();
    list_->clear();
    if (settings) {
        workingList_ = settings->returnAddresses;
        for (const ReturnAddress& entry : workingList_)
            list_->addItem(nameOf(entry));
    }
    list_->setCurrentIndex(-1);

    int found = -1;
    AddressProperty* record = format_->target();
    if (record && list_->count() > 0 && !record->returnAddress.name.view().empty()) {
        found = list_->findText(nameOf(record->returnAddress), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0) {
            list_->setCurrentIndex(found);
            format_->ShowReturnAddressText(record->returnAddress);
        }
    }
    const bool selected = list_->currentIndex() >= 0;
    rename_->setEnabled(selected);
    delete_->setEnabled(selected);
    format_->text()->setEnabled(selected);
    format_->text()->setSelection(0, 0);
    if (found >= 0 && selectOnOpen == 0) {
        pendingIndex_ = found;
        list_->setCurrentIndex(-1);
        format_->text()->setEnabled(true);
        rename_->setEnabled(false);
        delete_->setEnabled(false);
    } else if (found >= 0) {
        OnListSelected();
    }
}

void CReturnAddressDlg::OnTextChanged() {
    ok_->setEnabled(!format_->text()->document()->isEmpty());
    format_->enforceLineLimit();
}

void CReturnAddressDlg::OnNewClicked() {
    kbxlog::info(u"Modify Return-Address:Setting:New:Click");
    editMode_ = ReturnAddressEditMode::New;
    setListButtons(false, false, false);
    list_->setCurrentIndex(-1);
    format_->text()->clearText();
    format_->text()->document()->setModified(false);
    list_->setEditText(newEntryName_);
    list_->setFocus();
    setNameEditable(true);
    format_->text()->setEnabled(true);
}

void CReturnAddressDlg::OnRenameClicked() {
    kbxlog::info(u"Modify Return-Address:Setting:Change:Click");
    const int selected = list_->currentIndex();
    if (selected < 0)
        return;
    editMode_ = ReturnAddressEditMode::Rename;
    setListButtons(false, false, false);
    setNameEditable(true);
    pendingIndex_ = selected;
}

void CReturnAddressDlg::OnDeleteClicked() {
    kbxlog::info(u"Modify Return-Address:Setting:Delete:Click");
    const int selected = list_->currentIndex();
    if (selected < 0 || std::size_t(selected) >= workingList_.size())
        return;
    editMode_ = ReturnAddressEditMode::None;
    list_->removeItem(selected);
    workingList_.erase(workingList_.begin() + selected);
    // An index into the entries after a removed one would now name the next entry.
    if (pendingIndex_ == selected)
        pendingIndex_ = -1;
    else if (pendingIndex_ > selected)
        --pendingIndex_;
    if (workingList_.empty()) {
        list_->setCurrentIndex(-1);
        rename_->setEnabled(false);
        delete_->setEnabled(false);
        format_->text()->setEnabled(false);
        format_->text()->clearText();
        format_->text()->document()->setModified(false);
        ok_->setEnabled(false);
        return;
    }
    const int next = selected < list_->count() ? selected : selected - 1;
    list_->setCurrentIndex(next);
    showEntry(next);
    ok_->setEnabled(true);
}

void CReturnAddressDlg::OnListSelected() {
    kbxlog::info(u"Modify Return-Address:Setting:Return-Address:Select");
    rename_->setEnabled(true);
    delete_->setEnabled(true);
    format_->text()->setEnabled(true);
    const int selected = list_->currentIndex();
    switch (editMode_) {
    case ReturnAddressEditMode::Rename:
        setNameEditable(false);
        editMode_ = ReturnAddressEditMode::None;
        new_->setEnabled(true);
        pendingIndex_ = -1;
        break;
    case ReturnAddressEditMode::New:
        setNameEditable(false);
        editMode_ = ReturnAddressEditMode::None;
        setListButtons(true, true, true);
        ok_->setEnabled(true);
        showEntry(selected);
        break;
    case ReturnAddressEditMode::None:
        showEntry(selected);
        break;
    }
    format_->text()->setSelection(0, 0);
}

void CReturnAddressDlg::OnListDropDown() {
    const QString name = list_->currentText();
    switch (editMode_) {
    case ReturnAddressEditMode::New:
        if (list_->count() == 0 && !format_->text()->document()->isEmpty() && !name.isEmpty()) {
            setNameEditable(false);
            editMode_ = ReturnAddressEditMode::None;
            setListButtons(true, true, true);
            workingList_.push_back(readEntry(name));
            // The entry is listed, not chosen: the box keeps no selection and shows the name.
            list_->addItem(name);
            list_->setCurrentIndex(-1);
            list_->setEditText(name);
        }
        break;
    case ReturnAddressEditMode::Rename:
        setNameEditable(false);
        editMode_ = ReturnAddressEditMode::None;
        setListButtons(true, true, true);
        if (pendingIndex_ >= 0 && std::size_t(pendingIndex_) < workingList_.size()) {
            list_->setItemText(pendingIndex_, name);
            workingList_[std::size_t(pendingIndex_)].name.assign(wideOf(name).c_str());
            pendingIndex_ = -1;
        }
        break;
    case ReturnAddressEditMode::None:
        break;
    }
    format_->text()->setSelection(0, 0);
}

void CReturnAddressDlg::clearSettingsList() {
    AppSettingManager* settings = AppSettingManager::GetInstance();
    if (!settings)
        return;
    while (!settings->returnAddresses.empty()) {
        kbxlog::debug(u"Delete Return-Address:Start");
        settings->returnAddresses.erase(settings->returnAddresses.begin());
        kbxlog::debug(u"Delete Return-Address:End");
    }
}

void CReturnAddressDlg::OnOK() {
    kbxlog::info(u"Modify Return-Address:OK:Click");
    std::uint32_t code = 0;
    format_->BuildFormatCode(&code);
    format_->ApplyFormatToProperty(code);

    const QString name = list_->currentText();
    if (editMode_ == ReturnAddressEditMode::New) {
        if (!format_->text()->document()->isEmpty() && !name.isEmpty()) {
            if (list_->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
                editing::showMessageById(editing::kSameReturnAddressName, this,
                                         editing::kMbOk | editing::kMbIconWarning);
                kbxlog::info(u"Same Return-Address Name Message:Ok:Click");
                return;
            }
            workingList_.push_back(readEntry(name));
            list_->addItem(name);
            list_->setCurrentIndex(list_->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
        }
        editMode_ = ReturnAddressEditMode::None;
    } else if (editMode_ == ReturnAddressEditMode::Rename) {
        if (pendingIndex_ >= 0 && std::size_t(pendingIndex_) < workingList_.size()) {
            list_->setItemText(pendingIndex_, name);
            workingList_[std::size_t(pendingIndex_)].name.assign(wideOf(name).c_str());
            list_->setCurrentIndex(pendingIndex_);
            pendingIndex_ = -1;
        }
        editMode_ = ReturnAddressEditMode::None;
    }

    kbxlog::debug(u"Load Address File:Call");
    AppSettingManager* settings = AppSettingManager::GetInstance();
    if (workingList_.empty()) {
        clearSettingsList();
        endDialog(editing::kIdOk);
        return;
    }
    int index = list_->currentIndex();
    const bool fromPending = index < 0 && pendingIndex_ >= 0;
    if (fromPending)
        index = pendingIndex_;
    else
        clearSettingsList();
    if (index >= 0 && std::size_t(index) < workingList_.size()) {
        ReturnAddress entry = readEntry(list_->itemText(index));
        workingList_[std::size_t(index)] = entry;
        if (AddressProperty* record = format_->target()) {
            record->returnAddress = entry;
            std::int32_t run = 0;
            const KBXStringAttribute first = entry.text.getAttribute(0, &run);
            record->faceName = first.faceName;
            record->fullName = first.fullName;
            record->fontStyle = first.fontStyle;
            record->pointSize = first.pointSize;
            record->horizontalAlign = first.horizontalAlign;
            record->charSet = first.charSet;
        }
    }
    if (!fromPending && settings) {
        for (const ReturnAddress& saved : workingList_) {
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
