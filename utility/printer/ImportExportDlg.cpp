#define KBX_LOG_SOURCE ".\\utility\\printer\\ImportExportDlg.cpp"
#include "ImportExportDlg.h"

#include "MainApp.h"
#include "MyUtil.h"
#include "PageFiles.h"
#include "PageWidgets.h"
#include "PrinterDataFileFunc.h"
#include "UtlLog.h"

#include "utility/controls/CMyEdit.h"

#include "utility/controls/CMyComboBox.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/ModelDefinition.h"
#include "CommLib/System/SysInfo.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace {

constexpr unsigned kIconError = 0x10, kYesNoExclamation = 0x34, kOkCancelQuestion = 0x21,
                   kIconInformation = 0x40;
constexpr int kIdYes = 6, kIdOk = 1;
constexpr unsigned kStrFilter = 186, kStrAuxFunction = 598;
// Captions of the page's controls.
constexpr unsigned kStrImport = 5520, kStrExport = 5521, kStrReference = 5522, kStrAuxGroup = 5523,
                   kStrAuxRun = 5524;
constexpr char16_t kImportPath[] = u"PrinterDataImportPath";
constexpr char16_t kExportPath[] = u"PrinterDataExportPath";
constexpr std::size_t kMaxPath = 259;
constexpr std::uint8_t kAuxCommand[] = {0x42, 0x8F, 0x5A, 0x32, 0x05, 0x05,
                                        0x48, 0x57, 0x55, 0x75, 0x94, 0x11};

bool bareName(const std::u16string& path) {
    return path.find_first_of(u"\\/:") == std::u16string::npos;
}

std::u16string lowerCase(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

} // namespace

CImportExportDlg::CImportExportDlg() : CUtilityPage(kPageOthers) {}

CImportExportDlg::~CImportExportDlg() = default;

int CImportExportDlg::message(int code, unsigned style) const {
    return MyMessageBox(__LINE__, const_cast<CImportExportDlg*>(this), static_cast<DWORD>(code), style,
                        nullptr, nullptr);
}

bool CImportExportDlg::Create(int dialogId, QWidget* parent) {
    if (!CUtilityPage::Create(dialogId, parent))
        return false;
    if (const int r = OnInitDialog()) {
        message(r, kIconError);
        DestroyWindow();
    }
    return true;
}

int CImportExportDlg::OnInitDialog() {
    UTL_LOG_IN();
    if (!mainApp)
        return 102;
    const ScreenScale s = mainApp->screenScale();
    auto* importLabel = new QLabel(PageText(kStrImport, "Import"), this);
    auto* exportLabel = new QLabel(PageText(kStrExport, "Export"), this);
    import_ = Named(new CMyEdit(this), 1001);
    export_ = Named(new CMyEdit(this), 1002);
    importRef_ = PageButton(this, 1003, PageText(kStrReference, "..."));
    exportRef_ = PageButton(this, 1004, PageText(kStrReference, "..."));
    importButton_ = PageButton(this, 1007, PageText(kStrImport, "Import"));
    exportButton_ = PageButton(this, 1009, PageText(kStrExport, "Export"));
    auxLabel1_ = Named(new QLabel(PageText(kStrAuxGroup, "Printer function"), this), 1377);
    auxLabel2_ = Named(new QLabel(this), 1378);
    auxCombo_ = Named(new CMyComboBox(this), 1379);
    aux_ = PageButton(this, 1380, PageText(kStrAuxRun, "Run"));
    importLabel->setGeometry(16 * s, 16 * s, 200 * s, 20 * s);
    import_->setGeometry(16 * s, 40 * s, 400 * s, 24 * s);
    importRef_->setGeometry(420 * s, 40 * s, 30 * s, 24 * s);
    importButton_->setGeometry(456 * s, 40 * s, 90 * s, 24 * s);
    exportLabel->setGeometry(16 * s, 80 * s, 200 * s, 20 * s);
    export_->setGeometry(16 * s, 104 * s, 400 * s, 24 * s);
    exportRef_->setGeometry(420 * s, 104 * s, 30 * s, 24 * s);
    exportButton_->setGeometry(456 * s, 104 * s, 90 * s, 24 * s);
    auxLabel1_->setGeometry(16 * s, 150 * s, 200 * s, 20 * s);
    auxLabel2_->setGeometry(16 * s, 174 * s, 100 * s, 20 * s);
    auxCombo_->setGeometry(120 * s, 174 * s, 296 * s, 24 * s);
    aux_->setGeometry(456 * s, 174 * s, 90 * s, 24 * s);
    mainApp->Change_DialogFont_All(this);

    for (auto [edit, value, folder] : {std::tuple{import_, kImportPath, &importFolder_},
                                       std::tuple{export_, kExportPath, &exportFolder_}}) {
        std::u16string path;
        mainApp->profile.GetRegString(value, path);
        edit->setText(QString::fromStdU16String(path));
        *folder = path.empty() ? mainApp->documentsFolder : FolderOfPath(path);
    }
    Update_DispItem();
    // Import opens a file into the printer, export writes the printer's settings out.
    static constexpr PageButtonFaces kFaces[] = {{1007, {727, 726, 728}, {662, 663, 664}, 0, {6, 6, 6, 6}},
                                                 {1009, {266, 271, 269}, {606, 607, 608}, 0, {6, 6, 6, 6}}};
    if (const int r =
            SetPageBitmapButtons(this, PageButtonTable(kFaces, mainApp->visualStyles != 0).data(), 0))
        UTL_LOG(LOG_WARNING, u"[%s] Failed to set bitmap button.[err:%d]", LogPrefix(), r);
    const BYTE flags = mainApp->model && mainApp->model->device ? mainApp->model->device->flags : 0;
    const bool aux = (flags & 0x02) && (flags & 0x40);
    for (QWidget* w : std::initializer_list<QWidget*>{auxLabel1_, auxLabel2_, auxCombo_, aux_}) {
        w->setEnabled(aux);
        w->setVisible(aux);
    }
    if (aux) {
        auxCombo_->addItem(PageText(kStrAuxFunction, "Auxiliary function"), 0);
        auxCombo_->setCurrentIndex(0);
    }
    connect(import_, &QLineEdit::textChanged, this, [this] { Update_DispItem(); });
    connect(export_, &QLineEdit::textChanged, this, [this] { Update_DispItem(); });
    const auto showFailure = [this](int r) {
        if (r != 0 && r != 10)
            message(r, kIconError);
    };
    connect(importRef_, &QPushButton::clicked, this,
            [this, showFailure] { showFailure(Ref_ImportFileProc()); });
    connect(exportRef_, &QPushButton::clicked, this,
            [this, showFailure] { showFailure(Ref_ExportFileProc()); });
    connect(importButton_, &QPushButton::clicked, this, [this] { OnBnClickedIeImportBtn(); });
    connect(exportButton_, &QPushButton::clicked, this, [this] { OnBnClickedIeExportBtn(); });
    connect(aux_, &QPushButton::clicked, this, [this] { OnBnClickedIeAuxFuncBtn(); });
    return 0;
}

void CImportExportDlg::Update_DispItem() {
    importButton_->setEnabled(!import_->text().isEmpty());
    exportButton_->setEnabled(!export_->text().isEmpty());
}

int CImportExportDlg::Ref_ImportFileProc() {
    return refFileProc(1, *import_, importFolder_);
}

int CImportExportDlg::Ref_ExportFileProc() {
    return refFileProc(0, *export_, exportFolder_);
}

int CImportExportDlg::refFileProc(int open, QLineEdit& edit, std::u16string& remembered) {
    const QString filter = PageText(kStrFilter, "Printer settings files (*.sep)");
    std::u16string start = FolderOfPath(edit.text().toStdU16String());
    if (start.empty() || !IsFolder(start)) {
        start = remembered;
        CreateFolderPath(start.c_str());
    }
    std::u16string path;
    if (RunFileDialog(open, u"sep", open ? u"" : u"NewFile", filter.toStdU16String(), this, start, path) != 1)
        return 10;
    edit.setText(QString::fromStdU16String(path));
    remembered = FolderOfPath(path);
    return 0;
}

int CImportExportDlg::pathOrDialog(int open, std::u16string& path) {
    QLineEdit& edit = open ? *import_ : *export_;
    path = edit.text().toStdU16String();
    if (!path.empty())
        return 0;
    // With no path the file dialog asks; cancelling it ends like a completed action.
    const int r = open ? Ref_ImportFileProc() : Ref_ExportFileProc();
    if (r == 10)
        message(open ? 1147 : 1146, kIconInformation);
    else if (r != 0)
        message(r, kIconError);
    path = edit.text().toStdU16String();
    return r;
}

std::u16string CImportExportDlg::joinedPath(const std::u16string& path, const char16_t* valueName,
                                            bool create) const {
    if (!bareName(path))
        return path;
    std::u16string remembered;
    mainApp->profile.GetRegString(valueName, remembered);
    const std::u16string folder = remembered.empty() ? mainApp->documentsFolder : FolderOfPath(remembered);
    if (create && !folder.empty())
        CreateFolderPath(folder.c_str());
    return folder + path;
}

int CImportExportDlg::OnBnClickedIeImportBtn() {
    UTL_LOG_IN();
    WaitCursor wait;
    std::u16string path;
    if (const int r = pathOrDialog(1, path))
        return r == 10 ? 0 : r;
    if (bareName(path)) {
        // A bare name is found as Export wrote it: in the import or the export folder, with or without the
        // extension Export adds.
        std::vector<std::u16string> candidates;
        for (const char16_t* folderValue : {kImportPath, kExportPath}) {
            const std::u16string joined = joinedPath(path, folderValue, false);
            candidates.push_back(joined);
            if (lowerCase(ExtensionOfPath(joined)) != u"sep")
                candidates.push_back(joined + u".sep");
        }
        path = candidates.front();
        for (const std::u16string& candidate : candidates)
            if (IsFileAccessible(candidate) && !IsFolder(candidate)) {
                path = candidate;
                break;
            }
    }
    if (!IsValidFilePath(path) || IsFolder(path) || !IsFileAccessible(path)) {
        message(244, kIconError);
        return 244;
    }
    if (message(1005, kYesNoExclamation) != kIdYes)
        return 10;
    CPrinterDataFileFunc func;
    func.mainApp = mainApp;
    const int r = func.ImportExport(path, 1, mainApp->printerName);
    if (r != 0) {
        const int shown = r == 102 || r == 112 || r == 114 ? r : 244;
        message(shown, kIconError);
        return shown;
    }
    mainApp->profile.SetRegString(kImportPath, path);
    importFolder_ = FolderOfPath(path);
    message(1147, kIconInformation);
    return 0;
}

int CImportExportDlg::OnBnClickedIeExportBtn() {
    UTL_LOG_IN();
    WaitCursor wait;
    std::u16string path;
    if (const int r = pathOrDialog(0, path))
        return r == 10 ? 0 : r;
    path = joinedPath(path, kExportPath, true);
    const auto fail = [this](int code) {
        message(code, kIconError);
        return code;
    };
    if (!IsValidFilePath(path) || IsFolder(path) || !IsFolder(FolderOfPath(path)))
        return fail(115);
    if (!IsValidFileNameChar(FileOfPath(path)))
        return fail(123);
    if (lowerCase(ExtensionOfPath(path)) != u"sep" || path.ends_with(u'.'))
        path += u".sep";
    if (path.size() > kMaxPath)
        return fail(115);
    if (IsFileAccessible(path)) {
        const std::u16string name = FileOfPath(path);
        if (MyMessageBox(__LINE__, this, 1003, kYesNoExclamation, name.c_str(), nullptr) != kIdYes)
            return 10;
    }
    if (IsWriteDenied(path))
        return fail(245);
    CPrinterDataFileFunc func;
    func.mainApp = mainApp;
    const int r = func.ImportExport(path, 2, mainApp->printerName);
    if (r != 0)
        return fail(r == 102 || r == 114 || r == 245 ? r : 115);
    mainApp->profile.SetRegString(kExportPath, path);
    exportFolder_ = FolderOfPath(path);
    message(1146, kIconInformation);
    return 0;
}

int CImportExportDlg::OnBnClickedIeAuxFuncBtn() {
    WaitCursor wait;
    if (message(1028, kOkCancelQuestion) != kIdOk)
        return 10;
    int r = 110;
    if (mainApp->devInterface)
        r = mainApp->devInterface->IsExistJobs()
                ? 117
                : mainApp->devInterface->WriteCmd(kAuxCommand, sizeof kAuxCommand);
    if (r != 0)
        MyMessageBoxByMode(__LINE__, this, static_cast<DWORD>(r == 187 ? 116 : r), kIconError, nullptr,
                           nullptr, mainApp->mode);
    return r;
}
