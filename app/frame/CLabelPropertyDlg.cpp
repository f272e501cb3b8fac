#include "app/frame/CLabelPropertyDlg.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/KbxLabelTypeList.h"
#include "app/commands/CCommandHistory.h"
#include "app/commands/EditCommands.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/FrameWindow.h"
#include "app/frame/LanguageLibrary.h"
#include "app/render/CWinLabelObject.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <vector>

namespace {

Label* openLabel() {
    LabelManager* labels = LabelManager::GetInstance();
    return labels ? labels->getCurrentLabel() : nullptr;
}

bool serviceType(std::int32_t id) {
    return id >= 49001 && id <= 49005;
}

FloatPair positionOf(LabelObject* object) {
    FloatPair p;
    if (CWinLabelObject* drawing = CWinLabelObject::from(object))
        drawing->GetPosition(p, 1.0f);
    return p;
}

// Adds and executes a command, and gives up the local reference.
void add(CCommandHistory& history, CCommand* command) {
    history.AddCommand(command);
    command->release();
}

} // namespace

const CLabelTypeDialog::Ids CLabelPropertyDlg::kIds{
    kTemplate, 41415, 41416, 41417, 41418, 41400, 41401, 41402,
    41403,     41404, 41405, 41406, 41407, 41408, 41409, u"Label Settings:Category:Click"};

CLabelPropertyDlg::CLabelPropertyDlg(QWidget* parent) : CLabelTypeDialog(kIds, parent) {
    auto* density = new QGroupBox(resourceString(kDensityGroup), this);
    density->setObjectName(QString::number(kDensityGroup));
    auto* lighter = new QLabel(resourceString(kLighter), density);
    lighter->setObjectName(QString::number(kLighter));
    slider_ = new QSlider(Qt::Horizontal, density);
    slider_->setObjectName(QString::number(kSlider));
    auto* darker = new QLabel(resourceString(kDarker), density);
    darker->setObjectName(QString::number(kDarker));
    auto* row = new QHBoxLayout(density);
    row->addWidget(lighter);
    row->addWidget(slider_, 1);
    row->addWidget(darker);
    preferOnPrint_ = new QCheckBox(resourceString(kPreferOnPrintText), this);
    preferOnPrint_->setObjectName(QString::number(kPreferOnPrint));
    setAsDefault_ = new QCheckBox(resourceString(kSetAsDefault), this);
    setAsDefault_->setObjectName(QString::number(kSetAsDefault));
    extraLayout()->addWidget(density);
    extraLayout()->addWidget(preferOnPrint_);
    extraLayout()->addWidget(setAsDefault_);
    connect(okButton(), &QPushButton::clicked, this, [this] { OnClickedOk(); });
    connect(findChild<QPushButton*>(QString::number(kIds.cancel)), &QPushButton::clicked, this,
            [this] { OnClickedCancel(); });
}

int CLabelPropertyDlg::DoModal() {
    if (!OnInitDialog())
        return QDialog::Rejected;
    return exec();
}

bool CLabelPropertyDlg::OnInitDialog() {
    const Label* label = openLabel();
    const LabelProperty property = label ? label->labelProperty : LabelProperty{};
    m_strArea = profileArea();
    m_nCategory = std::uint32_t(property.labelTypeAttributes);
    m_nLabelTypeId = std::int32_t(property.labelTypeId);
    // The label's own type must be listed.
    if ((serviceType(m_nLabelTypeId) && m_strArea == u"eu_us") ||
        (!serviceType(m_nLabelTypeId) && m_strArea == u"jp"))
        m_strArea = u"all";
    FillAreaList();
    FillCategoryList();
    FillLabelTypeList();
    ShowFormGroup();
    m_nOrientationChoice = property.orientation != kbx::kOrientationLandscape ? 1 : 0;
    m_nFormChoice = property.labelForm != kbx::kLabelFormNormal ? 1 : 0;
    m_nDensity = property.density;
    m_bPreferOnPrint = property.useOwnDensity;
    slider_->setRange(-5, 5);
    m_bSetAsDefault = 0;
    transferToControls();
    slider_->setValue(m_nDensity);
    preferOnPrint_->setChecked(m_bPreferOnPrint != 0);
    setAsDefault_->setChecked(false);
    return true;
}

void CLabelPropertyDlg::OnClickedOk() {
    kbxlog::info(u"Label Settings:OK:Click");
    applyToLabel();
    done(QDialog::Accepted);
}

void CLabelPropertyDlg::applyToLabel() {
    CCommandHistory* history = m_pDoc ? m_pDoc->GetCommandHistory() : nullptr;
    Label* label = openLabel();
    transferFromControls();
    m_nDensity = slider_->value();
    m_bPreferOnPrint = preferOnPrint_->isChecked() ? 1 : 0;
    m_bSetAsDefault = setAsDefault_->isChecked() ? 1 : 0;

    const std::int32_t typeId = selectedData(labelTypeBox());
    const std::uint32_t category = getLabelTypeCategory(std::uint32_t(typeId));
    const std::int32_t orientation =
        portraitChosen() ? kbx::kOrientationPortrait : kbx::kOrientationLandscape;
    const std::int32_t form = (category & kLinerless) ? kbx::kLabelFormNormal
                              : foldedChosen()        ? kbx::kLabelFormFolded
                                                      : kbx::kLabelFormNormal;
    SaveArea();
    if (!history || !label || !label->root)
        return;

    LabelProperty record;
    record.labelTypeAttributes = std::int32_t(category);
    record.labelTypeId = std::uint32_t(typeId);
    record.orientation = orientation;
    record.labelForm = form;
    record.density = std::int16_t(m_nDensity);
    record.useOwnDensity = std::uint8_t(m_bPreferOnPrint);
    record.currentSeries = std::uint8_t(m_bCurrentSeries);
    record.extraFlag = 0;
    add(*history, new CCmdApplyLabelProperty(m_pDoc, record));

    // Bottom to top: every object back inside the new bounds.
    std::vector<LabelObject*> objects;
    for (const auto& object : label->root->objects())
        if (object)
            objects.push_back(object.get());
    for (LabelObject* object : objects) {
        const FloatPair p = positionOf(object);
        add(*history, new CCmdMove(m_pDoc, object, p.x, p.y, 1.0f, 1));
    }
    // Objects left on one spot step up and left until they stand apart; the top one stays.
    if (objects.size() >= 2) {
        for (std::size_t i = objects.size() - 1; i-- > 0;) {
            LabelObject* object = objects[i];
            FloatPair p = positionOf(object);
            if (p.x < 0 || p.y < 0)
                continue;
            FloatPair previous{-99999, -99999};
            const CWinLabelObject* drawing = CWinLabelObject::from(object);
            for (;;) {
                while (CKBXDoc::HasObjectAt(drawing, 0, p.x, p.y)) {
                    p.x -= kStaggerStep;
                    p.y -= kStaggerStep;
                }
                p.x = std::max(0.0f, p.x);
                p.y = std::max(0.0f, p.y);
                add(*history, new CCmdMove(m_pDoc, object, p.x, p.y, 1.0f, 1));
                p = positionOf(object);
                if (!CKBXDoc::HasObjectAt(drawing, 0, p.x, p.y) || (p.x == previous.x && p.y == previous.y))
                    break;
                previous = p;
            }
        }
    }
    if (m_bSetAsDefault) {
        kbxlog::debug(u"Get User Default of Label Property:Call");
        AppSettingManager* settings = AppSettingManager::GetInstance();
        if (settings && settings->userDefaults.label) {
            LabelProperty& defaults = *settings->userDefaults.label;
            defaults.labelTypeAttributes = record.labelTypeAttributes;
            defaults.labelTypeId = record.labelTypeId;
            defaults.orientation = record.orientation;
            defaults.labelForm = record.labelForm;
        }
    }
}

void CLabelPropertyDlg::OnClickedCancel() {
    kbxlog::info(u"Label Settings:Cancel:Click");
    done(QDialog::Rejected);
}

int RunLabelSettingsDialog(CKBXDoc& document, bool currentSeries) {
    CKBXApp* app = CKBXApp::instance();
    CLabelPropertyDlg dialog(app ? app->GetMainWnd() : nullptr);
    dialog.m_pDoc = &document;
    dialog.m_bCurrentSeries = currentSeries ? 1 : 0;
    return dialog.DoModal() == QDialog::Accepted ? 1 : 0;
}
