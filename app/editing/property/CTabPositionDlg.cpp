/*
 * Edits an object's place and rotation as plain values, in units of 1/96 inch, without writing
 * them to the object. Positions count from the print area's corner; the margin offset is added for
 * the text in the two fields and taken off again in OnApply. Typing, alignment and rotation share
 * the flags in changes_, which decide whether OnApply takes a position from the text or keeps the
 * value a button computed. A setText that alters a field raises these flags, so OnInitDialog,
 * OnAlign, OnRotation and OnApply clear or restore them afterwards.
 */
#include "app/editing/property/CTabPositionDlg.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "app/editing/property/CMyEdit.h"
#include "app/editing/property/PropertyText.h"
#include "app/lang/LanguageLibrary.h"
#include "app/render/CKbxLabelDrawer.h"
#include "app/render/CWinLabelObject.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

constexpr int kPositionGroup = 44000;
constexpr int kHorizontalLabel = 44001, kHorizontalEdit = 44002, kHorizontalUnit = 44003;
constexpr int kVerticalLabel = 44004, kVerticalEdit = 44005, kVerticalUnit = 44006;
// OnAlign uses id - kTop as an index into kAlignLogs, so these six ids must stay consecutive and
// in the order of that table.
constexpr int kTop = 44007, kBottom = 44008, kMiddle = 44009, kLeft = 44010, kRight = 44011, kCentre = 44012;
constexpr int kRotationGroup = 44013;
constexpr int kRotationButtons[] = {44014, 44015, 44016, 44017};

// The buttons' pictures by image id of the resource library.
constexpr struct {
    int image, control;
} kButtonImages[] = {{590, 44007}, {591, 44009}, {592, 44008}, {593, 44010}, {594, 44012},
                     {595, 44011}, {596, 44014}, {597, 44015}, {598, 44016}, {599, 44017}};

// A picture that does not load leaves the button without one.
void setButtonImage(QPushButton* button, int control) {
    for (const auto& row : kButtonImages) {
        if (row.control != control)
            continue;
        QPixmap pixmap;
        if (pixmap.loadFromData(resourceImage(std::uint32_t(row.image)), "PNG")) {
            button->setIcon(QIcon(pixmap));
            button->setIconSize(pixmap.size());
        }
        return;
    }
}
constexpr int kMillimetres = 10056, kInches = 10057;

// Accepted means FilterPositionText let a text through; changed means the text altered in any way,
// by typing or by setText. OnApply needs both kinds to choose between text and computed value.
constexpr std::uint32_t kHorizontalAccepted = 0x1, kVerticalAccepted = 0x2, kHorizontalChanged = 0x4,
                        kVerticalChanged = 0x8;

const char16_t* const kAlignLogs[] = {
    u"Common Property:Alignment:Position:Top Align:Click",    // 44007
    u"Common Property:Alignment:Position:Bottom Align:Click", // 44008
    u"Common Property:Alignment:Position:Middle Align:Click", // 44009
    u"Common Property:Alignment:Position:Align Left:Click",   // 44010
    u"Common Property:Alignment:Position:Align Right:Click",  // 44011
    u"Common Property:Alignment:Position:Center:Click",       // 44012
};
const char16_t* const kRotationLogs[] = {
    u"Common Property:Alignment:Rotate:0\u00B0:Click", u"Common Property:Alignment:Rotate:90\u00B0:Click",
    u"Common Property:Alignment:Rotate:180\u00B0:Click", u"Common Property:Alignment:Rotate:270\u00B0:Click"};

// Indices 1 and 3 are 90 and 270 degrees, where the box has its width and height exchanged.
bool sideways(int index) {
    return index == 1 || index == 3;
}

// Takes comma and point alike and ignores what follows the number, so "12,5 mm" gives 12.5. Text
// without a leading number, such as an empty field, gives 0.
double fieldNumber(const QString& text) {
    QString t = text.trimmed();
    t.replace(u',', u'.');
    // The leading number of the text, as the platform's parse reads it.
    qsizetype end = 0;
    while (end < t.size() && (t[end].isDigit() || t[end] == u'.' || (end == 0 && t[end] == u'-')))
        ++end;
    return t.left(end).toDouble();
}

} // namespace

CTabPositionDlg::CTabPositionDlg(LabelObject* object, CommonFieldMask* mask, std::int32_t severalObjects,
                                 const std::vector<LabelObject*>*)
    : object_(object), mask_(mask), several_(severalObjects) {
    kbxlog::debug(u"Object Property:Alignment:Construct");
    setObjectName(propertyui::idName(kTemplateId));
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(propertyui::idName(id));
        return w;
    };
    positionGroup_ = new QGroupBox(propertyui::text(kPositionGroup), this);
    named(positionGroup_, kPositionGroup);
    horizontal_ = new CMyEdit(positionGroup_);
    vertical_ = new CMyEdit(positionGroup_);
    named(horizontal_, kHorizontalEdit);
    named(vertical_, kVerticalEdit);
    horizontalUnit_ = new QLabel(positionGroup_);
    verticalUnit_ = new QLabel(positionGroup_);
    named(horizontalUnit_, kHorizontalUnit);
    named(verticalUnit_, kVerticalUnit);
    auto* grid = new QGridLayout(positionGroup_);
    grid->addWidget(named(new QLabel(propertyui::text(kHorizontalLabel), positionGroup_), kHorizontalLabel),
                    0, 0);
    grid->addWidget(horizontal_, 0, 1);
    grid->addWidget(horizontalUnit_, 0, 2);
    grid->addWidget(named(new QLabel(propertyui::text(kVerticalLabel), positionGroup_), kVerticalLabel), 1,
                    0);
    grid->addWidget(vertical_, 1, 1);
    grid->addWidget(verticalUnit_, 1, 2);
    // Left to right: top, middle, bottom; left, centre, right.
    const int alignOrder[] = {kTop, kMiddle, kBottom, kLeft, kCentre, kRight};
    auto* buttons = new QHBoxLayout;
    for (std::size_t i = 0; i < std::size(alignOrder); ++i) {
        auto* b = new QPushButton(positionGroup_);
        named(b, alignOrder[i]);
        setButtonImage(b, alignOrder[i]);
        alignButtons_[i] = b;
        buttons->addWidget(b);
        // The handler captures a copy of the id because alignOrder is gone once the constructor
        // returns.
        const int id = alignOrder[i];
        connect(b, &QPushButton::clicked, this, [this, id] { OnAlign(id); });
    }
    grid->addLayout(buttons, 2, 0, 1, 3);

    auto* rotationGroup = new QGroupBox(propertyui::text(kRotationGroup), this);
    named(rotationGroup, kRotationGroup);
    auto* rotationRow = new QHBoxLayout(rotationGroup);
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(rotationGroup);
        named(b, kRotationButtons[i]);
        setButtonImage(b, kRotationButtons[i]);
        b->setCheckable(true);
        rotationButtons_[std::size_t(i)] = b;
        rotationRow->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, i] { OnRotation(i); });
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(positionGroup_);
    layout->addWidget(rotationGroup);
    layout->addStretch(1);

    // This runs for setText as well as for typing. FilterPositionText may itself call setText and
    // so enter this handler a second time before the outer call goes on.
    connect(horizontal_, &QLineEdit::textChanged, this, [this] {
        FilterPositionText(true);
        changes_ |= kHorizontalChanged;
    });
    connect(vertical_, &QLineEdit::textChanged, this, [this] {
        FilterPositionText(false);
        changes_ |= kVerticalChanged;
    });
    horizontal_->installEventFilter(this);
    vertical_->installEventFilter(this);
}

CTabPositionDlg::~CTabPositionDlg() {
    kbxlog::debug(u"Object Property:Alignment:Destroy");
}

// Without a current label the result is an empty rectangle, which leaves the offsets and the area
// of the page at 0.
RECT CTabPositionDlg::GetPrintAreaRect(int originAtZero) {
    LabelManager* labels = LabelManager::GetInstance();
    Label* label = labels ? labels->getCurrentLabel() : nullptr;
    if (!label)
        return RECT{};
    CKbxLabelDrawer drawer;
    drawer.UpdateCanvas(nullptr, label, 96, 1.0f, originAtZero ? TRUE : FALSE);
    return drawer.printArea();
}

QString CTabPositionDlg::shown(float value, float offset) const {
    const double inches = (double(offset) + double(value)) / 96.0;
    return unit == 1 ? QString::asprintf("%.1f", inches * 25.4) : QString::asprintf("%.2f", inches);
}

// Converts back to 1/96 inch but leaves the offset in: "1.50" inches gives 144, and the caller
// subtracts the 48 to get 96.
float CTabPositionDlg::fromShown(const QString& text) const {
    const double v = fieldNumber(text);
    return float(unit == 1 ? v * 96.0 / 25.4 : v * 96.0);
}

bool CTabPositionDlg::OnInitDialog() {
    kbxlog::debug(u"Object Property:Alignment:Initialize");
    if (CWinLabelObject* drawing = CWinLabelObject::from(object_)) {
        FloatPair p, z;
        drawing->GetPosition(p, 1.0f);
        drawing->GetSize(z, 1.0f);
        positionX = p.x;
        positionY = p.y;
        width_ = z.x;
        height_ = z.y;
        rotation = drawing->GetRotation();
    }
    // Two rectangles are needed: the one at the margins gives the offsets for display, while the
    // one from 0,0 has its right and bottom equal to the area's width and height, as OnAlign and
    // ClampPosition expect.
    const RECT onLabel = GetPrintAreaRect(0);
    offsetX_ = float(onLabel.left);
    offsetY_ = float(onLabel.top);
    printArea_ = GetPrintAreaRect(1);
    // An angle other than 90, 180 or 270 selects the first button, and OnApply then reports 0.
    rotationIndex = rotation == 90 ? 1 : rotation == 180 ? 2 : rotation == 270 ? 3 : 0;
    for (CMyEdit* edit : {horizontal_, vertical_}) {
        edit->numberMode = 1;
        edit->decimalsAllowed = 1;
        edit->minusAllowed = 0;
    }
    const AppSettingManager* settings = AppSettingManager::existingInstance();
    unit = settings ? settings->effectiveDisplayUnit() : 1;
    // Several objects have no single position to show, so the fields stay empty and their group is
    // disabled below.
    if (!several_) {
        horizontal_->setText(shown(positionX, offsetX_));
        vertical_->setText(shown(positionY, offsetY_));
    }
    const QString unitText = propertyui::text(unit == 1 ? kMillimetres : kInches);
    horizontalUnit_->setText(unitText);
    verticalUnit_->setText(unitText);
    if (several_)
        positionGroup_->setEnabled(false);
    // A clear rotation bit means the objects have no common angle: no button is down, and index -1
    // lets OnApply tell whether the user picked one.
    if (!mask_ || (mask_->high & CommonFieldMask::kRotation))
        SetRotationButtons(rotationIndex);
    else {
        rotationIndex = -1;
        SetRotationButtons(-1);
    }
    // Filling the fields above raised the changed flags; they are dropped so that only later edits
    // count. The accepted flags stay, since the texts shown are valid.
    changes_ &= ~(kHorizontalChanged | kVerticalChanged);
    return true;
}

// The four toggles are not an exclusive group, so this keeps a single one down. It also presses a
// button again that the user's click has just released. Index -1 releases them all.
void CTabPositionDlg::SetRotationButtons(int index) {
    for (int i = 0; i < 4; ++i)
        rotationButtons_[std::size_t(i)]->setChecked(i == index);
}

// Works in print area coordinates, without the offset. With an area 400 high and an object 100
// high, middle gives 200 - 50 = 150 and bottom gives 400 - 100 = 300.
void CTabPositionDlg::OnAlign(int id) {
    kbxlog::info(kAlignLogs[id - kTop]);
    const float areaWidth = float(printArea_.right - printArea_.left);
    const float areaHeight = float(printArea_.bottom - printArea_.top);
    const bool vertical = id == kTop || id == kMiddle || id == kBottom;
    switch (id) {
    case kTop:
        positionY = 0;
        break;
    case kMiddle:
        positionY = areaHeight * 0.5f - height_ * 0.5f;
        break;
    case kBottom:
        positionY = float(printArea_.bottom) - height_;
        break;
    case kLeft:
        positionX = 0;
        break;
    case kCentre:
        positionX = areaWidth * 0.5f - width_ * 0.5f;
        break;
    case kRight:
        positionX = float(printArea_.right) - width_;
        break;
    default:
        return;
    }
    // The flags must be cleared after setText, which raises them. With its accepted flag gone, the
    // axis keeps the exact value computed here in OnApply instead of being read back from the
    // rounded text.
    if (vertical) {
        vertical_->setText(shown(positionY, offsetY_));
        changes_ &= ~(kVerticalAccepted | kVerticalChanged);
    } else {
        horizontal_->setText(shown(positionX, offsetX_));
        changes_ &= ~(kHorizontalAccepted | kHorizontalChanged);
    }
}

void CTabPositionDlg::OnRotation(int index) {
    kbxlog::info(kRotationLogs[index]);
    const int old = rotationIndex;
    SetRotationButtons(index);
    rotationIndex = index;
    // The box keeps its shape between 0 and 180 or between 90 and 270 degrees, and without a known
    // old angle or a single object there is no box to turn.
    if (old < 0 || several_ || sideways(old) == sideways(index))
        return;
    // The box turns about its centre.
    positionX += width_ / 2 - height_ / 2;
    // Example: a 200 x 100 box at 50,60 has its centre at 150,110. x becomes 50 + 100 - 50 = 100
    // and y becomes 60 + 50 - 100 = 10, and the 100 x 200 box still has its centre at 150,110. The
    // swap has to follow both sums, which use the old sizes.
    positionY += height_ / 2 - width_ / 2;
    std::swap(width_, height_);
    horizontal_->setText(shown(positionX, offsetX_));
    vertical_->setText(shown(positionY, offsetY_));
    // Both positions are now computed values, so no flag may send OnApply to the rounded texts.
    changes_ = 0;
}

// Checks each new text and puts the last accepted one back if it fails. An empty field passes
// without becoming the last accepted text, so the user can clear it and start again.
void CTabPositionDlg::FilterPositionText(bool horizontal) {
    CMyEdit* edit = horizontal ? horizontal_ : vertical_;
    QString& last = horizontal ? lastHorizontal_ : lastVertical_;
    const QString t = edit->text();
    if (t.isEmpty())
        return;
    const char16_t localeSeparator = edit->decimalComma ? u',' : u'.';
    int separators = 0;
    qsizetype separatorAt = -1;
    bool otherChar = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c == u'.' || c == u',') {
            ++separators;
            separatorAt = i;
        }
        if (!(c == u'-' || (c >= u'0' && c <= u'9') || c == localeSeparator))
            otherChar = true;
    }
    // The unit number doubles as the count of decimals: 1 for millimetres, 2 for inches. In
    // millimetres "12.34" has two digits after the separator, so "12.3" comes back and the caret
    // moves from 5 to 4.
    const bool decimalsOk = separators <= 1 && (separatorAt < 0 || t.size() - separatorAt - 1 <= unit);
    if (!decimalsOk) {
        const int caret = edit->cursorPosition();
        edit->setText(last);
        edit->setCursorPosition(std::max(0, caret - 1));
        return;
    }
    if (otherChar) {
        edit->setText(last);
        edit->selectAll();
        return;
    }
    last = t;
    changes_ |= horizontal ? kHorizontalAccepted : kVerticalAccepted;
}

// Keeps the object inside the print area, working on displayed values that include the offset. The
// allowed range runs from o to a + o - s: with an offset of 0.5, an area of 4 and a size of 1
// inch, an entry of 5 becomes "3.50". An object larger than the area is put at its near edge. A
// field not changed since the flags were last cleared is left alone.
void CTabPositionDlg::ClampPosition(bool horizontal) {
    if (!(changes_ & (horizontal ? kHorizontalChanged : kVerticalChanged)) || several_)
        return;
    CMyEdit* edit = horizontal ? horizontal_ : vertical_;
    const auto inUnit = [this](float labelUnits) {
        const double inches = double(labelUnits) / 96.0;
        return unit == 1 ? inches * 25.4 : inches;
    };
    const auto show = [this](double v) {
        return unit == 1 ? QString::asprintf("%.1f", v) : QString::asprintf("%.2f", v);
    };
    const double v = fieldNumber(edit->text());
    const double o = inUnit(horizontal ? offsetX_ : offsetY_);
    const double a = inUnit(float(horizontal ? printArea_.right : printArea_.bottom));
    const double s = inUnit(horizontal ? width_ : height_);
    if (v < o || a < s)
        edit->setText(show(o));
    else if (s + v > a + o)
        edit->setText(show(a + o - s));
}

int CTabPositionDlg::OnApply() {
    kbxlog::debug(u"Object Property:Alignment:Property Setting:Apply");
    const bool bothAccepted = (changes_ & kHorizontalAccepted) && (changes_ & kVerticalAccepted);
    // OK can arrive while a field still has the focus, before the clamp on focus-out has run, so
    // changed fields are clamped here too.
    if (bothAccepted) {
        // Clamping rewrites the fields, which marks them changed again; the flags before decide.
        const std::uint32_t before = changes_;
        if (before & kHorizontalChanged)
            ClampPosition(true);
        if (before & kVerticalChanged)
            ClampPosition(false);
        changes_ = before;
    }
    // Read only after the clamping, which may have replaced the texts.
    const float x = fromShown(horizontal_->text());
    const float y = fromShown(vertical_->text());
    // A button clears accepted flags, so here at least one axis may hold a computed position that
    // must survive. Only the axis whose text was accepted is read from its field.
    if (!bothAccepted) {
        if (changes_ & kHorizontalAccepted)
            positionX = x - offsetX_;
        else if (changes_ & kVerticalAccepted)
            positionY = y - offsetY_;
    } else {
        if (changes_ & kHorizontalChanged)
            positionX = x - offsetX_;
        if (changes_ & kVerticalChanged)
            positionY = y - offsetY_;
    }
    // The objects differ in angle and no button was picked: the mask bit stays clear and rotation
    // keeps its value. Otherwise the bit is set and the index becomes degrees, for example 3 gives
    // 270.
    if (mask_ && !(mask_->high & CommonFieldMask::kRotation) && rotationIndex == -1)
        return 0;
    if (mask_ && !(mask_->high & CommonFieldMask::kRotation))
        mask_->high |= CommonFieldMask::kRotation;
    rotation = std::max(0, rotationIndex) * 90;
    return 0;
}

// Leaving a field clamps its value. The event is then passed on to the base handler rather than
// consumed, so the edit still does its own focus-out work.
bool CTabPositionDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == horizontal_)
            ClampPosition(true);
        else if (watched == vertical_)
            ClampPosition(false);
    }
    return CTabPage::eventFilter(watched, event);
}
