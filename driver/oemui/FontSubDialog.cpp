/*
 * Supplies what the Font page's settings sub-dialogs have in common: helpers for their controls,
 * their message handling and the barcode test print. A test print runs in two stages:
 * MakeBarcodeTestJob turns settings and text into bytes or an error code, and RunBarcodeTestPrint
 * spools that job and hands the code on. Page messages enter through HandleSubDialogMessage, which
 * calls the dialog's own save function, rescales its children or disables them. Page creation ends
 * in FinishPageCreation, where a fatal code removes the page and queues a cancel through
 * PostSheetCancel.
 */
#include "FontSubDialog.h"

#include "CmdFunc.h"
#include "MyTreeView.h"
#include "StaticText.h"

#include "CommLib/ErrorCodes.h"
#include "OemUiResources.h"

#include "CommLib/Log.h"
#include "CommLib/ModelDefinition.h"
#include "platform/spooler/Spooler.h"

#define KBX_LOG_SOURCE ".\\dlgfont"
#include "CommLib/LogCall.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

void FontPageLink::changed() const {
    if (sheet && page)
        sheet->Changed(page);
}

// Presses the button inside the current call, unlike PostSheetCancel, which waits for the event
// loop.
void FontPageLink::cancelSheet() const {
    if (sheet)
        sheet->PressButton(PSBTN_CANCEL);
}

// A gap anywhere in the chain (model, option, barcode) gives 0, so canRotate is then false.
BYTE FontPageLink::barcodeFlags() const {
    return model && model->option && model->option->barcode ? model->option->barcode->flags : 0;
}

bool FontPageLink::canRotate() const {
    return (barcodeFlags() & kBarcodeDirection) != 0;
}

// The edit is borrowed and must outlive this widget, because step reads it on each click. It may
// be null; stepping then starts from position_.
FontSpinEdit::FontSpinEdit(QWidget* parent, QLineEdit* edit) : QWidget(parent), edit_(edit) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* up = new QToolButton(this);
    auto* down = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    up->setObjectName("up");
    down->setObjectName("down");
    column->addWidget(up);
    column->addWidget(down);
    QObject::connect(up, &QToolButton::clicked, this, [this] { step(1); });
    QObject::connect(down, &QToolButton::clicked, this, [this] { step(-1); });
}

void FontSpinEdit::SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
}

// Writes the edit only when its text differs, since setText would move the cursor and clear the
// undo history. The range is not applied here; step clamps before it calls.
void FontSpinEdit::SetPos(int position) {
    position_ = position;
    if (edit_ && edit_->text() != QString::number(position))
        edit_->setText(QString::number(position));
}

// Steps from the number typed in the edit, not from the last stored position. With a range of 1 to
// 10 and "12" typed, up gives 13, clamped to 10. The minimum must not exceed the maximum, as
// std::clamp requires.
void FontSpinEdit::step(int delta) {
    const int from = edit_ ? LeadingNumber(edit_->text()) : position_;
    const int to = std::clamp(from + delta, minimum_, maximum_);
    // Both the position and the text must already match to skip the update: at a maximum of 10,
    // "010" is still rewritten as "10" and reported through onStep.
    if (to == position_ && edit_ && edit_->text() == QString::number(to))
        return;
    SetPos(to);
    if (onStep)
        onStep(to);
}

void SelectItemData(QComboBox* list, int data) {
    const int at = list->findData(data);
    // An empty list has no first item to fall back on, so its index becomes -1.
    list->setCurrentIndex(at >= 0 ? at : (list->count() ? 0 : -1));
}

int ItemData(const QComboBox* list) {
    return list->currentIndex() >= 0 ? list->currentData().toInt() : -1;
}

int LeadingNumber(const QString& text) {
    int value = 0;
    for (QChar c : text) {
        // isDigit also accepts digits of other scripts, whose codes minus '0' would give wrong
        // values, hence the ASCII limit.
        if (!c.isDigit() || c.unicode() > 127)
            break;
        // Capping after each digit keeps the next product at 1000009 or less, so a long run of
        // digits cannot overflow. "12pt" gives 12, "9999999" gives 100000.
        value = std::min(value * 10 + (c.unicode() - u'0'), 100000);
    }
    return value;
}

QString RotationText(BYTE rotation) {
    // Rotations 0 to 3 use consecutive string ids, so 2 reads string 2064. In the other branch 107
    // is a string id, not a result code.
    return rotation <= 3 ? OemUiText(2062u + rotation) : OemUiText(107);
}

QString PositionText(int position) {
    // Clamped before the cast to unsigned, so -1 reads string 2066 instead of wrapping to a huge
    // id.
    return OemUiText(2066u + std::uint32_t(std::clamp(position, 0, 2)));
}

QString HexFormOf(const QString& text) {
    // Converted to the ANSI code page first, so the hex shows those bytes and not the UTF-16
    // units.
    const std::string ansi = ToAnsi(text.toStdU16String());
    return QString::fromStdU16String(HexToString(reinterpret_cast<const BYTE*>(ansi.data()), ansi.size()));
}

DWORD BarcodeErrorCode(DWORD win32) {
    switch (win32) {
    case ERROR_INVALID_DATA:
        return kUiBarcodeData;
    case 24:
        return kUiBarcodeLength;
    case ERROR_INVALID_PARAMETER:
        return kUiInvalid;
    default:
        return kUiBarcodeData;
    }
}

void AppendInfoLine(std::string& text, std::uint32_t labelId, const QString& value, const char* end) {
    text += ToAnsi(LoadOemUiString(labelId));
    text += ToAnsi(value.toStdU16String());
    text += end;
}

DWORD RunBarcodeTestPrint(HANDLE printer, std::u16string_view documentName, const BarcodeTestJob& job,
                          const std::u16string& printerName, const BarcodeTestPrintKind& kind) {
    auto* h = static_cast<platform::PrinterHandle*>(printer);
    const std::u16string name(documentName);
    DWORD jobId = 0;
    // A null printer takes the same road as a failed start, so h is not dereferenced below.
    const DWORD started = h ? platform::startDocPrinter(*h, {name, {}, u"RAW"}, jobId) : ERROR_INVALID_HANDLE;
    if (started != ERROR_SUCCESS) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to print JOB.[job:%s, win:%lu]", printerName.c_str(), name.c_str(),
                 (unsigned long)started);
        return kUiInvalid;
    }
    platform::startPagePrinter(*h);
    // A job with code 0 and no bytes matches neither branch: its document stays empty and nothing
    // is logged.
    if (job.code == 0 && !job.bytes.empty()) {
        DWORD written = 0;
        platform::writePrinter(*h, job.bytes, written);
    } else if (job.code != 0) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to print %s.[layout:%d, info:%d, size:%d, err:%d]",
                 printerName.c_str(), kind.what, kind.position, int(kind.info), int(job.bytes.size()),
                 int(job.code));
    }
    platform::endPagePrinter(*h);
    platform::endDocPrinter(*h);
    return job.code;
}

void ScaleChildren(QWidget* dialog, int scale) {
    // The scale is in thousandths and only shrinks; 1000 or more leaves the dialog as it is.
    if (scale <= 0 || scale >= 1000)
        return;
    const double f = scale / 1000.0;
    for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect g = w->geometry();
        // Works from the current geometry, so successive scales multiply. With 750, a child at
        // (120, 274) sized 100 by 22 goes to (90, 205) sized 75 by 16, fractions being cut off.
        w->setGeometry(int(g.x() * f), int(g.y() * f), int(g.width() * f), int(g.height() * f));
    }
}

void PostSheetCancel(IPropSheetSite* sheet) {
    if (!sheet)
        return;
    QPointer<QWidget> window = sheet->Window();
    // The window is the timer's context, so destroying it drops the pending call. The raw sheet
    // pointer is used only while the window still exists; without a window the callback does
    // nothing.
    QTimer::singleShot(0, window ? static_cast<QObject*>(window) : QCoreApplication::instance(),
                       [sheet, window] {
                           if (window)
                               sheet->PressButton(PSBTN_CANCEL);
                       });
}

int CheckedPosition(QRadioButton* const (&buttons)[3]) {
    for (int i = 0; i < 3; ++i)
        if (buttons[i] && buttons[i]->isChecked())
            return i;
    return 0;
}

bool HandleSubDialogMessage(QWidget* dialog, QEvent* e, bool ready, int canChange,
                            const std::function<DWORD()>& save) {
    if (!UiMessageEvent::is(e))
        return false;
    auto* m = static_cast<UiMessageEvent*>(e);
    // Before the dialog is ready the message counts as taken, but its result stays untouched and
    // save is not called.
    if (!ready)
        return true;
    if (m->message == WM_SAVE_UI_SETTING)
        m->result = std::intptr_t(save());
    else if (m->message == WM_UI_RESIZE)
        ScaleChildren(dialog, int(m->wParam));
    else if (m->message == WM_UI_GRAYOUT && !canChange)
        for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            w->setEnabled(false);
    return true;
}

void ReportPageResult(const DocPageState* state) {
    if (state && state->pfnComPropSheet)
        state->pfnComPropSheet(state->hComPropSheet, CPSFUNC_SET_RESULT, LPARAM(state->pageFont), CPSUI_OK);
}

QLabel* DialogLabel(QWidget* parent, int id, std::uint32_t textId, int x, int y, int w) {
    auto* l = Named(new QLabel(StaticTextShown(OemUiText(textId)), parent), id);
    l->setGeometry(x, y, w, 22);
    return l;
}

QRadioButton* DialogRadio(QWidget* parent, int id, std::uint32_t textId, int x, int y, QButtonGroup* group) {
    auto* b = Named(new QRadioButton(OemUiText(textId), parent), id);
    b->setGeometry(x, y, 100, 22);
    group->addButton(b);
    return b;
}

TestPrintControls MakeTestPrintControls(QWidget* dialog, const TestPrintIds& ids) {
    TestPrintControls c;
    DialogLabel(dialog, ids.positionLabel, 5920, 8, 250);
    // All the radio buttons share one parent, so each set needs its own group; otherwise choosing
    // an Info button would clear the Position choice.
    auto* positionGroup = new QButtonGroup(dialog);
    for (int i = 0; i < 3; ++i)
        c.position[i] = DialogRadio(dialog, ids.firstPosition + i, 2066u + std::uint32_t(i), 120 + 95 * i,
                                    274, positionGroup);
    DialogLabel(dialog, ids.infoLabel, 5921, 8, 304);
    auto* infoGroup = new QButtonGroup(dialog);
    c.infoOn = DialogRadio(dialog, ids.infoOn, 5922, 120, 304, infoGroup);
    c.infoOff = DialogRadio(dialog, ids.infoOn + 1, 5923, 230, 304, infoGroup);
    DialogLabel(dialog, ids.dataLabel, 5924, 8, 334);
    c.testData = Named(new QLineEdit(dialog), ids.data);
    c.testData->setGeometry(120, 334, 280, 24);
    c.testData->setMaxLength(64);
    c.print = Named(new QPushButton(OemUiText(5925), dialog), ids.print);
    c.print->setGeometry(300, 368, 100, 28);
    c.position[0]->setChecked(true);
    c.infoOff->setChecked(true);
    return c;
}

IPropSheetPage* FinishPageCreation(IPropSheetPage* page, DWORD result, IPropSheetSite* sheet) {
    if (result == kUiOk)
        return page;
    // The page must not be null when the result is a failure. The message comes before any
    // deletion because the page's widget is its parent.
    MyMessageBox(page->Widget(), result, kMbIconError);
    KBX_CLOG(LOG_INFO, u"Display error message box.[res:%d]", int(result));
    // Only these two codes are fatal; after any other failure the user sees the message and the
    // page stays in use.
    if (result == kUiInternal || result == kUiNoPrinter) {
        PostSheetCancel(sheet);
        delete page->Widget();
        return nullptr;
    }
    return page;
}

BarcodeTestJob MakeBarcodeTestJob(const std::string& header, HANDLE printer, const BarcodeFontSetting* p1d,
                                  const Barcode2DFontSetting* p2d, const QString& testData,
                                  const std::u16string& printerName) {
    BarcodeTestJob job;
    const std::u16string data = testData.toStdU16String();
    std::vector<BYTE> command;
    DWORD size = 0;
    if (!GetBarcodeCommandWrap(printer, p1d, p2d, data.c_str(), DWORD(data.size()), &command, &size)) {
        // Read at once, before logging or another call can replace the thread's last error.
        const DWORD error = GetLastError();
        job.code = BarcodeErrorCode(error);
        KBX_CLOG(LOG_ERROR, u"[%s] Invalid format barcode.[err:%d]", printerName.c_str(), int(error));
        return job;
    }
    job.bytes.assign(header.begin(), header.end());
    job.bytes.insert(job.bytes.end(), command.begin(),
                     command.begin() + std::ptrdiff_t(std::min<std::size_t>(size, command.size())));
    job.bytes.insert(job.bytes.end(), {0x1B, 0x4A, 0xA8});
    return job;
}

DWORD FocusTreeRow(CMyTreeView* tree, int key, const std::u16string& printerName) {
    const char16_t* name = printerName.c_str();
    if (const int r = tree->Update_Content(); r) {
        KBX_CLOG(LOG_WARNING, u"[%s] Failed to update list of tree view.[err:%d]", name, r);
        // The tree's code goes out unchanged, as in the steps below, so the caller can tell what
        // failed.
        return DWORD(r);
    }
    if (const int r = tree->Select_Key(key); r) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to select list of tree view.[err:%d]", name, r);
        return DWORD(r);
    }
    if (const int r = tree->Set_ItemFocus(key); r) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to set tree view focus.[err:%d]", name, r);
        return DWORD(r);
    }
    if (const int r = tree->Ensure_Visible(key); r) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to display tree view focus.[err:%d]", name, r);
        return DWORD(r);
    }
    return kUiOk;
}
