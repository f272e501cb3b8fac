// Runs a sub-page with two drop-down lists that edit internationalCharSet and codePage in the
// shared working settings. The constructor builds the controls, connects both lists to one handler
// and then runs the initialisation, whose result it keeps in m_initResult. Values go from the
// model's tables into the lists, from workOemDm into the selection, and back into workOemDm on
// saving. List entries carry their numeric value as item data, so the settings hold values and not
// list positions.
#define KBX_LOG_SOURCE ".\\CDlgLanguage.cpp"
#include "CDlgLanguage.h"

#include "OemUiResources.h"

#include "CommLib/ModelDefinition.h"
#include "utility/controls/CMyComboBox.h"

#include <QLabel>

namespace {
constexpr int kCharList = 1115, kTableList = 1116;

// Entries without an English label are skipped, and the position advances only for inserted ones.
// If the second of three entries has no label, the third lands at index 1.
void fill(CMyComboBox* combo, std::span<const CharTableEntry> entries) {
    int at = 0;
    for (const CharTableEntry& entry : entries)
        if (entry.labelEn && *entry.labelEn)
            combo->InsertString(at++, ModelLabel(entry.labelJp, entry.labelEn),
                                static_cast<int>(entry.value));
    combo->Update_Content();
}
} // namespace

CDlgLanguage::CDlgLanguage(QWidget* parent, DocSubPageHost* host, DocPageState* state)
    : DocSubPage(parent, host, state) {
    KBX_UILOG_IN();
    setObjectName(QString::number(kTemplate));
    // As wide as the Font page's other sub-pages, for the code pages' long names.
    resize(420, 120);
    MakeLabel(this, -1, OemUiText(5940), 8, 4, 100, 18)->setObjectName(QString());
    MakeLine(this, 1160, 8, 24, 404);
    MakeLabel(this, 2127, OemUiText(kTemplate * 10000u + 2127), 12, 32, 100, 32);
    MakeLine(this, 1180, 112, 46, 8);
    m_cmbChar = PlaceControl(new CMyComboBox(this, ControlBuild::UiPlugin), kCharList, 124, 34, 288, 24);
    MakeLabel(this, 2128, OemUiText(kTemplate * 10000u + 2128), 12, 72, 100, 32);
    MakeLine(this, 1181, 112, 86, 8);
    m_cmbTable = PlaceControl(new CMyComboBox(this, ControlBuild::UiPlugin), kTableList, 124, 74, 288, 24);
    QObject::connect(m_cmbChar, &CMyComboBox::CBN_SELCHANGE, this, [this](int id) { onCmbSelChange(id); });
    QObject::connect(m_cmbTable, &CMyComboBox::CBN_SELCHANGE, this, [this](int id) { onCmbSelChange(id); });
    m_initResult = onInitDialog();
}

CDlgLanguage::~CDlgLanguage() {
    KBX_UILOG_IN();
}

int CDlgLanguage::onInitDialog() {
    KBX_UILOG_IN();
    if (const int result = initCommon())
        return result;
    const CharTableRecord* tables = m_pModel->option->charTables;
    if (!tables)
        return kUiInternal;
    fill(m_cmbChar, tables->internationalCharSets);
    fill(m_cmbTable, tables->codePages);
    return Reflect_SettingItem();
}

int CDlgLanguage::Reflect_SettingItem() {
    KBX_UILOG_IN();
    m_cmbChar->Select_ItemData(m_pState->workOemDm.internationalCharSet);
    m_cmbTable->Select_ItemData(m_pState->workOemDm.codePage);
    return kUiOk;
}

int CDlgLanguage::Save_UISetting() {
    KBX_UILOG_IN();
    OEMDevmode& dm = m_pState->workOemDm;
    const auto charSet = static_cast<std::int16_t>(m_cmbChar->Get_SelectItemData());
    const auto table = static_cast<std::int16_t>(m_cmbTable->Get_SelectItemData());
    // The comparison has to come before the two assignments below, which overwrite the old values.
    if (charSet != dm.internationalCharSet || table != dm.codePage)
        presetCustom();
    dm.internationalCharSet = charSet;
    dm.codePage = table;
    updateTreeView();
    return kUiOk;
}

int CDlgLanguage::PresetChange() {
    KBX_UILOG_IN();
    // With a paperId of -1 both values stay as they are; any other paperId resets them to -1
    // before the lists are selected again.
    if (m_pState->workOemDm.paperId != -1) {
        m_pState->workOemDm.internationalCharSet = -1;
        m_pState->workOemDm.codePage = -1;
    }
    return Reflect_SettingItem();
}

int CDlgLanguage::onCmbSelChange(int id) {
    KBX_UILOG_IN();
    CMyComboBox* combo = findList(id, {m_cmbChar, m_cmbTable});
    if (!combo)
        return kUiInvalid;
    const int now = combo->currentIndex();
    // Both sides are cut to 16 bits, the width that Save_UISetting stores, so 65535 and -1 count
    // as the same choice. An unchanged choice ends here without applyChange.
    if (static_cast<std::int16_t>(combo->Get_SelectItemData()) ==
        static_cast<std::int16_t>(LastSelData(combo, -1)))
        return kUiOk;
    combo->SetCurSel(now);
    return applyChange(false);
}
