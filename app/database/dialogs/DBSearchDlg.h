#pragma once
// Search Database: the user names a folder and a keyword; the search runs on its own thread behind the
// progress window and lists every database file with a value that holds the keyword; choosing a file lists
// its matching fields. Open Database ends with IDOK (QDialog::Accepted) and the choice in the public members.

#include "Models/core/Database/KbxDatabaseSearch.h"

#include <QDialog>

#include <memory>
#include <vector>

class DatabaseManager;
class DBSearchProgressDlg;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CDBSearchDlg : public QDialog {
public:
    static constexpr int kTemplate = 1997;
    explicit CDBSearchDlg(QWidget* parent = nullptr);
    ~CDBSearchDlg() override;

    std::int32_t m_nSelectDatabase = -1;
    std::int32_t m_nSelectRecord = -1;
    std::vector<UDBFILE_ST> m_arrDBFile;
    std::vector<UDBDATA_ST> m_arrDBData;

    const std::u16string& referFolder() const { return m_strReferFolder; }
    // The progress window of the running search (null between searches).
    DBSearchProgressDlg* progressWindow() const { return m_searching ? m_dlgSearching.get() : nullptr; }

    void OnBnClickedSearch();
    void OnBnClickedRefer();
    void OnBnClickedOpenDatabase();
    void OnBnClickedClose();
    void OnLbnSelchangeDatabase();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void updateControls();
    // Appends the files the worker found since the last call to the list and the array.
    void takeResults();

    QLabel* m_folder = nullptr;
    QLineEdit* m_editKeyword = nullptr;
    QListWidget* m_listDatabase = nullptr;
    QListWidget* m_listRecord = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_open = nullptr;

    std::int32_t m_bSearchStop = 0;
    std::u16string m_strReferFolder;
    std::u16string m_strKeyword;
    // One progress window for the dialog's life, shown anew by each search; a close request is for the run
    // that asked for it only.
    std::unique_ptr<DBSearchProgressDlg> m_dlgSearching;
    std::uint64_t m_searchRun = 0;
    bool m_searching = false;
    DatabaseManager* m_pDatabaseManager = nullptr;
    DatabaseSearchWorker m_worker;
};
