#pragma once
// ReturnAddressList: the list of saved return addresses with its New, Rename and Delete buttons, shared by
// the return-address editor and the return-address page. It keeps the working copy of the settings' list,
// the pending new entry or rename and the index of an object's own entry; the owner lays the controls out
// and completes or publishes the list on its own OK.

#include "CRAComboEdit.h"
#include "ReturnAddressFormat.h"
#include "ReturnAddressPageLogic.h"

#include "Models/core/Label/KbxProperty.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QPushButton;

struct ReturnAddressListIds {
    int list, newButton, rename, remove;
};

// The owner's log lines of the four actions.
struct ReturnAddressListLogs {
    const char16_t* select;
    const char16_t* newClick;
    const char16_t* rename;
    const char16_t* remove;
};

class ReturnAddressList : public QObject {
    Q_OBJECT
public:
    // setOk: enables or disables the owner's OK (the dialog's own, or the container's of a page).
    ReturnAddressList(QWidget* owner, ReturnAddressFormat* format, const ReturnAddressListIds& ids,
                      const ReturnAddressListLogs& logs, std::function<void(bool)> setOk);

    CRAListBox* list() const { return list_; }
    QPushButton* newButton() const { return new_; }
    QPushButton* renameButton() const { return rename_; }
    QPushButton* deleteButton() const { return delete_; }

    // The working copy from the settings' list, listed by name (logged); nothing selected.
    void load();
    // The item named as the record's return address; -1 when it is not listed or has no name.
    int findEntry(const AddressProperty* record) const;
    void showEntry(int index);
    void setListButtons(bool newOn, bool renameOn, bool deleteOn);
    void setNameEditable(bool on);
    ReturnAddress readEntry(const QString& name);
    // Empties the settings' list, entry by entry as logged.
    static void clearSettingsList();

    // okOnDelete: whether Delete sets the owner's OK (the editor) or leaves it (the page).
    void OnNewClicked();
    void OnRenameClicked();
    void OnDeleteClicked(bool okOnDelete);
    void OnListSelected();
    void OnListDropDown();

    ReturnAddressEditMode editMode = ReturnAddressEditMode::None;
    std::vector<ReturnAddress> workingList;
    QString newEntryName;
    int pendingIndex = -1;

private:
    ReturnAddressFormat* format_;
    ReturnAddressListLogs logs_;
    std::function<void(bool)> setOk_;
    CRAListBox* list_;
    QPushButton* new_;
    QPushButton* rename_;
    QPushButton* delete_;
};

QString returnAddressName(const ReturnAddress& entry);
std::u16string wideText(const QString& text);
