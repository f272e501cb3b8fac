/*
 * Keeps one command per character code in memory as hex text, lets the user edit, clear or
 * test-print the selected one, and writes the commands back on a save message. After construction
 * onInitDialog has to run: it finds the store's key, builds the table and loads the commands, and
 * it connects the signals only if there is a key. fullTexts_ is the source for editing, printing
 * and saving, while a table cell may show a shortened form. The flags edited_ and oversized_
 * together decide which rows a save hands to the store.
 */
#include "CDlgQRMControlA.h"

#include "CmdFunc.h"
#include "OemUiResources.h"

#include "CommLib/Log.h"
#include "CommLib/System/SysInfo.h"
#include "platform/spooler/Spooler.h"

#define KBX_LOG_SOURCE ".\\dlgqrmcontrola"
#include "CommLib/LogCall.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>

namespace {
HexEditorFunction editorForTesting = nullptr;
constexpr char16_t kEditorModule[] = u"KbxVqBinEdit.dll";
} // namespace

void SetHexEditorForTesting(HexEditorFunction editor) {
    // The pointer is shared by all dialogs in the process and stays set until the next call; null
    // brings back loading from the module.
    editorForTesting = editor;
}

QString ControlADisplayText(const QString& full) {
    // A text of 260 characters is shown whole, while one of 261 becomes 255 plus 4, so 259
    // characters. The result is for display only, because the full command cannot be recovered
    // from it.
    return full.size() > 260 ? full.left(255) + " ..." : full;
}

CDlgQRMControlA::CDlgQRMControlA(QWidget* parent, const FontPageLink& link) : QWidget(parent), link_(link) {
    setObjectName("114");
    resize(420, 430);
}

DWORD CDlgQRMControlA::onInitDialog() {
    // This return and the next come before any widget exists and leave ready_ false.
    // Save_UISetting then writes nothing, and selectedRow answers -1 for the null list.
    if (!link_.state) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed in internal processing.", link_.printerName.c_str());
        return kUiNoWindow;
    }
    if (link_.printerName == u"????") {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to get printer name[handle:0x%08x])", link_.printerName.c_str(),
                 unsigned(std::uintptr_t(link_.state->hPrinter)));
        return kUiInternal;
    }
    permission_ = link_.state->canChange;
    // The value is 1 for a user who may change settings but not the defaults: test printing stays
    // possible, while Edit and Delete are disabled. Without canChange it is 0, and permission_
    // disables all the controls instead.
    documentOnly_ = (link_.state->canChange && !link_.state->canChangeDefaults) ? 1 : 0;
    DWORD error = 0;
    // An empty path does not fail the dialog: the table is still built with blank commands, and
    // kUiOk is returned further down.
    keyPath_ = ControlAStore::KeyPath(link_.state->hPrinter, &error);
    if (keyPath_.empty())
        KBX_CLOG(LOG_ERROR, u"[%s] Failed get driver name.[err:%d]", link_.printerName.c_str(), int(error));

    list_ = Named(new QTableWidget(ControlAStore::kCodeCount, 3, this), 1089);
    list_->setGeometry(8, 8, 404, 370);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    const std::uint32_t headers[] = {53, 54, 55};
    const char* fallbacks[] = {"xxChar", "xxHex", "xxCommand"};
    for (int c = 0; c < 3; ++c) {
        const QString text = OemUiText(headers[c]);
        list_->setHorizontalHeaderItem(c,
                                       new QTableWidgetItem(text.isEmpty() ? QString(fallbacks[c]) : text));
    }
    // Each column at least as wide as its heading in the user's language, drawn bold while its row is chosen.
    QFont bold = list_->horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetrics heading(bold);
    const int headingMargin = 2 * list_->style()->pixelMetric(QStyle::PM_HeaderMargin) + 2;
    // Only the first two columns get a width of their own; the third takes what is left, through
    // the stretched last section.
    for (int c = 0; c < 2; ++c)
        list_->setColumnWidth(
            c, std::max(Get_ScrPixel(c == 0 ? 40 : 55),
                        heading.horizontalAdvance(list_->horizontalHeaderItem(c)->text()) + headingMargin));
    list_->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < ControlAStore::kCodeCount; ++r) {
        // Row r stands for code kFirstCode + r, and the per-row arrays use the same index.
        // Counting from 0x20, row 33 is code 0x41 and shows "A" and "41". Code 0x7F is a control
        // character without a glyph, so brackets take its place.
        const int code = ControlAStore::kFirstCode + r;
        list_->setItem(r, 0, new QTableWidgetItem(code == 0x7F ? QString("[]") : QString(QChar(code))));
        list_->setItem(r, 1, new QTableWidgetItem(QString::number(code, 16).toUpper()));
        list_->setItem(r, 2, new QTableWidgetItem());
    }
    print_ = Named(new QPushButton(OemUiText(5925), this), 1083);
    edit_ = Named(new QPushButton(OemUiText(5930), this), 1245);
    delete_ = Named(new QPushButton(OemUiText(5931), this), 1247);
    print_->setGeometry(8, 388, 100, 28);
    edit_->setGeometry(200, 388, 100, 28);
    delete_->setGeometry(312, 388, 100, 28);
    // The row is selected before the selection signal is connected, so the handler does not run
    // for it; lastRow_ starts at 0 to match.
    list_->selectRow(0);
    Reflect_SettingItem();
    ready_ = !keyPath_.empty(); // without a key it shows no commands and writes nothing
    // The button states depend on the loaded cell texts and on ready_, so this call has to follow
    // both.
    Update_DispItem();
    if (!ready_)
        return kUiOk;
    QObject::connect(list_, &QTableWidget::itemSelectionChanged, this, [this] {
        const int row = selectedRow();
        // Editing and deleting refresh the buttons themselves, so a signal for the row handled
        // last is skipped.
        if (row >= 0 && row != lastRow_) {
            Update_DispItem();
            lastRow_ = row;
        }
    });
    QObject::connect(list_, &QTableWidget::cellDoubleClicked, this, [this] {
        // A double click reaches the editor without going through the Edit button, so the button's
        // disabled state would not stop it and the test is repeated here.
        if (documentOnly_ != 1)
            OnBtnClickedEdit();
    });
    QObject::connect(print_, &QPushButton::clicked, this, [this] { onBtnClicked(1083); });
    QObject::connect(edit_, &QPushButton::clicked, this, [this] { onBtnClicked(1245); });
    QObject::connect(delete_, &QPushButton::clicked, this, [this] { onBtnClicked(1247); });
    return kUiOk;
}

int CDlgQRMControlA::selectedRow() const {
    const auto rows = list_ ? list_->selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void CDlgQRMControlA::Set_ListItemText(int row, const QString& text) {
    // The row must lie between 0 and kCodeCount - 1, as neither the array nor the table item is
    // checked.
    fullTexts_[std::size_t(row)] = text;
    list_->item(row, 2)->setText(ControlADisplayText(text));
}

void CDlgQRMControlA::Reflect_SettingItem() {
    if (keyPath_.empty())
        return;
    ControlAStore::Commands commands;
    // A failed load is logged and the rows are still filled from whatever commands holds. The
    // oversized_ marks are collected here for Save_UISetting, which leaves such rows alone until
    // they are edited.
    const DWORD e = ControlAStore::Load(keyPath_, commands, &oversized_);
    if (e != ERROR_SUCCESS)
        KBX_CLOG(LOG_WARNING, u"[%s] Failed to access registry.[controlA, err:%d]", link_.printerName.c_str(),
                 int(e));
    for (int r = 0; r < ControlAStore::kCodeCount; ++r) {
        const auto& bytes = commands[std::size_t(r)];
        Set_ListItemText(r, QString::fromStdU16String(HexToString(bytes.data(), bytes.size())));
    }
}

void CDlgQRMControlA::Update_DispItem() {
    const int row = selectedRow();
    // The cell is empty exactly when the full text is, since shortening applies only to long texts
    // and leaves 259 characters.
    const bool empty = row < 0 || list_->item(row, 2)->text().isEmpty();
    print_->setEnabled(!empty && ready_);
    edit_->setEnabled(documentOnly_ == 0 && ready_);
    delete_->setEnabled(documentOnly_ == 0 && !empty && ready_);
    // This step comes last so that it overrides the states set above: without permission the table
    // and the buttons are all disabled.
    if (!permission_)
        for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            w->setEnabled(false);
}

void CDlgQRMControlA::onBtnClicked(int id) {
    if (!ready_)
        return;
    if (id == 1083) {
        KBX_CLOG(LOG_INFO, u"[%s] Run controlA font.", link_.printerName.c_str());
        OnBtnClickedRun();
    } else if (id == 1245) {
        KBX_CLOG(LOG_INFO, u"[%s] Edit controlA font.", link_.printerName.c_str());
        OnBtnClickedEdit();
    } else if (id == 1247) {
        KBX_CLOG(LOG_INFO, u"[%s] Delete controlA font.", link_.printerName.c_str());
        OnBtnClickedDel();
    }
}

void CDlgQRMControlA::OnBtnClickedEdit() {
    // The editor stands in for the library in tests; the library's lines are the same either way.
    KBX_CLOG(LOG_INFO, u"[%s] Load the module.[mod:%s]", link_.printerName.c_str(), kEditorModule);
    // Locals are destroyed in reverse order, so declaring the module before the guard below makes
    // the log line come first and the module go last. The module also has to stay alive while
    // editor points into it.
    platform::Module module;
    HexEditorFunction editor = editorForTesting;
    if (!editor) {
        module = LoadDriverModule(kEditorModule);
        if (!module) {
            KBX_CLOG(LOG_ERROR, u"[%s] Failed to load module.[mod:%s]", link_.printerName.c_str(),
                     kEditorModule);
            return;
        }
    }
    // Every way out from here unloads the library.
    struct Unload {
        const std::u16string& printer;
        ~Unload() {
            // The outer function's name is given as text, because __func__ in this place would
            // name the destructor.
            OutputLogEx(LOG_INFO, nullptr, "OnBtnClickedEdit", KBX_LOG_SOURCE, __LINE__,
                        commlib::logProcessId(), commlib::logThreadId(), u"[%s] Unload the module.[mod:%s]",
                        printer.c_str(), kEditorModule);
        }
    } const unload{link_.printerName};
    if (!editor) {
        editor = module.function<HexEditorFunction>("DlgHexEditor");
        if (!editor) {
            KBX_CLOG(LOG_ERROR, u"[%s] Failed to load function.[mod:%s, function:DlgHexEditor]",
                     link_.printerName.c_str(), kEditorModule);
            return;
        }
    }
    const int row = selectedRow();
    if (row < 0) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed in internal processing.[index:%d]", link_.printerName.c_str(), row);
        return;
    }
    std::array<std::uint8_t, 512> buffer{};
    const std::vector<BYTE> bytes = StringToHexT(fullTexts_[std::size_t(row)].toStdU16String());
    // The copy stops at kMaxCommand, the same capacity the editor is given, so the buffer must be
    // at least that large.
    const std::size_t length = std::min<std::size_t>(bytes.size(), ControlAStore::kMaxCommand);
    std::copy_n(bytes.begin(), length, buffer.begin());
    HexEditorBlock block{};
    block.ownerWindow = this;
    const QRect anchor(edit_->mapToGlobal(QPoint(0, 0)), edit_->size());
    block.anchor[0] = anchor.left();
    block.anchor[1] = anchor.top();
    // QRect counts right() and bottom() as the last pixel inside, so one is added to get edges
    // just outside the button. A button at x 200 with a width of 100 has right() 299 and gives
    // 300.
    block.anchor[2] = anchor.right() + 1;
    block.anchor[3] = anchor.bottom() + 1;
    block.placement = 2;
    block.capacity = std::int32_t(ControlAStore::kMaxCommand);
    block.buffer = buffer.data();
    block.length = std::int32_t(length);
    KBX_CLOG(LOG_INFO, u"[%s] Launched an application.[app:%s, total:%d, edit:%d]", link_.printerName.c_str(),
             kEditorModule, block.capacity, block.length);
    const int result = editor(&block);
    KBX_CLOG(LOG_INFO, u"[%s] Shutdown an application.[app:%s, err:%d]", link_.printerName.c_str(),
             kEditorModule, result);
    // Cancel (10) or an error of the editor changes nothing.
    if (result == 0) {
        // The editor's length is outside input: never past the capacity it was given.
        const std::size_t edited = std::size_t(std::clamp<std::int32_t>(block.length, 0, block.capacity));
        Set_ListItemText(row, QString::fromStdU16String(HexToString(buffer.data(), edited)));
        // This mark lets the row be saved even if it was loaded as oversized.
        edited_[std::size_t(row)] = true;
        Update_DispItem();
        link_.changed();
    }
}

void CDlgQRMControlA::OnBtnClickedDel() {
    const int row = selectedRow();
    if (row < 0)
        return;
    // Only the text in memory is cleared. The store changes when Save_UISetting later passes this
    // row as an empty byte list.
    Set_ListItemText(row, QString());
    edited_[std::size_t(row)] = true;
    delete_->setDefault(false);
    edit_->setDefault(true);
    // The focus moves before Update_DispItem disables the Delete button, as a focused widget that
    // gets disabled would lose the focus to another one.
    edit_->setFocus();
    Update_DispItem();
    link_.changed();
}

DWORD CDlgQRMControlA::OnBtnClickedRun() {
    const int row = selectedRow();
    if (row < 0)
        return kUiOk;
    const std::u16string text = fullTexts_[std::size_t(row)].toStdU16String();
    const std::vector<BYTE> bytes = StringToHexT(text);
    // Text that yields no bytes is logged, but the caller still gets kUiOk, as with no selected
    // row. A job that cannot be started is what returns kUiNoPrinter.
    if (bytes.empty()) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to convert string to Hex.[str:%s]", link_.printerName.c_str(),
                 text.c_str());
        return kUiOk;
    }
    const std::u16string job = LoadOemUiString(2072);
    const char16_t* printerName = link_.printerName.c_str();
    KBX_CLOG(LOG_INFO, u"[%s] Execute JOB printing.[job:%s]", printerName, job.c_str());
    // One RAW document of one page; its lines name the printer, and nothing is shown to the user.
    auto* printer = static_cast<platform::PrinterHandle*>(link_.state->hPrinter);
    DWORD jobId = 0;
    // A null handle is turned into an error code here, so it takes the same failure path as a
    // refused job and is not dereferenced.
    const DWORD started = printer
                              ? platform::startDocPrinter(*printer, {job, {}, LoadOemUiString(2076)}, jobId)
                              : DWORD(ERROR_INVALID_HANDLE);
    if (started != ERROR_SUCCESS) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to print JOB.[job:%s, win:%lu]", printerName, job.c_str(),
                 static_cast<unsigned long>(started));
        return kUiNoPrinter;
    }
    // The spooler calls are nested: the page opens inside the document, the data goes into the
    // page, and both are closed in reverse order.
    platform::startPagePrinter(*printer);
    KBX_CLOG(LOG_INFO, u"[%s] Send data.[size:%d]", printerName, static_cast<int>(bytes.size()));
    DWORD written = 0;
    platform::writePrinter(*printer, bytes, written);
    platform::endPagePrinter(*printer);
    platform::endDocPrinter(*printer);
    return kUiOk;
}

DWORD CDlgQRMControlA::Save_UISetting() {
    if (!ready_)
        return kUiOk;
    ControlAStore::Update rows;
    for (int r = 0; r < ControlAStore::kCodeCount; ++r) {
        if (oversized_[std::size_t(r)] && !edited_[std::size_t(r)])
            continue; // written by another tool; kept as it is
        // Rows without an edit are handed over too, unless they were skipped above.
        rows[std::size_t(r)] = StringToHexT(fullTexts_[std::size_t(r)].toStdU16String());
    }
    const DWORD e = ControlAStore::Save(keyPath_, rows);
    // On failure the function returns with edited_ and oversized_ untouched, so a later save
    // covers the same rows again.
    if (e != ERROR_SUCCESS) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to access registry.[controlA, err:%d]", link_.printerName.c_str(),
                 int(e));
        return kUiInternal;
    }
    // An edited row now holds its new command, so its oversized_ mark is dropped. This must happen
    // before edited_ is cleared: otherwise the loop would find no edited row, the mark would stay,
    // and later saves would skip the row until its next edit.
    for (int r = 0; r < ControlAStore::kCodeCount; ++r)
        if (edited_[std::size_t(r)])
            oversized_[std::size_t(r)] = false;
    edited_.fill(false);
    return kUiOk;
}

bool CDlgQRMControlA::event(QEvent* e) {
    if (UiMessageEvent::is(e)) {
        auto* m = static_cast<UiMessageEvent*>(e);
        // The sender learns only whether saving failed: 1 for an error, 0 for success, and not the
        // error code itself.
        if (m->message == WM_SAVE_UI_SETTING)
            m->result = Save_UISetting() ? 1 : 0;
        else if (m->message == WM_UI_RESIZE)
            ScaleChildren(this, int(m->wParam));
        else if (m->message == WM_UI_GRAYOUT && (permission_ == 0 || documentOnly_ == 1))
            for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                w->setEnabled(false);
        // UI messages end here even if no branch handled them, so QWidget does not see them.
        return true;
    }
    return QWidget::event(e);
}
