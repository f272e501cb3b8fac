#include "FontPageHelpers.h"

#include "OemUiResources.h"

#include "CommLib/BarcodeData.h"
#include "CommLib/ModelDefinition.h"
#include "CommLib/Printer.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace fontui {

std::intptr_t SendUiMessage(QWidget* to, UINT message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (!to)
        return 0;
    UiMessageEvent e(message, wParam, lParam);
    QCoreApplication::sendEvent(to, &e);
    return e.result;
}

int Get_ScrPixel(int pixels96) {
    int dpi = 96;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dpi = std::max(96, int(screen->logicalDotsPerInchX()));
    return pixels96 * dpi / 96;
}

void Get_NewUISize(int margin, int available, int* scale, int* width, int* height) {
    if (!scale || !width || !height)
        return;
    if (*width + 2 * margin < available) {
        *scale = 1000;
        return;
    }
    *scale = int(double(available) / double(*width + 2 * margin) * 1000.0);
    *width = *width * *scale / 1000;
    *height = *height * *scale / 1000;
}

bool DeviceFontsUsable(const OEMDevmode& dm, const CommonUiUserData* data) {
    return dm.paperValue2 == 0 && dm.fitToWidth == 0 && dm.watermarkMode == 0 &&
           !(data && data->isLandscape == 1);
}

void Check_FontUse(CommonUiUserData* data) {
    if (!data || !data->workOemDm)
        return;
    data->deviceFontUsable = DeviceFontsUsable(*data->workOemDm, data) ? 1 : 0;
}

std::u16string HexToString(const BYTE* bytes, std::size_t count) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string out;
    out.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
        out += u' ';
    }
    return out;
}

namespace {
const ModelDefinition* modelForTesting = nullptr;
} // namespace

std::vector<BYTE> StringToHexT(std::u16string_view text) {
    return HexTextToBytes(text);
}

DWORD Get_Printer(HANDLE printer) {
    const auto* h = static_cast<const platform::PrinterHandle*>(printer);
    platform::PrinterInfo info;
    if (!h || platform::getPrinterInfo(*h, info) != ERROR_SUCCESS)
        return kUiNoPrinter;
    return kUiOk;
}

std::u16string PrinterNameOf(HANDLE printer) {
    const auto* h = static_cast<const platform::PrinterHandle*>(printer);
    char16_t name[260] = {};
    if (!h || !Get_Printer_Name(h, name, 260))
        return {};
    return name;
}

const ModelDefinition* PageModelOf(HANDLE printer) {
    if (modelForTesting)
        return modelForTesting;
    return GetDevData(static_cast<const platform::PrinterHandle*>(printer));
}

void SetPageModelForTesting(const ModelDefinition* model) {
    modelForTesting = model;
}

// ---- the settings tree ----

CMyTreeView::CMyTreeView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

DWORD CMyTreeView::Set_IconList(const std::vector<int>& icons) {
    icons_ = icons;
    return kUiOk;
}

DWORD CMyTreeView::Insert_Item(const TreeViewItem& item) {
    if (item.key == 0)
        return kUiInvalid;
    items_.push_back(item);
    return kUiOk;
}

DWORD CMyTreeView::Update_Content() {
    return items_.empty() ? kUiIndexMissing : kUiOk;
}

const TreeViewItem* CMyTreeView::item(int key) const {
    for (const TreeViewItem& i : items_)
        if (i.key == key)
            return &i;
    return nullptr;
}

DWORD CMyTreeView::Select_Key(int key) {
    if (!item(key))
        return kUiInvalid;
    selected_ = key;
    update();
    return kUiOk;
}

DWORD CMyTreeView::Set_ItemFocus(int key) {
    if (!item(key))
        return kUiInvalid;
    focused_ = key;
    return kUiOk;
}

DWORD CMyTreeView::Ensure_Visible(int key) {
    return item(key) ? kUiOk : kUiInvalid;
}

DWORD CMyTreeView::Update_DispStringStatus(int key, const QString& text, std::uint32_t color) {
    for (TreeViewItem& i : items_)
        if (i.key == key) {
            i.text = text;
            i.textColor = color;
            return kUiOk;
        }
    return kUiInvalid;
}

DWORD CMyTreeView::Update_ShowHideStatus(int key, int show) {
    for (TreeViewItem& i : items_)
        if (i.key == key) {
            i.show = show;
            return kUiOk;
        }
    return kUiInvalid;
}

void CMyTreeView::Update_View() {
    update();
}

std::vector<int> CMyTreeView::shownKeys() const {
    std::vector<int> keys;
    for (const TreeViewItem& i : items_) {
        const TreeViewItem* parent = i.parentKey ? item(i.parentKey) : nullptr;
        if (i.show && (!parent || parent->show))
            keys.push_back(i.key);
    }
    return keys;
}

void CMyTreeView::choose(int key) {
    const TreeViewItem* i = item(key);
    if (!i || i->kind != 0)
        return;
    Select_Key(key);
    Set_ItemFocus(key);
    if (parentWidget())
        SendUiMessage(parentWidget(), WM_SELECT_PAGE_ITEM, std::uintptr_t(key));
}

void CMyTreeView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const int rowHeight = fontMetrics().height() + 8;
    int y = 0;
    for (int key : shownKeys()) {
        const TreeViewItem& i = *item(key);
        const int indent = i.parentKey ? 20 : 2;
        const QRect row(0, y, width(), rowHeight);
        if (i.kind == 0)
            p.fillRect(row, key == selected_ ? QColor(161, 187, 215) : QColor(240, 240, 240));
        p.setPen(i.kind == 0 ? QColor(Qt::black) : QColor(int(i.textColor & 0xFF), 0, 0));
        QFont f = font();
        f.setUnderline(i.kind == 0);
        p.setFont(f);
        p.drawText(row.adjusted(indent, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, i.text);
        y += rowHeight;
    }
}

void CMyTreeView::mousePressEvent(QMouseEvent* e) {
    const int rowHeight = fontMetrics().height() + 8;
    const auto keys = shownKeys();
    const int row = int(e->position().y()) / rowHeight;
    if (row >= 0 && row < int(keys.size()))
        choose(keys[std::size_t(row)]);
    setFocus();
}

void CMyTreeView::keyPressEvent(QKeyEvent* e) {
    const auto keys = shownKeys();
    std::vector<int> groups;
    for (int k : keys)
        if (item(k)->kind == 0)
            groups.push_back(k);
    auto at = std::find(groups.begin(), groups.end(), focused_);
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        choose(focused_);
        return;
    case Qt::Key_Down:
        if (at != groups.end() && at + 1 != groups.end())
            focused_ = *(at + 1);
        update();
        return;
    case Qt::Key_Up:
        if (at != groups.end() && at != groups.begin())
            focused_ = *(at - 1);
        update();
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

CMyPreview::CMyPreview(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
}

void CMyPreview::setPicture(const QImage& picture) {
    picture_ = picture;
    setPixmap(QPixmap::fromImage(picture));
}

CMySpriter::CMySpriter(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SplitVCursor);
}

void CMySpriter::MoveTo(int y) {
    move(x(), y);
}

void CMySpriter::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton) || !parentWidget())
        return;
    const int y = mapToParent(e->position().toPoint()).y();
    SendUiMessage(parentWidget(), WM_SET_SPLITTER_POS, std::uintptr_t((y << 16) | (x() & 0xFFFF)));
}

void CMyRadBtn::keyPressEvent(QKeyEvent* e) {
    UINT message = 0;
    switch (e->key()) {
    case Qt::Key_Up:
        message = 1654;
        break;
    case Qt::Key_Down:
        message = 1655;
        break;
    case Qt::Key_Left:
        message = 1656;
        break;
    case Qt::Key_Right:
        message = 1657;
        break;
    default:
        QRadioButton::keyPressEvent(e);
        return;
    }
    if (parentWidget())
        SendUiMessage(parentWidget(), message, objectName().toUInt());
}

void Move_Splitter(QWidget* splitter, QWidget* preview, QWidget* tree, int y) {
    if (!splitter || !preview || !tree)
        return;
    const int low = preview->y() + 32;
    const int high = tree->geometry().bottom() - 32;
    y = std::max(low, std::min(y, high));
    splitter->move(splitter->x(), y);
    preview->resize(preview->width(), std::max(0, y - preview->y()));
    const int bottom = tree->geometry().bottom();
    tree->setGeometry(tree->x(), y + splitter->height(), tree->width(),
                      std::max(0, bottom - (y + splitter->height()) + 1));
}

// ---- the note ----

CDlgFontNone::CDlgFontNone(QWidget* parent, DocPageState* state) : QWidget(parent), state_(state) {
    setObjectName("122");
    text_ = Named(new QLabel(OemUiText(5900), this), 1288);
    text_->setWordWrap(true);
    text_->setGeometry(8, 8, 300, 200);
    resize(320, 220);
    Draw_Item();
}

QString CDlgFontNone::noteText() const {
    return text_->text();
}

void CDlgFontNone::Draw_Item() {
    if (!state_)
        return;
    const OEMDevmode& dm = state_->workOemDm;
    const CommonUiUserData* data = state_->commonUserData();
    const bool landscape = data && data->isLandscape == 1;
    if (dm.paperValue2 == 0 && dm.fitToWidth == 0 && dm.watermarkMode == 0 && !landscape)
        return;
    QString note = OemUiText(58) + "\n\n\n";
    if (landscape)
        note += OemUiText(62);
    if (dm.paperValue2 != 0)
        note += OemUiText(59);
    if (dm.fitToWidth != 0)
        note += OemUiText(60);
    if (dm.watermarkMode != 0)
        note += OemUiText(61);
    if (text_->text() != note)
        text_->setText(note);
}

void CDlgFontNone::showEvent(QShowEvent* e) {
    Draw_Item();
    QWidget::showEvent(e);
}

void CDlgFontNone::paintEvent(QPaintEvent* e) {
    Draw_Item();
    QWidget::paintEvent(e);
}

} // namespace fontui
