#pragma once
// Select Record (File Print): the records of a TXT data file, read in the character set chosen (detected at
// first), one line each; Print ends with IDOK and the print marks of the selected records.

#include "Models/core/Database/KbxRecordSelection.h"

#include <QDialog>

class QComboBox;
class QListWidget;
class QPushButton;

class CRecordSelectoin : public QDialog {
public:
    static constexpr int kTemplate = 171;
    explicit CRecordSelectoin(QWidget* parent = nullptr);
    ~CRecordSelectoin() override;

    // Before the dialog is shown.
    void setPath(const std::u16string& path) { m_selection = RecordSelection(path); }
    const std::vector<RecordSelectionEntry>& entries() const { return m_selection.entries(); }

    std::uint32_t LoadRecordList();
    void OnSelectAll();
    void OnPrint();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void OnCharSetChanged();
    void enablePrint();

    RecordSelection m_selection{std::u16string()};
    bool m_initialised = false;
    QListWidget* m_list = nullptr;
    QComboBox* m_charSet = nullptr;
    QPushButton* m_print = nullptr;
};
