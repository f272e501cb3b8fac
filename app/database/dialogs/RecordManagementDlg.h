#pragma once
// Edit Record: one record of the given database at a time in 22 boxes; move, append, insert and delete
// records. Edits go straight into the database handed in (the opener's working copy).

#include "Models/core/Database/KbxRecordEditor.h"

#include <QDialog>

#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

class CRecordManagementDlg : public QDialog {
public:
    static constexpr int kTemplate = 1995;
    explicit CRecordManagementDlg(QWidget* parent = nullptr);
    ~CRecordManagementDlg() override;

    // Both before the dialog is shown.
    void setDatabase(Database* database) { m_database = database; }
    void setCurrentRecord(std::int32_t index) { m_current = index; }
    // The record current when the dialog ended.
    std::int32_t currentRecord() const { return m_editor ? m_editor->current() : m_current; }

    void OnTop();
    void OnPrevious();
    void OnNext();
    void OnLast();
    void OnInsert();
    void OnDelete();

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void showRecord();
    void showNumbers();
    void updateControls();
    void logIndex();

    Database* m_database = nullptr;
    std::int32_t m_current = 0;
    std::unique_ptr<RecordEditor> m_editor;
    bool m_initialised = false;
    std::array<QLabel*, 22> m_names{};
    std::array<QLineEdit*, 22> m_fields{};
    QLineEdit* m_number = nullptr;
    QScrollArea* m_rows = nullptr;
    QLabel* m_count = nullptr;
    QPushButton *m_top = nullptr, *m_previous = nullptr, *m_next = nullptr, *m_last = nullptr,
                *m_insert = nullptr, *m_delete = nullptr;
};
