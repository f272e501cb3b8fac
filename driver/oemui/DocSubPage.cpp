// Carries a sub-page from its start to the notes it sends after a change. initCommon fills the
// printer name, model and permission flag that the logging and graying rely on. Derived pages
// supply the three virtual steps: working copy to controls, dependent display, controls to working
// copy. reflectAll runs the first two, while applyChange saves a user's change and tells the sheet
// last.
#define KBX_LOG_SOURCE ".\\DocSubPage.cpp"
#include "DocSubPage.h"

#include "CommLib/ModelDefinition.h"
#include "utility/controls/CMyComboBox.h"

DocSubPage::DocSubPage(QWidget* parent, DocSubPageHost* host, DocPageState* state)
    : QWidget(parent), m_host(host), m_pState(state) {}

DocSubPage::~DocSubPage() = default;

int DocSubPage::initCommon() {
    if (!m_pState) {
        KBX_UILOG(LOG_ERROR, u"[%s] Failed in internal processing.", m_printerName.toStdU16String().c_str());
        return kUiNoWindow;
    }
    const QString name = DocPrinterName(m_pState);
    if (name.isEmpty()) {
        KBX_UILOG(LOG_WARNING, u"[%s] Failed to get printer name[handle:0x%08x])",
                  m_printerName.toStdU16String().c_str(),
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(m_pState->hPrinter)));
        return kUiInternal;
    }
    m_printerName = name;
    m_pModel = GetDevData(DocPrinter(m_pState));
    if (!m_pModel) {
        KBX_UILOG(LOG_ERROR, u"[%s] Failed to acquire model dependent information.", printer().c_str());
        OutputAssertLog(0, KBX_LOG_SOURCE, __func__, __LINE__, 0);
        return kUiInternal;
    }
    // UI_Grayout tests this copy, so a later change of the flag in the page state does not reach
    // the page.
    m_canChange = m_pState->canChange;
    return kUiOk;
}

void DocSubPage::UI_Resize(int scale, const QFont& hostFont) {
    KBX_UILOG_IN();
    ResizeSubPage(this, scale, hostFont);
    m_dScale = scale / 1000.0;
}

void DocSubPage::UI_Grayout() {
    KBX_UILOG_IN();
    if (m_canChange == 0)
        DisableChildren(this);
}

void DocSubPage::reflectAll() {
    if (const int result = Reflect_SettingItem())
        KBX_UILOG(LOG_WARNING, u"[%s] Failed to reflect settind item.[err:%d]", printer().c_str(), result);
    refreshDisplay();
}

int DocSubPage::refreshDisplay() {
    const int result = Update_DispItem();
    if (result)
        KBX_UILOG(LOG_WARNING, u"[%s] Failed to update display.[err:%d]", printer().c_str(), result);
    return result;
}

// A display failure returns before the save, so the sheet is notified only once the values are
// stored.
int DocSubPage::applyChange(bool withDisplay) {
    if (withDisplay)
        if (const int result = refreshDisplay())
            return result;
    if (const int result = Save_UISetting()) {
        KBX_UILOG(LOG_WARNING, u"[%s] Failed to save UI settings.[err:%d]", printer().c_str(), result);
        return result;
    }
    sheetChanged();
    return kUiOk;
}

CMyComboBox* DocSubPage::findList(int id, std::initializer_list<CMyComboBox*> lists) const {
    for (CMyComboBox* list : lists)
        if (ControlId(list) == id)
            return list;
    KBX_UILOG(LOG_ERROR, u"[%s] Failed in internal processing.[index:%d]", printer().c_str(), id);
    return nullptr;
}
