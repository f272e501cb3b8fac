/*
 * Edits line type, line width and the keep-aspect setting of a drawing record. OnInitDialog turns
 * the record's codes, which count from 1, into list rows, which count from 0, and OnApplyRequest
 * turns them back. Between the two, lineType, lineWidth and sameAspect hold the page's state:
 * readControls copies the lists into them and writeControls shows them. With a mask, a field
 * without one definite value starts blank or undetermined, and its bit is added once it has one.
 */
#include "app/editing/property/CTabIllustDlg.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "app/editing/property/CIllustLineType.h"
#include "app/editing/property/PageControls.h"
#include "app/editing/property/PropertyText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

using namespace fieldmask;

namespace {

// The counts serve both as list lengths and as the upper limits of valid codes, so lists and range
// checks stay in step.
constexpr int kLineTypes = 4;
constexpr int kWidths = 10;

// Turns a stored code into a list row. With a count of 4, code 1 gives row 0 and code 4 gives row
// 3, while 0 and 5 give -1, which selects nothing.
int indexOf(std::int32_t code, int count) {
    return code >= 1 && code <= count ? code - 1 : -1;
}

// The widths in points, written as the list shows them.
QString widthText(int index) {
    static const double points[kWidths] = {0.25, 0.5, 0.75, 1, 1.5, 2, 2.5, 3, 3.5, 4};
    const double w = points[index];
    if (w == int(w))
        return QString::asprintf("%d", int(w));
    // Only 0.25 and 0.75 need two decimals. Whole widths have returned already, and the rest, such
    // as 1.5, fit in one. The index has to be within the table, as it is not checked.
    if (index == 0 || index == 2)
        return QString::asprintf("%.2f", w);
    return QString::asprintf("%.1f", w);
}

} // namespace

CTabIllustDlg::CTabIllustDlg(IllustProperty* property, CommonFieldMask* mask, QWidget* parent)
    : CTabPage(parent), property_(property), mask_(mask) {
    setObjectName(propertyui::idName(kTemplateId));
    types_ = new CIllustLineType(this);
    kbxlog::debug(u"Drawing Object Property:Setting:Construct");
    types_->setObjectName(propertyui::idName(43251));
    widths_ = new QComboBox(this);
    widths_->setObjectName(propertyui::idName(43253));
    aspect_ = new QCheckBox(propertyui::text(43254), this);
    aspect_->setObjectName(propertyui::idName(43254));
    auto* grid = new QGridLayout(this);
    const auto label = [this](int id) {
        auto* l = new QLabel(propertyui::text(id), this);
        l->setObjectName(propertyui::idName(id));
        return l;
    };
    grid->addWidget(label(43250), 0, 0);
    grid->addWidget(types_, 0, 1);
    grid->addWidget(label(43252), 1, 0);
    grid->addWidget(widths_, 1, 1);
    grid->addWidget(aspect_, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    connect(types_, qOverload<int>(&QComboBox::activated), this, [this] {
        kbxlog::info(u"Drawing Property:Format:Line Type:Click");
        readControls();
    });
    connect(widths_, qOverload<int>(&QComboBox::activated), this, [this] {
        kbxlog::info(u"Drawing Property:Format:Line Width:Click");
        readControls();
    });
    connect(aspect_, &QCheckBox::clicked, this, [this] { OnSameAspectClicked(); });
}

CTabIllustDlg::~CTabIllustDlg() {
    kbxlog::debug(u"Drawing Object Property:Setting:Destroy");
}

IllustProperty* CTabIllustDlg::target(bool factory, bool userDefault) const {
    return propertyui::pageRecord(property_, factory, userDefault, &ObjectDefaults::illust, u"Drawing");
}

// Leaves out the aspect box: sameAspect is advanced in OnSameAspectClicked and is the leading
// value, which the box merely displays.
void CTabIllustDlg::readControls() {
    lineType = types_->currentIndex();
    lineWidth = widths_->currentIndex();
}

void CTabIllustDlg::writeControls() {
    types_->setCurrentIndex(lineType);
    widths_->setCurrentIndex(lineWidth);
    propertyui::setBoxState(aspect_, sameAspect);
}

bool CTabIllustDlg::OnInitDialog() {
    kbxlog::debug(u"Drawing Object Property:Setting:Initialize");
    const IllustProperty* p = target(false, false);
    aspect_->setTristate(true);
    if (p) {
        // A field is taken from the record if there is no mask or its bit is set; otherwise the
        // row is -1. A null record skips this block and leaves the members as they were.
        lineType = !mask_ || (mask_->low & kLineType) ? indexOf(p->lineType, kLineTypes) : -1;
        lineWidth = !mask_ || (mask_->low & kLineWidth) ? indexOf(p->lineWidth, kWidths) : -1;
        if (!mask_) {
            sameAspect = p->keepAspect ? 1 : 0;
        } else {
            const bool off = mask_->low & kAspectOff, on = mask_->low & kAspectOn;
            // Both bits together mean mixed values, shown as undetermined (2). Only the on bit
            // gives 1; only the off bit, or neither, gives 0.
            sameAspect = off && on ? 2 : on ? 1 : 0;
        }
    }
    // The entries carry no text; their position alone matters, row 0 standing for code 1.
    for (int i = 0; i < kLineTypes; ++i)
        types_->addItem(QString());
    for (int i = 0; i < kWidths; ++i)
        widths_->addItem(widthText(i));
    if (mask_ && (mask_->low & kAllLines))
        aspect_->hide();
    // Has to follow the filling of the lists, because an empty box cannot take a selection.
    writeControls();
    return true;
}

// The box has already changed itself when this runs. The page steps its own state instead and
// writes it back over the box.
void CTabIllustDlg::OnSameAspectClicked() {
    kbxlog::info(u"Drawing Property:Format:Same Aspect:Click");
    sameAspect = propertyui::steppedState(sameAspect);
    writeControls();
}

int CTabIllustDlg::OnDefaultRequest() {
    kbxlog::debug(u"Drawing Object Property:Setting:Default Setting");
    // An edited record falls back to the user default; the page without a record falls back to the
    // factory default.
    const IllustProperty* d = target(property_ == nullptr, property_ != nullptr);
    if (!d)
        return 0;
    // A default code outside the valid range leaves the current selection alone instead of
    // blanking it.
    if (indexOf(d->lineType, kLineTypes) >= 0)
        lineType = indexOf(d->lineType, kLineTypes);
    if (indexOf(d->lineWidth, kWidths) >= 0)
        lineWidth = indexOf(d->lineWidth, kWidths);
    sameAspect = d->keepAspect ? 1 : 0;
    writeControls();
    return 0;
}

int CTabIllustDlg::OnApplyRequest() {
    kbxlog::debug(u"Drawing Object Property:Setting:Apply");
    // Takes the list rows as they stand now, so storing does not depend on an earlier activated
    // signal.
    readControls();
    IllustProperty* p = target(false, false);
    if (!p)
        return 0;
    // The bits are added before the fields are written, because the writes below test the same
    // mask. An undetermined aspect state adds no bit.
    if (mask_) {
        if (lineType >= 0)
            mask_->low |= kLineType;
        if (lineWidth >= 0)
            mask_->low |= kLineWidth;
        if (sameAspect != 2)
            mask_->low |= kKeepAspect;
    }
    const auto chosen = [this](std::uint32_t bit) { return !mask_ || (mask_->low & bit); };
    // The range check matters without a mask too: a blank list gives -1, and the record then keeps
    // its old code instead of receiving 0.
    if (chosen(kLineType) && lineType >= 0 && lineType < kLineTypes)
        p->lineType = lineType + 1;
    if (chosen(kLineWidth) && lineWidth >= 0 && lineWidth < kWidths)
        p->lineWidth = lineWidth + 1;
    if (chosen(kKeepAspect))
        p->keepAspect = sameAspect == 1 ? 1 : 0;
    return 0;
}
