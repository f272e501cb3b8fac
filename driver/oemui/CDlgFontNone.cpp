// Builds a child window with one text label that tells why device fonts cannot be used, and keeps
// that text in step with the page state. FontNoneProc creates the window, onInitDialog takes the
// state pointer from the page's lParam and adds the label, and each show or paint event refreshes
// the note first. The state is only borrowed, so it has to outlive the window.
#define KBX_LOG_SOURCE ".\\driver\\oemui\\dlgfontnone"
#include "CDlgFontNone.h"

#include "OemUiLog.h"
#include "OemUiResources.h"

#include "CommLib/Printer.h"

#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr std::uint32_t kStrNotAvailable = 58;
constexpr std::uint32_t kStrBackToFront = 59;
constexpr std::uint32_t kStrReduction = 60;
constexpr std::uint32_t kStrNvImage = 61;
constexpr std::uint32_t kStrLandscape = 62;
constexpr std::uint32_t kTemplateText = kDlgFontNone * 10000u + kFontNoneTextId;

// The dialog's window: its object lives as long as the window and draws the note before each paint.
class FontNoneDialog final : public QWidget {
public:
    explicit FontNoneDialog(QWidget* parent) : QWidget(parent) {}
    CDlgFontNone note;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Paint || e->type() == QEvent::Show)
            note.Draw_Item();
        return QWidget::event(e);
    }
};

} // namespace

QString CDlgFontNone::NoteText(const DocPageState& state) {
    const OEMDevmode& dm = state.workOemDm;
    const CommonUiUserData* data = state.commonUserData();
    // Without user data the page counts as not landscape, and only the other three settings can
    // produce a note.
    const bool landscape = data && data->isLandscape == 1;
    if (dm.paperValue2 == 0 && dm.fitToWidth == 0 && dm.watermarkMode == 0 && !landscape)
        return {};
    // With only fitToWidth 72 and watermarkMode 1 set, the note is this heading, three line
    // breaks, the reduction text and then the image text.
    QString text = OemUiText(kStrNotAvailable).left(260) + QStringLiteral("\n\n\n");
    if (landscape)
        text += OemUiText(kStrLandscape);
    if (dm.paperValue2 != 0)
        text += OemUiText(kStrBackToFront);
    if (dm.fitToWidth != 0)
        text += OemUiText(kStrReduction);
    if (dm.watermarkMode != 0)
        text += OemUiText(kStrNvImage);
    return text;
}

int CDlgFontNone::onInitDialog(QWidget* dialog, const PROPSHEETPAGEW* page) {
    UI_LOG_IN();
    state_ = page ? reinterpret_cast<DocPageState*>(page->lParam) : nullptr;
    if (!dialog || !state_) {
        UI_LOG(LOG_ERROR, u"[%s] Failed in internal processing.", printerName_.c_str());
        return 220;
    }
    char16_t name[260] = {};
    if (Get_Printer_Name(static_cast<const platform::PrinterHandle*>(state_->hPrinter), name, 260))
        printerName_ = name;
    else
        UI_LOG(LOG_WARNING, u"[%s] Failed to get printer name[handle:0x%08x])", printerName_.c_str(),
               unsigned(std::uintptr_t(state_->hPrinter)));
    dialog->setObjectName(QString::number(kDlgFontNone));
    auto* layout = new QVBoxLayout(dialog);
    text_ = new QLabel(OemUiText(kTemplateText));
    text_->setObjectName(QString::number(kFontNoneTextId));
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(text_);
    layout->addStretch();
    Draw_Item();
    return 0;
}

void CDlgFontNone::Draw_Item() {
    if (!state_ || !text_)
        return;
    const QString note = NoteText(*state_);
    // Setting a label's text requests a repaint, and a paint event leads back here, so an
    // unchanged note must not be set again or the window would keep repainting.
    if (!note.isEmpty() && text_->text() != note)
        text_->setText(note);
}

// The unique_ptr deletes the half-built window when initialisation fails. After release the Qt
// parent owns it; with a null parent the caller does.
QWidget* FontNoneProc(QWidget* parent, const PROPSHEETPAGEW* page) {
    auto dialog = std::make_unique<FontNoneDialog>(parent);
    if (dialog->note.onInitDialog(dialog.get(), page) != 0)
        return nullptr;
    return dialog.release();
}
