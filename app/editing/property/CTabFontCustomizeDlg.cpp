/*
 * Edits the font and layout of one text, barcode or date-time record through a working copy,
 * info_, that reaches the record only on apply. OnInitDialog fills the lists, LoadFontInfo reads
 * the record into info_ and family_, and UpdateControls shows those values, leaving fields blank
 * that the mask does not mark as known. Choices then flow from face to character set to style:
 * each step narrows candidates_ or replaces info_.logFont, so the later steps must be run again
 * after an earlier one. OnApplyRequest builds a format code from the controls and
 * StoreFontSettings writes the fields the mask allows.
 */
#include "app/editing/property/CTabFontCustomizeDlg.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "app/editing/property/CMyComboBox.h"
#include "app/editing/property/PropertyText.h"
#include "app/render/CWinBarcodeLabelObject.h"
#include "app/render/CWinDateTimeLabelObject.h"
#include "app/render/CWinTextLabelObject.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>

#include <algorithm>

using namespace textformat;

namespace {

// One list entry: the id of its caption and the format code bits it stands for. The bits travel as
// item data, so reading a selection back needs no table lookup.
struct ListRow {
    int stringId;
    std::uint32_t bits;
};

// A first row with bits 0 is a real choice that clears the field. It yields the same code as no
// selection at all, so the mask bit, not the code, tells "none chosen" from "nothing chosen".
const ListRow kEffects[] = {{10009, 0}, {10010, kShadow}, {10011, kOutline}, {10012, kBorder}};
const ListRow kUnderlines[] = {{10013, 0}, {10014, kUnderline}, {10015, kDoubleUnderline}};
const ListRow kStrikes[] = {{10016, 0}, {10017, kStrike}, {10018, kDoubleStrike}};
const ListRow kHorizontals[] = {{10022, kLeft}, {10024, kCentre}, {10023, kRight}};
const ListRow kVerticals[] = {{10025, kTop}, {10027, kMiddle}, {10026, kBottom}};
// The order matters: ApplyStyleSelection tests the row numbers, taking 1 and 3 as italic and 2 and
// 3 as bold. Moving a row here means changing those tests too.
const ListRow kStyles[] = {{10060, kRegular}, {10061, kItalic}, {10062, kBold}, {10063, kBoldItalic}};
const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Upper limit for typed sizes. It lies above the largest listed size, 72, so a valid size need not
// have a row in the list.
constexpr int kMaxSize = 144;

// Appends without clearing first, so calling it twice on one box would double the rows. The row
// count comes from the array type.
template <std::size_t N> void fill(CMyComboBox* box, const ListRow (&rows)[N]) {
    for (const ListRow& row : rows)
        box->addItem(propertyui::text(row.stringId), QVariant::fromValue(row.bits));
}

// The row whose bits equal the code's field, -1 for none.
int rowOf(const CMyComboBox* box, std::uint32_t field) {
    // Compares within one field only: the caller must mask the format code first, or bits of other
    // fields prevent a match.
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toUInt() == field)
            return i;
    return -1;
}

// Without a selection the result is 0, so it can be OR-ed into a code without effect.
std::uint32_t selectedBits(const CMyComboBox* box) {
    return box->currentIndex() < 0 ? 0 : box->itemData(box->currentIndex()).toUInt();
}

// The capacity bounds the read of a fixed-size name array: 32 characters for a face name, 64 for a
// full name.
QString faceOf(const WCHAR* name, std::size_t capacity) {
    const std::u16string_view v = fontNameView(name, capacity);
    return QString::fromUtf16(v.data(), qsizetype(v.size()));
}

// Event tables of the log: face, style, size, character set, effect, underline, strikethrough, reverse.
const char16_t* const kTextLogs[] = {
    u"Text Property:Format:Font:Click",          u"Text Property:Format:Style:Click",
    u"Text Property:Format:Size:Click",          u"Text Property:Format:Character Set:Click",
    u"Text Property:Format:Effects:Click",       u"Text Property:Format:Underline:Click",
    u"Text Property:Format:Strikethrough:Click", u"Text Property:Format:Reverse:Click"};
// Barcodes and date-times have entries for the first four events only; logEvent checks the number
// before it indexes these tables.
const char16_t* const kBarcodeLogs[] = {
    u"Barcode Property:Format:Font Type:Click", u"Barcode Property:Format:Font Style:Click",
    u"Barcode Property:Format:Font Size:Click", u"Barcode Property:Format:Character Set:Click"};
const char16_t* const kDateTimeLogs[] = {
    u"Date-Time Property:Format:Font:Click", u"Date-Time Property:Format:Style:Click",
    u"Date-Time Property:Format:Size:Click", u"Date-Time Property:Format:Character Set:Click"};

} // namespace

// Line thickness is 3% of the text height, at least one pixel. For a text 100 high, w is 3: the
// underline covers rows 97 to 99 from the text's top, and the second line of a double one rows 91
// to 93, leaving a gap of 3.
std::vector<QRect> fontPreviewLines(const QRect& frame, const QRect& text, std::uint32_t format) {
    std::vector<QRect> lines;
    const int w = std::max(1, int(0.03 * text.height()));
    const auto line = [&](int top) {
        // Clipping can leave nothing, and such a line is dropped, so the result may hold fewer
        // lines than the format asks for.
        const QRect clipped = QRect(text.left(), top, text.width(), w).intersected(frame);
        if (!clipped.isEmpty())
            lines.push_back(clipped);
    };
    const std::uint32_t underline = format & kUnderlineMask;
    // A text as tall as the frame or taller gets no underline, since its lower edge would lie at
    // or beyond the frame's. Strikethrough has no such condition because it is placed from the
    // frame.
    if (underline && text.height() < frame.height()) {
        const int bottom = text.top() + text.height() - w;
        line(bottom);
        if (underline == kDoubleUnderline)
            line(bottom - 2 * w);
    }
    const std::uint32_t strike = format & kStrikeMask;
    if (strike) {
        // Strikethrough is measured from the middle of the frame, which matches the text because
        // the sample is drawn centred.
        const int middle = frame.top() + frame.height() / 2;
        if (strike == kDoubleStrike) {
            line(middle);
            // The second line goes above the first. With w = 3 the offset is 3 + 9 / 2 = 7 in
            // integer arithmetic, so it covers rows -7 to -5 from the middle and leaves 4 rows
            // free.
            line(middle - (w + 3 * w / 2));
        } else {
            // Moving up by half the thickness centres a single line on the middle: with w = 3 it
            // starts one row above.
            line(middle - w / 2);
        }
    }
    return lines;
}

// The preview frame: the sample text in the page's font.
class FontPreview : public QFrame {
public:
    // Keeps a plain pointer to the page and reads its info_ at each paint, so nothing is copied
    // here. The page has to call update() after changing info_ for the change to become visible.
    FontPreview(CTabFontCustomizeDlg* page, QWidget* parent) : QFrame(parent), page_(page) {
        setFrameShape(QFrame::Box);
        setMinimumSize(200, 60);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        // The frame itself is already drawn by the base class, so an undecided font shows as an
        // empty box.
        if (!page_->previewShown())
            return;
        const TextRun& info = page_->info_;
        const QString face = faceOf(info.logFont.lfFaceName, 32);
        if (face.isEmpty())
            return;
        QFont font(face);
        // Qt rejects point sizes of 0 or less, hence the lower bound of 1.
        font.setPointSize(int(std::max<std::uint32_t>(1, info.fontSize)));
        const std::uint32_t style = info.format & kStyleMask;
        font.setBold(style == kBold || style == kBoldItalic);
        font.setItalic(style == kItalic || style == kBoldItalic);
        QPainter p(this);
        p.setClipRect(contentsRect());
        p.setFont(font);
        const QString sample = QStringLiteral("AaBbYyZz");
        const QRect r = contentsRect();
        const int flags = Qt::AlignCenter | Qt::TextSingleLine;
        switch (info.format & kEffectMask) {
        case kShadow:
            p.setPen(QColor(0x7F, 0x7F, 0x7F));
            // The grey copy must come first, one pixel right and down, so that the black text
            // covers it and leaves only the shadow edge.
            p.drawText(r.translated(1, 1), flags, sample);
            p.setPen(Qt::black);
            p.drawText(r, flags, sample);
            break;
        case kOutline:
            p.setPen(Qt::black);
            // Four black copies, each shifted by one pixel, form a rim; the white text drawn last
            // at the true position hollows it out.
            for (const QPoint d : {QPoint(0, -1), QPoint(0, 1), QPoint(-1, 0), QPoint(1, 0)})
                p.drawText(r.translated(d), flags, sample);
            p.setPen(Qt::white);
            p.drawText(r, flags, sample);
            break;
        case kBorder: {
            p.setPen(Qt::black);
            QRect bounds;
            // Drawing also returns the sample's extent in bounds, which is then widened by 3
            // pixels above and below to form the box.
            p.drawText(r, flags, sample, &bounds);
            p.drawRect(bounds.adjusted(0, -3, 0, 3));
            break;
        }
        default:
            p.setPen(Qt::black);
            p.drawText(r, flags, sample);
            break;
        }
        // The font's own lines are single: the lines are drawn here, double where the code says so.
        const QRect text = p.boundingRect(r, flags, sample);
        // Lines are painted after the text in every effect, so they stay black even over the white
        // outlined sample.
        for (const QRect& line : fontPreviewLines(r, text, info.format))
            p.fillRect(line, Qt::black);
    }

private:
    CTabFontCustomizeDlg* page_;
};

// Builds and connects the controls but leaves the format lists empty. objectKind is still at its
// default at this point, so everything that depends on the kind waits for OnInitDialog.
CTabFontCustomizeDlg::CTabFontCustomizeDlg(CommonProperty* property, CommonFieldMask* mask)
    : property_(property), mask_(mask) {
    setObjectName(propertyui::idName(kTemplateId));
    const auto named = [](auto* w, int id) {
        w->setObjectName(propertyui::idName(id));
        return w;
    };
    const auto label = [&](int id) { return named(new QLabel(this), id); };
    fitGroup_ = named(new QGroupBox(this), 45009);
    shrink_ = named(new QRadioButton(fitGroup_), 45010);
    wrap_ = named(new QRadioButton(fitGroup_), 45011);
    auto* fitLayout = new QHBoxLayout(fitGroup_);
    fitLayout->addWidget(shrink_);
    fitLayout->addWidget(wrap_);
    face_ = named(new QFontComboBox(this), 45013);
    face_->setEditable(false);
    style_ = named(new CMyComboBox(this), 45015);
    size_ = named(new CMyComboBox(this), 45017);
    effect_ = named(new CMyComboBox(this), 45019);
    underline_ = named(new CMyComboBox(this), 45021);
    strike_ = named(new CMyComboBox(this), 45023);
    horizontal_ = named(new CMyComboBox(this), 45025);
    vertical_ = named(new CMyComboBox(this), 45027);
    reverse_ = named(new QCheckBox(this), 45028);
    preview_ = named(new FontPreview(this, this), 45029);
    charset_ = named(new CMyComboBox(this), 45032);
    horizontalLabel_ = label(45024);

    auto* grid = new QGridLayout(this);
    grid->addWidget(fitGroup_, 0, 0, 1, 2);
    // Table of label and control pairs placed from grid row 1 down. The entry with a null box
    // marks the place of the horizontal alignment, whose label is kept as a member because
    // OnInitDialog may change its text.
    const struct {
        int labelId;
        QWidget* box;
    } rows[] = {{45012, face_},      {45014, style_},  {45016, size_}, {45018, effect_},
                {45020, underline_}, {45022, strike_}, {0, nullptr},   {45026, vertical_}};
    int row = 1;
    QLabel* labels[8] = {};
    for (std::size_t i = 0; i < std::size(rows); ++i, ++row) {
        if (!rows[i].box) {
            grid->addWidget(horizontalLabel_, row, 0);
            grid->addWidget(horizontal_, row, 1);
            continue;
        }
        labels[i] = label(rows[i].labelId);
        grid->addWidget(labels[i], row, 0);
        grid->addWidget(rows[i].box, row, 1);
    }
    grid->addWidget(reverse_, row++, 0, 1, 2);
    grid->addWidget(label(45030), 1, 2);
    grid->addWidget(preview_, 2, 2, 4, 1);
    grid->addWidget(label(45031), 6, 2);
    grid->addWidget(charset_, 7, 2);
    grid->setRowStretch(row, 1);
    // The labels are picked by their index in rows: 3 effect, 4 underline, 5 strikethrough, 7
    // vertical alignment. Inserting or moving a row shifts these numbers. Index 6 stays null, as
    // that row uses horizontalLabel_.
    textOnly_ = {fitGroup_, labels[3], effect_,   labels[4], underline_,
                 labels[5], strike_,   labels[7], vertical_, reverse_};

    // UpdateControls reaches this group through shrink_->group() to lift exclusivity, so the
    // buttons must belong to an explicit group rather than rely on their shared parent.
    auto* fits = new QButtonGroup(this);
    fits->addButton(shrink_);
    fits->addButton(wrap_);
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
    // filling the controls in code does not run these handlers.
    connect(face_, qOverload<int>(&QComboBox::activated), this, [this] { OnFontChanged(); });
    connect(style_, qOverload<int>(&QComboBox::activated), this, [this] { OnStyleChanged(); });
    connect(size_, qOverload<int>(&QComboBox::activated), this, [this] { OnSizeChanged(); });
    connect(charset_, qOverload<int>(&QComboBox::activated), this, [this] { OnCharsetChanged(); });
    // Shared handler for boxes that map to one field of the format code: it clears the group's
    // bits, sets those of the selected row and repaints. The alignment boxes have no handler,
    // since the preview does not show them; CollectFormatCode reads them on apply.
    const auto codeField = [this](CMyComboBox* box, std::uint32_t group, int event) {
        connect(box, qOverload<int>(&QComboBox::activated), this, [this, box, group, event] {
            logEvent(event);
            info_.format = (info_.format & ~group) | selectedBits(box);
            chosen_ |= group;
            preview_->update();
        });
    };
    codeField(effect_, kEffectMask, 4);
    codeField(underline_, kUnderlineMask, 5);
    codeField(strike_, kStrikeMask, 6);
    connect(reverse_, &QCheckBox::clicked, this, [this] { OnReverseClicked(); });
}

// Event numbers index the log tables: 0 to 7 for texts. For the other kinds, numbers from 4 up are
// silently skipped because their tables end there.
void CTabFontCustomizeDlg::logEvent(int event) const {
    if (objectKind == kText)
        kbxlog::info(kTextLogs[event]);
    else if (event < 4)
        kbxlog::info(objectKind == kBarcode ? kBarcodeLogs[event] : kDateTimeLogs[event]);
}

// With both flags false the edited record wins, and the user default stands in when there is none.
// The result may be null, when there are no settings or no default of this kind. The settings keep
// ownership, so callers must not delete it.
CommonProperty* CTabFontCustomizeDlg::target(bool factory, bool userDefault) const {
    if (property_ && !factory && !userDefault)
        return property_;
    AppSettingManager* settings = AppSettingManager::GetInstance();
    if (!settings)
        return nullptr;
    ObjectDefaults& d = factory ? settings->factoryDefaults : settings->userDefaults;
    const char16_t* kind = objectKind == kBarcode    ? u"Barcode"
                           : objectKind == kDateTime ? u"Date-Time"
                                                     : u"Text";
    std::u16string line = factory ? u"Get Default of " : u"Get User Default of ";
    line += kind;
    line += u" Property:Call";
    kbxlog::debug(line);
    if (objectKind == kBarcode)
        return d.barcode.get();
    if (objectKind == kDateTime)
        return d.dateTime.get();
    return d.text.get();
}

// Returns 0 on success, 1 for a null record, -1 for a record of none of the three types, or the
// code from GetFontInfo. The record's dynamic type decides here, not objectKind.
int CTabFontCustomizeDlg::LoadFontInfo(CommonProperty* record) {
    if (!record)
        return 1;
    CDC screen(1, 1, CDC::Depth::Color);
    int result = -1;
    if (auto* t = dynamic_cast<TextProperty*>(record))
        result = CWinTextLabelObject::GetFontInfo(t, &screen, &info_);
    else if (auto* b = dynamic_cast<BarcodeProperty*>(record))
        result = CWinBarcodeLabelObject::GetFontInfo(b, &screen, &info_);
    else if (auto* dt = dynamic_cast<DateTimeProperty*>(record))
        result = CWinDateTimeLabelObject::GetFontInfo(dt, &screen, &info_);
    if (result != 0)
        return result;
    // Replaced only after a successful read, so after a failure the list of the previous face is
    // still in place.
    family_ = FontScriptList{};
    FillFontComboList(&screen, info_.logFont.lfFaceName, &family_);
    // A zero width lets the Windows font mapper choose the width that fits the height, instead of
    // stretching the face to a stored value.
    info_.logFont.lfWidth = 0;
    return 0;
}

// Needs objectKind to be set already, and is meant to run once, because the lists are appended to.
// The order is lists first, then blank selections, then the record's values.
bool CTabFontCustomizeDlg::OnInitDialog() {
    const bool text = objectKind == kText;
    for (QWidget* w : textOnly_)
        w->setVisible(text);
    fill(style_, kStyles);
    fill(effect_, kEffects);
    fill(underline_, kUnderlines);
    fill(strike_, kStrikes);
    fill(horizontal_, kHorizontals);
    fill(vertical_, kVerticals);
    for (int s : kSizes)
        size_->addItem(QString::asprintf("%d", s));
    // The edit field exists only from here on. Methods that can run without it test size_->edit()
    // for null.
    CMyEdit* sizeEdit = size_->attachEdit();
    sizeEdit->numberMode = 1;
    sizeEdit->rangePaste = 1;
    sizeEdit->minimum = 1;
    sizeEdit->maximum = kMaxSize;
    sizeEdit->setMaxLength(3);
    // Routes the field's loss of focus to OnSizeKillFocus through eventFilter.
    sizeEdit->installEventFilter(this);
    // textEdited is emitted for typing but not for setText, so the correction inside CheckSizeText
    // does not call it again.
    connect(sizeEdit, &QLineEdit::textEdited, this, [this] { CheckSizeText(); });
    // Nothing is chosen until the record's values are shown.
    for (CMyComboBox* b : {style_, size_, effect_, underline_, strike_, horizontal_, vertical_, charset_})
        b->setCurrentIndex(-1);
    sizeEdit->clear();
    shrink_->setText(QString());
    if (objectKind == kBarcode || objectKind == kDateTime)
        horizontalLabel_->setText(propertyui::text(10021));
    const int loaded = LoadFontInfo(target(false));
    // Runs even when loading failed, so that the page is in a consistent state before the message
    // appears.
    UpdateControls(false);
    if (loaded != 0)
        propertyui::showErrorCodeMessage(std::uint32_t(loaded), this, propertyui::kMbIconError);
    return true;
}

// Tells whether a field has one definite value to show. Without a mask, or when defaults are being
// shown, all fields count as known.
bool CTabFontCustomizeDlg::known(std::uint32_t bit, bool fromDefaults) const {
    return fromDefaults || !mask_ || (mask_->low & bit);
}

// The order is fixed: the face determines the character set list, the character set fills
// candidates_, and the style search at the end needs both. Each field whose mask bit is missing
// gets index -1 or an undetermined box.
void CTabFontCustomizeDlg::UpdateControls(bool fromDefaults) {
    const QSignalBlocker blocks[] = {QSignalBlocker(face_), QSignalBlocker(style_), QSignalBlocker(size_),
                                     QSignalBlocker(charset_)};
    if (!known(0x1, fromDefaults)) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
        // both are cleared and restored at once.
        shrink_->group()->setExclusive(false);
        shrink_->setChecked(false);
        wrap_->setChecked(false);
        shrink_->group()->setExclusive(true);
    } else
        ((info_.format & kFitMask) == kWrap ? wrap_ : shrink_)->setChecked(true);
    const bool faceKnown = known(0x2, fromDefaults);
    face_->setCurrentIndex(faceKnown ? face_->findText(faceOf(info_.logFont.lfFaceName, 32)) : -1);
    FillCharsetBox(faceKnown);
    charset_->setCurrentIndex(-1);
    if (known(0x800, fromDefaults))
        for (std::size_t i = 0; i < family_.scripts.size(); ++i)
            if (family_.scripts[i].second == info_.logFont.lfCharSet) {
                // Looks the row up by name instead of using i, because FillCharsetBox drops
                // repeated names and the box can have fewer rows than family_.scripts.
                charset_->setCurrentIndex(
                    charset_->findText(QString::fromStdU16String(family_.scripts[i].first)));
                break;
            }
    // Must come before the style is applied: it may replace info_.logFont as a whole and sets the
    // candidates the style search works on.
    ApplyCharsetSelection();
    style_->setCurrentIndex(known(0x8, fromDefaults) ? rowOf(style_, info_.format & kStyleMask) : -1);
    if (known(0x10, fromDefaults)) {
        const QString sizeText = QString::asprintf("%u", info_.fontSize);
        // A size that is not listed, such as 13, gives index -1. The text is therefore set
        // separately afterwards and shows the size in either case.
        size_->setCurrentIndex(size_->findText(sizeText));
        size_->edit()->setText(sizeText);
    }
    effect_->setCurrentIndex(known(0x20, fromDefaults) ? rowOf(effect_, info_.format & kEffectMask) : -1);
    underline_->setCurrentIndex(known(0x40, fromDefaults) ? rowOf(underline_, info_.format & kUnderlineMask)
                                                          : -1);
    strike_->setCurrentIndex(known(0x80, fromDefaults) ? rowOf(strike_, info_.format & kStrikeMask) : -1);
    horizontal_->setCurrentIndex(
        known(0x100, fromDefaults) ? rowOf(horizontal_, info_.format & kHorizontalMask) : -1);
    vertical_->setCurrentIndex(known(0x200, fromDefaults) ? rowOf(vertical_, info_.format & kVerticalMask)
                                                          : -1);
    ApplyStyleSelection();
    reverse_->setTristate(true);
    if (known(0x400, fromDefaults))
        reverse_->setCheckState((info_.format & kInverse) ? Qt::Checked : Qt::Unchecked);
    else
        reverse_->setCheckState(Qt::PartiallyChecked);
    preview_->update();
}

// Lists each script name once, in the order of family_.scripts. With filled false the box stays
// empty, which makes ApplyCharsetSelection clear the candidates too.
void CTabFontCustomizeDlg::FillCharsetBox(bool filled) {
    const QSignalBlocker block(charset_);
    charset_->clear();
    if (!filled)
        return;
    for (const auto& script : family_.scripts) {
        const QString name = QString::fromStdU16String(script.first);
        if (charset_->findText(name) < 0)
            charset_->addItem(name);
    }
}

void CTabFontCustomizeDlg::ApplyCharsetSelection() {
    const QString name = charset_->currentText();
    if (name.isEmpty()) {
        // Candidates of an earlier face must not survive, or a later style search would pick a
        // font from the wrong family.
        candidates_.clear();
        return;
    }
    for (const auto& script : family_.scripts)
        if (QString::fromStdU16String(script.first) == name) {
            // The first script with the selected name decides. Its character set is turned into a
            // slot that selects the candidate fonts of that script.
            candidates_ = family_.candidates[fontCharSetSlot(script.second)];
            LOGFONTW found{};
            // If there are no candidates or the search fails, the current LOGFONT stays as it is.
            if (!candidates_.empty() && Search_Default_LOGFONT(&found, candidates_) == 0)
                info_.logFont = found;
            return;
        }
}

// Finds the family member for the selected style and stores it with its full name. Returns 0 also
// when no style is selected, and otherwise the error of the search, in which case neither the font
// nor the style bits change.
int CTabFontCustomizeDlg::ApplyStyleSelection() {
    const int row = style_->currentIndex();
    if (row < 0)
        return 0;
    const bool bold = row == 2 || row == 3;
    const bool italic = row == 1 || row == 3;
    // Without a face or character set there is nothing to search, yet the style bits are still
    // recorded below, so the preview can follow the choice.
    if (!face_->currentText().isEmpty() && !charset_->currentText().isEmpty()) {
        LOGFONTW found{};
        WCHAR full[64] = {};
        const int result = Search_Use_LOGFONT_Base(bold, italic, candidates_, info_.logFont, &found, full);
        if (result != 0)
            return result;
        info_.logFont = found;
        copyFontName(info_.secondFace, 64, full);
    }
    info_.format = (info_.format & ~kStyleMask) | selectedBits(style_);
    return 0;
}

// Rebuilds all that depends on the face: script list, character set box, candidates and styled
// font. An error does not stop the sequence; it is reported once the controls match the new face.
void CTabFontCustomizeDlg::OnFontChanged() {
    logEvent(0);
    chosen_ |= 0x2;
    const std::u16string face = face_->currentText().toStdU16String();
    CDC screen(1, 1, CDC::Depth::Color);
    family_ = FontScriptList{};
    int error = 0;
    if (face.empty())
        error = 0x1000001;
    else if (FillFontComboList(&screen, face.c_str(), &family_) != 0 || family_.scripts.empty())
        error = 1;
    // Set before the searches so that the chosen name remains in the LOGFONT when they find
    // nothing.
    copyFontName(info_.logFont.lfFaceName, 32, face.c_str());
    FillCharsetBox(true);
    // The old character set may not exist in the new face, so the first one offered is taken.
    if (charset_->count() > 0)
        charset_->setCurrentIndex(0);
    ApplyCharsetSelection();
    ApplyStyleSelection();
    if (error)
        propertyui::showErrorCodeMessage(std::uint32_t(error), this, propertyui::kMbIconInformation);
    preview_->update();
}

void CTabFontCustomizeDlg::OnStyleChanged() {
    logEvent(1);
    chosen_ |= 0x8;
    ApplyStyleSelection();
    preview_->update();
}

void CTabFontCustomizeDlg::OnCharsetChanged() {
    logEvent(3);
    ApplyCharsetSelection();
    // The style is searched again because the candidates have changed. The size text is checked
    // only if that search succeeded.
    if (ApplyStyleSelection() == 0)
        CheckSizeText();
}

void CTabFontCustomizeDlg::OnSizeChanged() {
    logEvent(2);
    chosen_ |= 0x10;
    const QString chosen = size_->currentText();
    for (int s : kSizes)
        if (QString::asprintf("%d", s) == chosen)
            info_.fontSize = std::uint32_t(s);
    preview_->update();
}

// Runs while the user types. Empty text is left alone so that a number can be deleted and retyped.
// Values outside 1 to 144 are corrected at once: 200 becomes 144 and is selected, so the next key
// replaces it.
void CTabFontCustomizeDlg::CheckSizeText() {
    CMyEdit* edit = size_->edit();
    if (!edit || edit->text().isEmpty())
        return;
    const int typed = windowTextInt(edit->text());
    const int value = std::clamp(typed, 1, kMaxSize);
    if (value != typed) {
        edit->setText(QString::asprintf("%d", value));
        edit->selectAll();
    }
    const int listed = size_->findText(edit->text());
    // Only listed sizes take effect during typing. An intermediate or unlisted value, such as 13,
    // waits in the field until OnSizeKillFocus takes it over.
    if (listed >= 0) {
        info_.fontSize = std::uint32_t(value);
        chosen_ |= 0x10;
        const QSignalBlocker block(size_);
        size_->setCurrentIndex(listed);
        edit->setCursorPosition(4);
        preview_->update();
    }
}

// Makes the typed size final, listed or not. Empty text becomes 1, so info_.fontSize is within 1
// to 144 after this call.
void CTabFontCustomizeDlg::OnSizeKillFocus() {
    CMyEdit* edit = size_->edit();
    if (!edit)
        return;
    const int value = edit->text().isEmpty() ? 1 : std::clamp(windowTextInt(edit->text()), 1, kMaxSize);
    edit->setText(QString::asprintf("%u", unsigned(value)));
    info_.fontSize = std::uint32_t(value);
    chosen_ |= 0x10;
    preview_->update();
}

void CTabFontCustomizeDlg::OnReverseClicked() {
    logEvent(7);
    // The box has stepped on by itself (unchecked, undetermined, checked); unchecked becomes checked,
    // checked and undetermined become unchecked.
    reverse_->setCheckState(reverse_->checkState() == Qt::PartiallyChecked ? Qt::Checked : Qt::Unchecked);
    chosen_ |= 0x400;
}

bool CTabFontCustomizeDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && watched == size_->edit())
        OnSizeKillFocus();
    // The event is passed on in any case, so the edit field still handles its own loss of focus.
    return CTabPage::eventFilter(watched, event);
}

// The preview needs a definite face, style and size (bits 0x2, 0x8 and 0x10). Each may come from
// the mask, meaning it was known at the start, or from a choice on this page.
bool CTabFontCustomizeDlg::previewShown() const {
    if (!mask_)
        return true;
    const auto has = [this](std::uint32_t bit) { return (mask_->low & bit) || (chosen_ & bit); };
    return has(0x2) && has(0x8) && has(0x10);
}

void CTabFontCustomizeDlg::EnableTextFormatControls(bool enable) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{shrink_, wrap_, face_, style_, size_, effect_, underline_, strike_,
                                         horizontal_, vertical_, reverse_, charset_})
        w->setEnabled(enable);
}

int CTabFontCustomizeDlg::OnDefaultRequest() {
    // An object's dialog falls back to the user default, the default settings dialog to the factory's.
    CommonProperty* defaults = property_ ? target(false, true) : target(true);
    // Passing true shows all default values regardless of the mask. The edited record is not
    // touched until apply; if loading fails, the controls keep what they show.
    if (LoadFontInfo(defaults) == 0)
        UpdateControls(true);
    preview_->update();
    return 0;
}

// Builds the code from the controls, not from info_.format. A field without a selection adds no
// bits, and StoreFontSettings uses the mask to keep such fields from being written.
std::uint32_t CTabFontCustomizeDlg::CollectFormatCode() const {
    std::uint32_t code = 0;
    // With neither button checked the code says wrap, but StoreFontSettings then adds no mask bit
    // for it.
    if (objectKind == kText)
        code |= shrink_->isChecked() ? kShrinkToFit : kWrap;
    if (style_->currentIndex() >= 0) {
        // The style is derived from the font actually found. The candidate whose full name equals
        // its face name is taken as the regular member and its weight as the base, 400 if there is
        // none. With base 400, a found weight of 700 counts as bold; with base 700, the same
        // weight counts as regular.
        LONG regularWeight = 400;
        for (const ENUMLOGFONTEXW& e : candidates_)
            if (fontNameView(e.elfFullName, 64) == fontNameView(e.elfLogFont.lfFaceName, 32)) {
                regularWeight = e.elfLogFont.lfWeight;
                break;
            }
        const bool italic = info_.logFont.lfItalic != 0;
        if (regularWeight >= info_.logFont.lfWeight)
            code |= italic ? kItalic : kRegular;
        else
            code |= italic ? kBoldItalic : kBold;
        // A face without its own bold or italic member keeps the chosen style.
        const std::uint32_t chosen = selectedBits(style_);
        // Applies only where the derived style is regular. A derived bold or italic stands even if
        // the selection differs.
        if ((code & kStyleMask) != chosen &&
            (chosen == kBold || chosen == kBoldItalic || chosen == kItalic) &&
            (code & kStyleMask) == kRegular)
            code = (code & ~kStyleMask) | chosen;
    }
    if (objectKind == kText) {
        code |= selectedBits(effect_) | selectedBits(underline_) | selectedBits(strike_) |
                selectedBits(vertical_);
        if (reverse_->checkState() == Qt::Checked)
            code |= kInverse;
    }
    code |= selectedBits(horizontal_);
    return code;
}

int CTabFontCustomizeDlg::OnApplyRequest() {
    // Apply can come while the size field still has the focus, so the typed value is taken over
    // first; StoreFontSettings reads info_.fontSize. An empty field is left out, as its size is
    // still undecided.
    if (size_->edit() && !size_->edit()->text().isEmpty())
        OnSizeKillFocus();
    StoreFontSettings(CollectFormatCode());
    return 0;
}

// First widens the mask by the fields that now have a value, then writes what the mask allows.
// Bits are only added, never removed, and without a mask no field is held back.
void CTabFontCustomizeDlg::StoreFontSettings(std::uint32_t code) {
    CommonProperty* record = target(false);
    if (!record)
        return;
    const bool text = objectKind == kText;
    if (mask_) {
        std::uint32_t& m = mask_->low;
        if (text && (shrink_->isChecked() || wrap_->isChecked()))
            m |= 0x1;
        if (face_->currentIndex() >= 0)
            m |= objectKind == kDateTime ? 0x2 : 0x6;
        if (style_->currentIndex() >= 0)
            m |= objectKind == kDateTime ? 0x8 : 0xC;
        if (size_->edit() && !size_->edit()->text().isEmpty())
            m |= 0x10;
        if (text) {
            if (effect_->currentIndex() >= 0)
                m |= 0x20;
            if (underline_->currentIndex() >= 0)
                m |= 0x40;
            if (strike_->currentIndex() >= 0)
                m |= 0x80;
            if (vertical_->currentIndex() >= 0)
                m |= 0x200;
            if (reverse_->checkState() != Qt::PartiallyChecked)
                m |= 0x400;
        }
        if (horizontal_->currentIndex() >= 0)
            m |= 0x100;
        // A character set is meaningful only together with the face whose list it came from, so it
        // needs the face bit as well.
        if ((m & 0x2) && charset_->currentIndex() >= 0)
            m |= 0x800;
    }
    if (auto* t = dynamic_cast<TextProperty*>(record)) {
        // Texts take the whole code in one call, along with the mask. The other two kinds have the
        // code split into single fields below.
        info_.format = code;
        CWinTextLabelObject::ApplyTextFormat(t, mask_ ? &mask_->low : nullptr, info_);
        return;
    }
    TextFormat f;
    ParseTextFormatCode(code, &f);
    // Read after the widening above, so fields chosen on this page are included. No mask is
    // treated as all bits set.
    const std::uint32_t m = mask_ ? mask_->low : 0xFFFFFFFF;
    const auto store = [&](auto& p, bool fullFace) {
        if (m & 0x2)
            p.faceName.assign(std::u16string(fontNameView(info_.logFont.lfFaceName, 32)).c_str());
        if (fullFace && (m & 0x4))
            p.fullName.assign(std::u16string(fontNameView(info_.secondFace, 64)).c_str());
        if (m & 0x8)
            p.fontStyle = f.style;
        if (m & 0x10)
            p.pointSize = std::uint16_t(std::min<std::uint32_t>(info_.fontSize, 0xFFFF));
        if (m & 0x100)
            p.horizontalAlign = f.horizontalAlign;
        if (m & 0x800)
            p.charSet = info_.logFont.lfCharSet;
    };
    if (auto* b = dynamic_cast<BarcodeProperty*>(record))
        store(*b, true);
    else if (auto* dt = dynamic_cast<DateTimeProperty*>(record))
        store(*dt, false);
}
