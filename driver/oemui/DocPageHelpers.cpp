#define KBX_LOG_SOURCE ".\\DocPageHelpers.cpp"
#include "DocPageHelpers.h"
#include "StaticText.h"

#include "CommLib/Printer.h"
#include "OemUiResources.h"
#include "utility/controls/CMyComboBox.h"
#include "utility/controls/CMyEdit.h"
#include "utility/controls/DibResources.h"

#include <QAbstractButton>
#include <QFont>

#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QScreen>
#include <string_view>

#include <cstdlib>

QString HexToString(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size() * 3));
    for (std::uint8_t b : bytes) {
        text.append(QChar(digits[b >> 4]));
        text.append(QChar(digits[b & 0xF]));
        text.append(QChar(u' '));
    }
    return text;
}

namespace {
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}
} // namespace

int StringToHexT(std::span<std::uint8_t> out, const QString& text) {
    std::size_t count = 0;
    qsizetype i = 0;
    while (i < text.size() && count < out.size()) {
        if (hexValue(text[i]) < 0) {
            ++i;
            continue;
        }
        if (i + 1 >= text.size())
            break;
        const int high = hexValue(text[i]), low = hexValue(text[i + 1]);
        i += 2;
        if (low < 0)
            continue;
        out[count++] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return static_cast<int>(count);
}

unsigned short UserUiLanguage() {
    return OemUiLanguage() == 1041 ? 1041 : 1033;
}

QString ModelLabel(const char16_t* japanese, const char16_t* english) {
    // A Japanese label of its own, else the module's Japanese string of the English one.
    if (UserUiLanguage() == 1041 && japanese && !(english && std::u16string_view(japanese) == english))
        return QString::fromUtf16(japanese);
    // The model's tables have no other languages: the module's own strings give them.
    return english ? OemUiTranslated(QString::fromUtf16(english)) : QString();
}

const platform::PrinterHandle* DocPrinter(const DocPageState* state) {
    return state ? static_cast<const platform::PrinterHandle*>(state->hPrinter) : nullptr;
}

QString DocPrinterName(const DocPageState* state) {
    char16_t name[260] = {};
    const platform::PrinterHandle* printer = DocPrinter(state);
    if (!printer || !Get_Printer_Name(printer, name, 260))
        return {};
    return QString::fromUtf16(name);
}

void DisableChildren(QWidget* page) {
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setEnabled(false);
}

namespace {
QFont smaller(const QFont& font, int steps) {
    QFont out = font;
    if (out.pixelSize() > 0)
        out.setPixelSize(std::max(1, out.pixelSize() - steps));
    else
        out.setPointSizeF(std::max(1.0, out.pointSizeF() - steps));
    return out;
}

QString textOf(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    return {};
}
} // namespace

void ResizeSubPage(QWidget* page, int scale, const QFont& hostFont, int secondStep) {
    // A smaller font for a smaller page: one step per tenth below full size, three at most.
    const int step = (scale >= 900 && scale <= 999) ? 1 : (scale >= 800 && scale <= 899) ? 2 : 3;
    const QFont font = smaller(hostFont, step);
    for (QWidget* child : page->findChildren<QWidget*>())
        child->setFont(font);
    const double factor = scale / 1000.0;
    const QFontMetrics metrics(font);
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect r = child->geometry();
        const int width = static_cast<int>(r.width() * factor);
        child->setGeometry(static_cast<int>(r.x() * factor), static_cast<int>(r.y() * factor), width,
                           static_cast<int>(r.height() * factor));
        // A text that no longer fits gets the second, smaller font.
        const QString text = textOf(child).left(256);
        if (secondStep > 0 && !text.isEmpty() && metrics.horizontalAdvance(text) >= width)
            child->setFont(smaller(font, secondStep));
    }
}

QString StaticTextShown(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown.append(text[i]);
    }
    return shown;
}

QLabel* MakeLabel(QWidget* parent, int id, const QString& text, int x, int y, int w, int h) {
    return PlaceControl(new QLabel(StaticTextShown(text), parent), id, x, y, w, h);
}

QFrame* MakeLine(QWidget* parent, int id, int x, int y, int w) {
    auto* line = PlaceControl(new QFrame(parent), id, x, y, w, 2);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QRadioButton* MakeRadio(QWidget* parent, int id, const QString& text, int x, int y, int w, int h) {
    return PlaceControl(new QRadioButton(text, parent), id, x, y, w, h);
}

void ShowControls(QWidget* page, std::initializer_list<int> ids, bool shown, bool enabled) {
    for (int id : ids)
        if (QWidget* control = FindControl<QWidget>(page, id)) {
            control->setVisible(shown);
            control->setEnabled(enabled);
        }
}

int LastSelData(const CMyComboBox* combo, int none) {
    if (!combo || combo->m_nLastSel < 0 || combo->m_nLastSel >= combo->count())
        return none;
    return combo->QComboBox::itemData(combo->m_nLastSel).toInt();
}

OPTITEM* FindDriverItem(const DocPageState* state, BYTE dmPubId) {
    const OEMCUIPPARAM* block = state ? state->commonUiParam : nullptr;
    if (!block || !block->pDrvOptItems)
        return nullptr;
    for (DWORD i = 0; i < block->cDrvOptItems; ++i)
        if (block->pDrvOptItems[i].DMPubID == dmPubId)
            return &block->pDrvOptItems[i];
    return nullptr;
}

namespace {
QString wideText(const WCHAR* text, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && text[n])
        ++n;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), static_cast<qsizetype>(n));
}
} // namespace

QString ChosenFormName(const DocPageState* state) {
    if (const OPTITEM* item = FindDriverItem(state, DMPUB_FORMNAME))
        if (item->pOptType && item->pOptType->pOptParam && item->Sel >= 0 &&
            item->Sel < item->pOptType->Count && item->pOptType->pOptParam[item->Sel].pData)
            return wideText(item->pOptType->pOptParam[item->Sel].pData, 260);
    const DEVMODEW* dm = state ? state->pPublicDM : nullptr;
    return dm ? wideText(dm->dmFormName, 32) : QString();
}

int Get_FormSize(const DocPageState* state, int* width, int* height) {
    const QString name = ChosenFormName(state);
    const DEVMODEW* dm = state ? state->pPublicDM : nullptr;
    if (dm && dm->dmPaperWidth > 0 && dm->dmPaperLength > 0 && wideText(dm->dmFormName, 32) == name) {
        *width = dm->dmPaperWidth;
        *height = dm->dmPaperLength;
        return kUiOk;
    }
    // The description's forms: the standard sheets, and rolls named "<width> mm(<printable>x<length>mm)".
    if (name == QStringLiteral("A4")) {
        *width = 2100;
        *height = 2970;
        return kUiOk;
    }
    if (name == QStringLiteral("Letter")) {
        *width = 2159;
        *height = 2794;
        return kUiOk;
    }
    const qsizetype mm = name.indexOf(QStringLiteral(" mm("));
    const qsizetype times = name.indexOf(u'x', mm);
    bool wide = false, longOk = false;
    const int w = mm > 0 ? name.left(mm).toInt(&wide) : 0;
    const int l =
        times > 0 ? name.mid(times + 1, name.indexOf(QStringLiteral("mm)"), times) - times - 1).toInt(&longOk)
                  : 0;
    if (!wide || !longOk || w <= 0)
        return kUiInvalid;
    *width = w * 10;
    *height = l * 10;
    return kUiOk;
}

namespace {
class PluginPictures : public DibResources {
public:
    std::span<const std::uint8_t> Data(unsigned) const override { return {}; }
    QImage Bitmap(unsigned id) const override { return LoadOemUiPicture(id).toImage(); }
    QString String(unsigned id) const override { return OemUiText(id); }
};
} // namespace

const DibResources* OemUiPictures() {
    static const PluginPictures pictures;
    return &pictures;
}

void FillList(CMyComboBox* combo, std::span<const UiListRow> rows) {
    int at = 0;
    for (const UiListRow& row : rows)
        combo->InsertString(at++, OemUiText(row.text), row.value);
    combo->Update_Content();
}

void FillList(CMyComboBox* combo, std::span<const platform::DeviceOptionChoice> choices) {
    int at = 0;
    for (const platform::DeviceOptionChoice& c : choices)
        combo->InsertString(at++, OemUiText(c.textId), c.value);
    combo->Update_Content();
}

bool KeepTypedMinus(CMyEdit* edit) {
    const QString text = edit->text();
    if (text == QStringLiteral("-"))
        return true;
    if (text.lastIndexOf(u'-') <= 0)
        return false;
    const int caret = edit->cursorPosition();
    const QString kept = text.left(1) + text.mid(1).remove(u'-');
    edit->setText(kept);
    edit->setCursorPosition(std::min(caret, int(kept.size())));
    return true;
}

void PutNumber(CMyEdit* edit, int value, int caret) {
    const QString shown = QString::number(value);
    if (shown == edit->text())
        return;
    edit->setText(shown);
    edit->setCursorPosition(std::min(caret, int(shown.size())));
}

int ReadDescriptionVersion(std::span<const std::uint8_t> data, std::string_view key, int* major, int* minor,
                           int* build) {
    std::string line;
    for (std::uint8_t byte : data) {
        if (byte == 0)
            break;
        if (byte != '\n') {
            line.push_back(static_cast<char>(byte));
            continue;
        }
        const std::size_t at = line.find(key);
        if (at == std::string::npos) {
            line.clear();
            continue;
        }
        const std::string rest = line.substr(at + key.size());
        const std::size_t open = rest.find('"');
        const std::size_t close = open == std::string::npos ? open : rest.find('"', open + 1);
        if (close == std::string::npos)
            return kUiInvalid;
        const QString version = QString::fromLatin1(rest.substr(open + 1, close - open - 1));
        int* parts[3] = {major, minor, build};
        const QStringList pieces = version.split(u'.');
        for (qsizetype i = 0; i < std::min<qsizetype>(3, pieces.size()) && !version.isEmpty(); ++i)
            if (parts[i])
                *parts[i] = pieces[i].toInt();
        return kUiOk;
    }
    return kUiOk;
}
