/*
 * Saves the current label as a template under a typed or picked name and an icon chosen from a
 * strip. The constructor fills both lists and then connects the handlers, which set the OK button
 * from the name and the icon selection. OK looks the name up, checks the limit for a new template
 * or asks before overwriting, and passes name and icon key to saveTemplate. That method marks the
 * label as a template, has the document save it and puts the label's state back. The dialog is
 * accepted only after a successful save; a refusal or failure leaves it open.
 */
#include "app/frame/TemplateLabelSaveDlg.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxModelResult.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/KbxTemplateList.h"
#include "Models/core/Label/KbxLabel.h"
#include "Models/core/Label/LabelObject/KbxRootLabelObject.h"
#include "app/editing/property/CMyListBox.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/MessageBoxes.h"
#include "app/frame/ModelPath.h"
#include "app/frame/RecentPages.h"
#include "app/frame/TemplateLabelApplyDlg.h"
#include "app/widgets/ResourceImages.h"
#include "applog/Kbx6log.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cerrno>
#include <filesystem>

namespace {

constexpr std::uint32_t kTemplateIcons = 158;
constexpr std::uint32_t kStringOverwrite = 10219, kStringNoMoreTemplates = 15316,
                        kStringGeneralFields = 15315, kStringCannotSave = 11009;
// One cell of the icon strip in pixels: cell n starts at x = n * 48, so cell 2 covers 96 to 143.
constexpr int kCellWidth = 48, kCellHeight = 24;

// Null when there is no label manager or no open label; callers check.
Label* currentLabel() {
    LabelManager* labels = LabelManager::GetInstance();
    return labels ? labels->getCurrentLabel() : nullptr;
}

} // namespace

// The signals are connected last, so filling the lists and selecting the first row runs none of
// the handlers; the first state of OK is set by hand instead.
CTemplateLabelSaveDlg::CTemplateLabelSaveDlg(QWidget* parent) : QDialog(parent) {
    kbxlog::debug(u"Save Template:Construct ");
    setObjectName(QString::number(kDialog));
    setWindowTitle(resourceString(kDialog));
    auto* layout = new QGridLayout(this);
    auto* nameLabel = new QLabel(resourceString(kNameLabel), this);
    nameLabel->setObjectName(QString::number(kNameLabel));
    m_cmbName = new QComboBox(this);
    m_cmbName->setObjectName(QString::number(kName));
    m_cmbName->setEditable(true);
    // Enter in the edit line must not add the typed name to the list, which shows existing
    // templates only.
    m_cmbName->setInsertPolicy(QComboBox::NoInsert);
    // The line edit exists only once the box is editable, so this has to follow setEditable(true).
    m_cmbName->lineEdit()->setMaxLength(kNameLimit);
    auto* iconLabel = new QLabel(resourceString(kIconLabel), this);
    iconLabel->setObjectName(QString::number(kIconLabel));
    m_lstIcons = new CMyListBox(this);
    m_lstIcons->setObjectName(QString::number(kIcons));
    m_lstIcons->setViewMode(QListView::IconMode);
    m_lstIcons->setFlow(QListView::TopToBottom);
    m_lstIcons->setWrapping(true);
    m_lstIcons->setMovement(QListView::Static);
    m_lstIcons->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lstIcons->setIconSize(QSize(kCellWidth, kCellHeight));
    m_lstIcons->setGridSize(QSize(kCellWidth, kCellHeight + 2));
    m_lstIcons->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_btnOk = new QPushButton(resourceString(kOk), this);
    m_btnOk->setObjectName(QString::number(kOk));
    m_btnOk->setDefault(true);
    auto* cancel = new QPushButton(resourceString(kCancel), this);
    cancel->setObjectName(QString::number(kCancel));
    layout->addWidget(nameLabel, 0, 0);
    layout->addWidget(m_cmbName, 0, 1, 1, 2);
    layout->addWidget(iconLabel, 1, 0);
    layout->addWidget(m_lstIcons, 1, 1, 1, 2);
    layout->addWidget(m_btnOk, 2, 1);
    layout->addWidget(cancel, 2, 2);
    resize(360, 220);

    // The list is renewed before it is read, so the names offered match the templates found now.
    CTemplateLabelApplyDlg::RenewTemplateList();
    if (const AppSettingManager* settings = AppSettingManager::GetInstance())
        for (const TemplateInfo& entry : settings->templateList)
            m_cmbName->addItem(QString::fromStdU16String(entry.name));
    // Adding the first item to an empty combo box makes it current; the dialog is to open with no
    // name chosen.
    m_cmbName->setCurrentIndex(-1);
    m_cmbName->setEditText(QString());
    FillIconList();
    m_btnOk->setEnabled(false);
    m_lstIcons->setCurrentRow(0);

    connect(m_btnOk, &QPushButton::clicked, this, [this] { OnClickedOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnClickedCancel(); });
    connect(m_cmbName, &QComboBox::editTextChanged, this, [this] { OnNameEditChange(); });
    connect(m_cmbName, &QComboBox::activated, this, [this](int index) { OnNameSelChange(index); });
    connect(m_lstIcons, &QListWidget::itemSelectionChanged, this, [this] { OnIconSelChange(); });
}

CTemplateLabelSaveDlg::~CTemplateLabelSaveDlg() {
    kbxlog::debug(u"Save Template:Destroy ");
}

// Item i shows cell i + 2 of the strip: i = 0 gives cell 2 and "temp002.png", i = 64 gives cell 66
// and "temp066.png". A strip too narrow for a cell (cell 66 needs 67 * 48 = 3216 pixels) leaves
// that item without an icon, but it can still be chosen and saved.
void CTemplateLabelSaveDlg::FillIconList() {
    const QImage strip = maskedResourceImage(kTemplateIcons);
    m_lstIcons->clear();
    for (int i = 0; i < kIconCount; ++i) {
        const int cell = i + kFirstIcon;
        auto* item = new QListWidgetItem(QStringLiteral("temp%1.png").arg(cell, 3, 10, QLatin1Char('0')));
        if (strip.width() >= (cell + 1) * kCellWidth)
            item->setIcon(
                QIcon(QPixmap::fromImage(strip.copy(cell * kCellWidth, 0, kCellWidth, kCellHeight))));
        // The icon alone is shown; the key stays the item's text for the save.
        item->setData(Qt::DisplayRole, QString());
        // OnClickedOk reads the icon key from this role, so it has to be set although the visible
        // text is empty.
        item->setData(Qt::UserRole, QStringLiteral("temp%1.png").arg(cell, 3, 10, QLatin1Char('0')));
        item->setToolTip(item->data(Qt::UserRole).toString());
        m_lstIcons->addItem(item);
    }
}

// OK needs both a name that is not empty and a selected icon.
void CTemplateLabelSaveDlg::updateOk(const QString& name) {
    m_btnOk->setEnabled(!IsTextEmpty(name.toStdU16String()) && !m_lstIcons->selectedItems().isEmpty());
}

void CTemplateLabelSaveDlg::OnNameEditChange() {
    updateOk(m_cmbName->currentText());
}

// Takes the name from the picked item itself, so the result does not depend on whether the edit
// line already shows it.
void CTemplateLabelSaveDlg::OnNameSelChange(int index) {
    updateOk(index >= 0 ? m_cmbName->itemText(index) : m_cmbName->currentText());
}

void CTemplateLabelSaveDlg::OnIconSelChange() {
    if (!IsTextEmpty(m_cmbName->currentText().toStdU16String()))
        m_btnOk->setEnabled(true);
}

// Kind and icon name are swapped in for the save and the kind is put back after it. After a
// successful save the label keeps the new icon name; after a failed one it gets the old one again.
bool CTemplateLabelSaveDlg::saveTemplate(const QString& name, const QString& key) {
    CMainFrame* frame = CKBXDoc::mainFrame();
    CKBXDoc* document = frame ? frame->labelDocument() : nullptr;
    Label* label = currentLabel();
    if (!document || !label) {
        ShowMessageById(kStringCannotSave, this, mb::ICONWARNING);
        return false;
    }
    // The label is a template for this save only.
    const std::int32_t oldKind = label->saveKind;
    const OwnedWideString oldIcon = label->templateText1;
    label->templateText1.assign(key.toStdU16String().c_str());
    label->saveKind = LabelSaveTemplate;
    // Read before the save, which may clear the flag. Writing a template does not save the user's
    // own label file, so a label that was modified is marked modified again below.
    const bool wasModified = document->IsModified();
    CKBXApp* app = CKBXApp::instance();
    // Set only for the length of the save; it has to go back to 0 whatever the save returns.
    if (app)
        app->SuppressDatabaseQuestion = 1;
    const bool ok = document->OnSaveDocument(name.toStdU16String());
    if (app)
        app->SuppressDatabaseQuestion = 0;
    // The current label is fetched again rather than reusing the earlier pointer, because the save
    // may have changed which label is current.
    if (Label* after = currentLabel()) {
        after->saveKind = oldKind;
        if (!ok)
            after->templateText1 = oldIcon;
    }
    if (ok && wasModified)
        document->SetModifiedFlag(true);
    return ok;
}

void CTemplateLabelSaveDlg::OnClickedOk() {
    kbxlog::info(u"Save Template:OK:Click");
    const QString name = m_cmbName->currentText();
    const QList<QListWidgetItem*> icons = m_lstIcons->selectedItems();
    const QString key = icons.isEmpty() ? QString() : icons.front()->data(Qt::UserRole).toString();
    if (IsTextEmpty(name.toStdU16String()))
        return;

    std::u16string settingsFolder;
    // With an error code the call does not throw, and a folder that already exists is no error. A
    // failure is not reported at this point.
    if (getAppDataFolder(settingsFolder)) {
        std::error_code error;
        std::filesystem::create_directories(nativePathOf(settingsFolder + u"\\Template"), error);
    }
    std::u16string path;
    // Three outcomes: no such template (save a new one), an existing one (ask first), and anything
    // else, which is logged and shown as a failure.
    const std::uint32_t found = findTemplatePath(name.toStdU16String(), TemplateInfo::kLabelTemplate, path);
    if (found == kbx::kResultFileMissing) {
        // The list is renewed so that the limit counts the templates present now: with 98 the new
        // one becomes the 99th, with 99 it is refused. Overwriting adds none and skips this check.
        CTemplateLabelApplyDlg::RenewTemplateList();
        const AppSettingManager* settings = AppSettingManager::GetInstance();
        if (settings && settings->templateList.size() >= MaxTemplates) {
            ShowMessageById(kStringNoMoreTemplates, this, mb::ICONWARNING);
            return;
        }
        if (!saveTemplate(name, key))
            return;
    } else if (found == kbx::kResultTargetExists) {
        QString question = name;
        question += resourceString(kStringOverwrite);
        // The second button, No, is the default, so a quick Enter does not overwrite the template.
        if (messageBoxProvider().show(this, question, messageBoxCaption(),
                                      mb::YESNO | mb::ICONWARNING | mb::DEFBUTTON2) != mb::IDYES) {
            kbxlog::info(u"Overwrite File:No:Click");
            return;
        }
        kbxlog::info(u"Overwrite File:Yes:Click");
        // A failed overwrite is reported by the document and keeps the dialog open.
        if (!saveTemplate(name, key))
            return;
    } else {
        KbxOutputLog_ERR(1, u"[3000] Template Failed to read", u"", "TemplateLabelSaveDlg", __LINE__,
                         OutputLogSwitch, std::uint32_t(errno), 1, 0, 0);
        ShowMessageById(kStringCannotSave, this, mb::ICONWARNING);
        return;
    }

    // By now the template is saved. The message about field links only informs, and the dialog
    // closes after it either way.
    DatabaseManager* databases = DatabaseManager::GetInstance();
    Label* label = currentLabel();
    if (label && label->root && databases && databases->hasCurrentSet() && label->root->hasFieldLink())
        ShowMessageById(kStringGeneralFields, this, mb::ICONWARNING);
    accept();
}

void CTemplateLabelSaveDlg::OnClickedCancel() {
    kbxlog::info(u"Save Template:Cancel:Click");
    reject();
}
