#include "DocPageFixture.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/OEMDevmode.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/JobRecords.h"

#include "TestPrinters.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace doctest {

std::vector<LPARAM> DocPageFixture::results;

namespace {
LONG_PTR sheetFunction(HANDLE, UINT function, LPARAM page, LPARAM result) {
    if (function == CPSFUNC_SET_RESULT && result == CPSUI_OK)
        DocPageFixture::results.push_back(page);
    return 1;
}
} // namespace

DocPageFixture::DocPageFixture() {
    kbxtest::addFilePortPrinter(root_.path() / "port.prn", printer_);

    bSetDefaultOEMDevmode(&state.workOemDm, &printer_);
    state.initialOemDm = state.workOemDm;
    state.hPrinter = &printer_;
    state.canChange = 1;
    state.pfnComPropSheet = &sheetFunction;
    state.hComPropSheet = reinterpret_cast<HANDLE>(0x51);
    state.pageFont = 0x119;
    state.driverUiHelper = &driverUi;
    results.clear();

    formNames_ = {u"A4", u"58 mm(54x3276mm)", u"40 mm(36x3276mm)", u"58 mm(52x3276mm)"};
    for (std::size_t i = 0; i < forms_.size(); ++i)
        forms_[i].pData = reinterpret_cast<WCHAR*>(formNames_[i].data());
    types_[0].Count = 2;
    types_[0].pOptParam = orientations_.data();
    types_[1].Count = WORD(forms_.size());
    types_[1].pOptParam = forms_.data();
    items_[0].DMPubID = DMPUB_ORIENTATION;
    items_[0].pOptType = &types_[0];
    items_[1].DMPubID = DMPUB_FORMNAME;
    items_[1].pOptType = &types_[1];
    items_[1].Sel = 1;
    block.pDrvOptItems = items_.data();
    block.cDrvOptItems = DWORD(items_.size());
    block.pOEMUserData = &userData;
    userData.workOemDm = &state.workOemDm;
    userData.deviceFontUsable = 1;
    state.commonUiParam = &block;
    SetMessageBoxPresenter([this](void*, std::u16string_view text, UINT) {
        boxes.emplace_back(text);
        if (answers.empty())
            return 1;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    });
}

DocPageFixture::~DocPageFixture() {
    SetMessageBoxPresenter(nullptr);
    platform::closePrinter(printer_);
}

long DocPageFixture::stored(std::size_t offset, int width, bool isSigned) const {
    const auto bytes = state.workOemDm.bytes();
    unsigned long v = 0;
    for (int i = 0; i < width; ++i)
        v |= static_cast<unsigned long>(bytes[offset + std::size_t(i)]) << (8 * i);
    if (isSigned && width < 4 && (v >> (8 * width - 1)) & 1)
        return static_cast<long>(v) - (1L << (8 * width)); // the signed reading of a short field
    return static_cast<long>(v);
}

PROPSHEETPAGEW DocPageFixture::page() {
    PROPSHEETPAGEW p{};
    p.dwSize = sizeof p;
    p.templateId = kDlgDocumentSettings;
    p.lParam = reinterpret_cast<LPARAM>(&state);
    return p;
}

} // namespace doctest

namespace doctest {

void keyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

void keyClicks(QWidget* widget, const QString& text) {
    for (QChar c : text)
        keyClick(widget,
                 c.isDigit() ? Qt::Key_0 + c.digitValue()
                 : c == u'-' ? Qt::Key_Minus
                             : Qt::Key_A,
                 Qt::NoModifier, QString(c));
}

void mouseClick(QWidget* widget, const QPoint& at) {
    const QPointF local(at), global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

} // namespace doctest
