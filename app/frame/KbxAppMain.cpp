// KbxApp: the label design application.

#include "Models/Common/win/KbxFileManager.h"
#include "app/database/dialogs/DBSearchDlg.h"
#include "app/database/dialogs/DBTemplateChooseDlg.h"
#include "app/database/dialogs/DBTemplateDeleteDlg.h"
#include "app/database/dialogs/DBTemplateRegisterDlg.h"
#include "app/database/dialogs/FieldNameSettingDlg.h"
#include "app/database/dialogs/OutputFormDlg.h"
#include "app/database/dialogs/RecordManagementDlg.h"
#include "app/database/dialogs/RecordSelectoin.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CKBXView.h"
#include "app/frame/CMainFrame.h"
#include "app/printdlg/CPrintDlg.h"
#include "platform/codepage/CodePage.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kUsage =
    "Usage: KbxApp [LABEL-FILE]\n"
    "       KbxApp --help | --version\n"
    "\n"
    "The label design application. LABEL-FILE (a .kx file; the whole text after the\n"
    "program name, blanks included) is opened at start; .kx files dropped on the\n"
    "window open too. A second start brings the running window forward and ends.\n";

// File Print's record selection: the records of the data file the user marked.
bool selectRecords(const std::u16string& path, std::vector<std::u16string>& marked) {
    // Returns false only when the dialog is cancelled, and marked is untouched then.
    CRecordSelectoin dialog;
    dialog.setPath(path);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Marked records are added behind whatever the caller's vector already holds. Accepting with
    // no mark at all still returns true and adds nothing.
    for (const RecordSelectionEntry& entry : dialog.entries())
        if (entry.printMark)
            marked.push_back(entry.text);
    return true;
}

// The database dialogs the main frame's Database menu and pane open.
CMainFrame::DatabaseDialogHooks databaseDialogs() {
    CMainFrame::DatabaseDialogHooks hooks;
    hooks.chooseTemplate = [](QWidget* owner) {
        CDBTemplateChooseDlg dialog(owner);
        return dialog.exec() == QDialog::Accepted;
    };
    hooks.search = [](QWidget* owner, std::u16string& path, int& row, int& field) {
        CDBSearchDlg dialog(owner);
        // An accepted dialog without a usable database index counts as cancelled, so path, row and
        // field keep the caller's values.
        if (dialog.exec() != QDialog::Accepted || dialog.m_nSelectDatabase < 0 ||
            std::size_t(dialog.m_nSelectDatabase) >= dialog.m_arrDBFile.size())
            return false;
        path = dialog.m_arrDBFile[std::size_t(dialog.m_nSelectDatabase)].strFilePath;
        // A database chosen without a record is a valid answer: path is set and both numbers stay
        // -1. m_nSelectRecord only picks an entry of m_arrDBData; the row handed back is that
        // entry's nRecord, not the index itself.
        row = field = -1;
        if (dialog.m_nSelectRecord >= 0 && std::size_t(dialog.m_nSelectRecord) < dialog.m_arrDBData.size()) {
            row = dialog.m_arrDBData[std::size_t(dialog.m_nSelectRecord)].nRecord;
            field = dialog.m_arrDBData[std::size_t(dialog.m_nSelectRecord)].nField;
        }
        return true;
    };
    hooks.registerFieldList = [](QWidget* owner) { CDBTemplateRegisterDlg(owner).exec(); };
    hooks.deleteFieldList = [](QWidget* owner) { CDBTemplateDeleteDlg(owner).exec(); };
    hooks.exportDatabase = [](QWidget* owner) { COutputFormDlg(owner).exec(); };
    hooks.editFieldNames = [](QWidget* owner) {
        return CFieldNameSettingDlg(owner).exec() == QDialog::Accepted;
    };
    hooks.recordDialog = [](QWidget* owner, Database& copy, std::int32_t& index) {
        CRecordManagementDlg dialog(owner);
        // The dialog works directly on the caller's Database object through this pointer. The
        // index is written back only on acceptance, so a cancelled dialog leaves it as it was.
        dialog.setDatabase(&copy);
        dialog.setCurrentRecord(index);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        index = dialog.currentRecord();
        return true;
    };
    return hooks;
}

} // namespace

int main(int argc, char** argv) {
    // The options are answered before the application object exists, and only as the sole
    // argument. With further words after them, the program starts normally.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("KbxApp %s\n", platform::utf16ToUtf8(getProductVersion()).c_str());
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The hooks are in place before the application is constructed and run, so no menu command can
    // find them unset.
    CMainFrame::setDatabaseDialogHooks(databaseDialogs());
    CKBXApp::Setup setup = labelFrameSetup();
    // Changes to setup must come before the next line, which moves it into the application.
    setup.loadSavedPrinter = [] { return CPrintDlg::LoadSavedPrinter(); };
    CKBXApp app(argc, argv, std::move(setup));
    // Set before Run, because Run's return value is already the exit code of the program.
    CKBXView::setRecordSelectionDialog(&selectRecords);
    return app.Run();
}
