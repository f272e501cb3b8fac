/*
 * Deletes a chosen template file after a confirmation and then drops its entry from the recent
 * templates. Layout and rows come from the open dialog's shared helpers, and the row's name is
 * resolved to a path when OK is clicked. The recent list and the pages change only after the file
 * is gone, so a failed deletion leaves them as they were.
 */
#include "app/frame/TemplateLabelDeleteDlg.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxTemplateList.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/MessageBoxes.h"
#include "app/frame/ModelPath.h"
#include "app/frame/TemplateLabelApplyDlg.h"
#include "applog/Kbx6log.h"

#include <QListWidget>
#include <QPushButton>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

constexpr std::uint32_t kStringDeleteQuestion = 11005, kStringCannotDelete = 11011;

} // namespace

CTemplateLabelDeleteDlg::CTemplateLabelDeleteDlg(QWidget* parent) : QDialog(parent) {
    kbxlog::debug(u"Delete Template:Construct ");
    QPushButton* cancel = nullptr;
    buildTemplateListDialog(*this, kDialog, kLabel, m_lstTemplates, m_btnOk, cancel);
    connect(m_btnOk, &QPushButton::clicked, this, [this] { OnClickedOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnClickedCancel(); });
    CTemplateLabelApplyDlg::FillTemplateList(*m_lstTemplates);
    connect(m_lstTemplates, &QListWidget::itemSelectionChanged, this, [this] { OnTemplateItemChanged(); });
    // Disabled until OnTemplateItemChanged sees a selected row.
    m_btnOk->setEnabled(false);
}

CTemplateLabelDeleteDlg::~CTemplateLabelDeleteDlg() {
    kbxlog::debug(u"Delete Template:Destroy ");
}

void CTemplateLabelDeleteDlg::OnTemplateItemChanged() {
    m_btnOk->setEnabled(!m_lstTemplates->selectedItems().isEmpty());
}

void CTemplateLabelDeleteDlg::OnClickedOk() {
    kbxlog::info(u"Delete Template:OK:Click");
    const QList<QListWidgetItem*> selected = m_lstTemplates->selectedItems();
    if (selected.isEmpty())
        return;
    // The second button, No, is the default, so pressing Enter at once deletes nothing.
    if (ShowMessageById(kStringDeleteQuestion, this, mb::YESNO | mb::ICONWARNING | mb::DEFBUTTON2) !=
        mb::IDYES)
        return;
    kbxlog::debug(u"Get Recent Template:Call");
    QListWidgetItem* row = selected.front();
    const std::u16string name = row->text().toStdU16String();
    std::u16string path;
    findTemplatePath(name, TemplateInfo::kLabelTemplate, path);
    std::u16string detail = u"File Path = ";
    detail += path;
    const std::filesystem::path native = path.empty() ? std::filesystem::path() : nativePathOf(path);
    // With an error code passed in, the filesystem calls report failure through it instead of
    // throwing.
    std::error_code error;
    if (native.empty() || !std::filesystem::is_regular_file(native, error)) {
        ShowMessageById(kStringCannotDelete, this, mb::ICONWARNING);
        KbxOutputLog_ERR(1, u"[3000] Template Failed to read", detail.c_str(), "TemplateLabelDeleteDlg",
                         __LINE__, OutputLogSwitch, 0x20003181, 0, 0, 0);
        return;
    }
    // remove returns false without an error when the file has already vanished. That counts as a
    // failure too, and EIO is logged because there is no code to report.
    if (!std::filesystem::remove(native, error) || error) {
        KbxOutputLog_ERR(1, u"[3000] Template Failed to read", detail.c_str(), "TemplateLabelDeleteDlg",
                         __LINE__, OutputLogSwitch, 0x2000318a, 0, 0, 0);
        KbxOutputLog_ERR(1, u"[3000] Template Failed to read", u"", "TemplateLabelDeleteDlg", __LINE__,
                         OutputLogSwitch, std::uint32_t(error ? error.value() : EIO), 1, 0, 0);
        ShowMessageById(kStringCannotDelete, this, mb::ICONWARNING);
        return;
    }
    // Deleting the item also takes it out of the list widget. The name was copied earlier, so it
    // can still be compared below.
    delete row;
    if (AppSettingManager* settings = AppSettingManager::GetInstance()) {
        auto& recent = settings->recentTemplates;
        // Searches from the newest entry and removes one match, by the same text 5 that the recent
        // templates page uses as caption.
        for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
            const char16_t* text = it->getText(5);
            if (text && name == text) {
                // A reverse iterator's base lies one past its element, so it is advanced first:
                // for the last of three entries, base is the end and next(it).base() is index 2.
                recent.erase(std::next(it).base());
                break;
            }
        }
    }
    if (CMainFrame* frame = CKBXDoc::mainFrame())
        frame->FillRecentLists();
    accept();
}

void CTemplateLabelDeleteDlg::OnClickedCancel() {
    kbxlog::info(u"Delete Template:Cancel:Click");
    reject();
}
