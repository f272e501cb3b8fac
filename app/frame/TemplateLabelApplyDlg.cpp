/*
 * Lets the user pick a template by name and opens it through the document manager. It also
 * supplies the layout and the list filling used by the delete dialog, and the routine that runs
 * the template dialogs. A row holds only an icon and a name, so confirming looks the name up again
 * to find the file. The dialog closes when the open succeeds; after a failure it stays up and the
 * document gets its modified state back.
 */
#include "app/frame/TemplateLabelApplyDlg.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxModelResult.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxTemplateList.h"
#include "app/editing/property/CMyListCtrl.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/DocumentManager.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/MessageBoxes.h"
#include "app/frame/RecentPages.h"
#include "app/frame/TemplateLabelDeleteDlg.h"
#include "app/frame/TemplateLabelSaveDlg.h"
#include "app/widgets/ResourceImages.h"
#include "applog/Kbx6log.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

constexpr std::uint32_t kTemplateIcons = 158;
constexpr int kCellWidth = 48, kCellHeight = 24, kCells = 67;

// Cell 66, the last one, needs a strip 67 * 48 = 3216 pixels wide. A null strip has width 0 and so
// gives the transparent cell too, which means a row still gets an icon of the usual size.
QImage iconCell(const QImage& strip, int cell) {
    if (cell < 0 || cell >= kCells || strip.width() < (cell + 1) * kCellWidth) {
        QImage empty(kCellWidth, kCellHeight, QImage::Format_ARGB32);
        empty.fill(Qt::transparent);
        return empty;
    }
    return strip.copy(cell * kCellWidth, 0, kCellWidth, kCellHeight);
}

} // namespace

// Each dialog lives on the stack and exec returns once it is closed, so nothing outlives the call.
// Any other command does nothing.
void RunTemplateDialog(QWidget* parent, std::uint32_t command) {
    if (command == 33004) {
        CTemplateLabelApplyDlg dialog(parent);
        dialog.exec();
    } else if (command == 33005) {
        CTemplateLabelSaveDlg dialog(parent);
        dialog.exec();
    } else if (command == 33006) {
        CTemplateLabelDeleteDlg dialog(parent);
        dialog.exec();
    }
}

// The ids must be consecutive because the object names are derived from the first: 41100 gives
// label 41100, list 41101, OK 41102 and Cancel 41103. The widgets belong to the dialog; the
// pointers handed back do not own them. Connecting the buttons is left to the caller.
void buildTemplateListDialog(QDialog& dialog, std::uint32_t title, std::uint32_t firstId, QListWidget*& list,
                             QPushButton*& ok, QPushButton*& cancel) {
    dialog.setObjectName(QString::number(title));
    dialog.setWindowTitle(resourceString(title));
    auto* layout = new QGridLayout(&dialog);
    auto* label = new QLabel(resourceString(firstId), &dialog);
    label->setObjectName(QString::number(firstId));
    list = new CMyListCtrl(&dialog);
    list->setObjectName(QString::number(firstId + 1));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setIconSize(QSize(kCellWidth, kCellHeight));
    ok = new QPushButton(resourceString(firstId + 2), &dialog);
    ok->setObjectName(QString::number(firstId + 2));
    ok->setDefault(true);
    cancel = new QPushButton(resourceString(firstId + 3), &dialog);
    cancel->setObjectName(QString::number(firstId + 3));
    layout->addWidget(label, 0, 0, 1, 2);
    layout->addWidget(list, 1, 0, 1, 2);
    layout->addWidget(ok, 2, 0);
    layout->addWidget(cancel, 2, 1);
    dialog.resize(370, 350);
}

CTemplateLabelApplyDlg::CTemplateLabelApplyDlg(QWidget* parent) : QDialog(parent) {
    kbxlog::debug(u"Open Template:Construct ");
    QPushButton* cancel = nullptr;
    buildTemplateListDialog(*this, kDialog, kLabel, m_lstTemplates, m_btnOk, cancel);
    connect(m_btnOk, &QPushButton::clicked, this, [this] { OnClickedOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnClickedCancel(); });
    // The list must exist before it is filled, so this follows the layout call. The selection
    // signal is connected afterwards and does not fire for the filling.
    FillTemplateList(*m_lstTemplates);
    connect(m_lstTemplates, &QListWidget::itemSelectionChanged, this, [this] { OnTemplateItemChanged(); });
    // Nothing is selected at first; OnTemplateItemChanged enables the button once a row is.
    m_btnOk->setEnabled(false);
}

CTemplateLabelApplyDlg::~CTemplateLabelApplyDlg() {
    kbxlog::debug(u"Open Template:Destroy ");
}

// An empty folder costs two scans, since an empty result is not told apart from a failed one.
void CTemplateLabelApplyDlg::RenewTemplateList() {
    AppSettingManager* settings = AppSettingManager::GetInstance();
    if (!settings)
        return;
    kbxlog::debug(u"Get Template List:Start");
    settings->renewTemplateList();
    if (settings->templateList.empty())
        settings->renewTemplateList();
    kbxlog::debug(u"Get Template List:End");
}

void CTemplateLabelApplyDlg::FillTemplateList(QListWidget& list) {
    RenewTemplateList();
    // Cleared before the settings test, so without a settings manager the list ends up empty and
    // keeps no old rows.
    list.clear();
    const AppSettingManager* settings = AppSettingManager::GetInstance();
    if (!settings)
        return;
    const QImage strip = maskedResourceImage(kTemplateIcons);
    for (const TemplateInfo& entry : settings->templateList) {
        // Label templates get the cell their key names, by the same rule as the recent templates
        // page; entries of other kinds get cell 0. Each new item is owned by the list it is
        // created in.
        const int cell = entry.kind == TemplateInfo::kLabelTemplate
                             ? CRecentFormats::iconIndexOfKey(entry.text.c_str())
                             : 0;
        new QListWidgetItem(QIcon(QPixmap::fromImage(iconCell(strip, cell))),
                            QString::fromStdU16String(entry.name), &list);
    }
}

void CTemplateLabelApplyDlg::OnTemplateItemChanged() {
    m_btnOk->setEnabled(!m_lstTemplates->selectedItems().isEmpty());
}

void CTemplateLabelApplyDlg::OnClickedOk() {
    kbxlog::info(u"Open Template:OK:Click");
    const QList<QListWidgetItem*> selected = m_lstTemplates->selectedItems();
    if (selected.isEmpty())
        return;
    const std::u16string name = selected.front()->text().toStdU16String();
    std::u16string path;
    const std::uint32_t found = findTemplatePath(name, TemplateInfo::kLabelTemplate, path);
    // Here the "target exists" code is the success result. A path is required as well, so an empty
    // one is never passed on to the open.
    if (found != kbx::kResultTargetExists || path.empty()) {
        std::u16string detail = u"Template Name  = ";
        detail += name;
        KbxOutputLog_ERR(1, u"[3000] Template Failed to read", detail.c_str(), "TemplateLabelApplyDlg",
                         __LINE__, OutputLogSwitch, 0x20001070, 0, 0, 0);
        // Nothing can be opened: said so, and the label and its modified state stay as they were.
        ShowMessageById(kStringFileCannotOpen, this, mb::ICONWARNING);
        return;
    }
    // Logged and copied before the open, so the log also shows a template that then fails to open.
    std::u16string line = u"File Path = ";
    line += path;
    KbxOutputLog_APP_DBG_CONV(line.c_str(), OutputLogSwitch, 0);
    KbxOutputLog_APP_DBG(u"Output TemplateFile_LogOut.kx", OutputLogSwitch, 1);
    KbxOutputLog_Copy_File_Rename(path.c_str(), 2, OutputLogSwitch);

    CMainFrame* frame = CKBXDoc::mainFrame();
    CKBXDoc* document = frame ? frame->labelDocument() : nullptr;
    // Remembered before the flag is cleared, because a failed open has to put back exactly this
    // state. Without a document it is false and is not used.
    const bool wasModified = document && document->IsModified();
    // The frame asked its save question before the dialog.
    if (document)
        document->SetModifiedFlag(false);
    CKBXApp* app = CKBXApp::instance();
    DocumentManager* manager = app ? app->documentManager() : nullptr;
    // A missing application or document manager takes the same path as a failed open. The dialog
    // is not accepted then, so the user can choose another template.
    if (!manager || !manager->OpenDocumentFile(&path)) {
        // The open has reported its failure; the label keeps its modified state.
        if (document)
            document->SetModifiedFlag(wasModified);
        return;
    }
    CKBXDoc::UpdateRecentLabelType();
    accept();
}

void CTemplateLabelApplyDlg::OnClickedCancel() {
    kbxlog::info(u"Open Template:Cancel:Click");
    reject();
}
