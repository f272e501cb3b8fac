/*
 * Turns a label's size, margins and orientation into a pixel canvas and print area, then paints
 * background and objects. UpdateCanvas has to come first: it loads the type pictures and sets the
 * geometry that the drawing calls and margin queries read. The drawing calls use the off-screen
 * canvas when they get no target, and do nothing when there is none. The global
 * OutputRenderingFlag reduces them to white paper without pictures, outline or caption.
 * RenderThumbnail runs the whole sequence on a drawer of its own and scales the result into a box.
 */
#include "app/render/CKbxLabelDrawer.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/KbxAppSettingManager.h"
#include "app/render/CWinLabelObject.h"
#include "app/render/MyFont.h"
#include "applog/Kbx6log.h"
#include "platform/paths/KnownFolders.h"

#include <QPainter>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace {

constexpr int kPortrait = 1102, kFolded = 1202;
constexpr COLORREF kWhite = 0xFFFFFF;

// The label type's picture files, named as the model names every file (Windows paths); a null image when
// there is none or it cannot be read.
QImage loadPicture(const char16_t* windowsPath) {
    if (!windowsPath || !*windowsPath)
        return {};
    const std::filesystem::path native = platform::toNativePath(windowsPath);
    return native.empty() ? QImage() : QImage(QString::fromStdString(native.string()));
}

// Swaps width and height: a 200 x 80 picture comes back as 80 x 200. The positive angle turns
// clockwise because image rows count downwards.
QImage turnedClockwise(const QImage& image) {
    return image.transformed(QTransform().rotate(90));
}

// Every visible pixel black with alpha 40; transparent pixels stay transparent.
QImage shadowOf(const QImage& image) {
    // The cast of the scan lines below needs one 32-bit value per pixel. A picture without alpha
    // becomes fully opaque, so its shadow is a solid rectangle.
    QImage shadow = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < shadow.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < shadow.width(); ++x)
            if (qAlpha(row[x]) != 0)
                row[x] = 0x28000000;
    }
    return shadow;
}

// A whole number of label units (1/300 inch) in device pixels, in float as the print path expects.
float toPixels(int units, int resolution, float scale) {
    // 150 units at 600 dots per inch give 300 pixels at scale 1 and 150 at scale 0.5. The fraction
    // is kept; the caller rounds or cuts it.
    return float(units) * float(resolution) / 300.0f * scale;
}

} // namespace

// Shared by all drawers. UpdateCanvas copies it to outline_, which the drawing reads, so a change
// shows after the next UpdateCanvas.
int CKbxLabelDrawer::showOutline = 0;

CKbxLabelDrawer::CKbxLabelDrawer() = default;

CKbxLabelDrawer::~CKbxLabelDrawer() {
    ReleaseCanvas();
}

void CKbxLabelDrawer::ReleaseCanvas() {
    canvasDC_.reset();
    typeImage_ = QImage();
    shadowImage_ = QImage();
    labelType_.reset();
}

// Looks up the type of label_, which must already be the new label. The old pictures go first, so
// a label of unknown type ends up with no picture, shadow or caption.
void CKbxLabelDrawer::loadTypeImages() {
    typeImage_ = QImage();
    shadowImage_ = QImage();
    KbxOutputLog_APP_DBG(u"Get Label Type Array:Call", OutputLogSwitch, 0);
    std::shared_ptr<KBXLabelType> found;
    if (AppSettingManager* settings = AppSettingManager::GetInstance())
        for (const auto& type : settings->labelTypeList)
            if (type && type->labelTypeId == label_->labelTypeId) {
                found = type;
                break;
            }
    labelType_ = std::move(found);
    if (!labelType_)
        return;
    // A file that cannot be read leaves null images, which draw nothing.
    typeImage_ = loadPicture(labelType_->picturePath.get());
    if (!typeImage_.isNull())
        shadowImage_ = shadowOf(typeImage_);
    // Landscape uses the pictures as they are. The shadow is turned along with the picture so that
    // their shapes still match.
    if (label_->labelProperty.orientation == kPortrait) {
        typeImage_ = turnedClockwise(typeImage_);
        shadowImage_ = turnedClockwise(shadowImage_);
    }
}

BOOL CKbxLabelDrawer::UpdateCanvas(CDC* referenceDC, Label* label, int resolution, float scale,
                                   BOOL monochrome) {
    if (!label)
        return FALSE;
    const LabelProperty& property = label->labelProperty;
    // Without a canvas there is nothing to reuse, so calls that want the geometry alone, and calls
    // after a failed allocation, run through again.
    if (canvasDC_ && resolution == resolution_ && scale == scale_ && property.orientation == orientation_ &&
        property.labelForm == labelForm_ && showOutline == outline_ && label == label_ &&
        int(label->labelTypeId) == labelTypeId_)
        return FALSE;
    // Must be worked out before the members take their new values. A mere change of zoom leaves it
    // false and spares reading the picture files again.
    const bool typeChanged =
        label != label_ || int(label->labelTypeId) != labelTypeId_ || property.orientation != orientation_;
    label_ = label;
    if (typeChanged)
        loadTypeImages();
    canvasDC_.reset();
    orientation_ = property.orientation;
    labelForm_ = property.labelForm;
    labelTypeId_ = int(property.labelTypeId);
    outline_ = showOutline;
    resolution_ = resolution;
    scale_ = scale;

    const bool portrait = orientation_ == kPortrait;
    const int canvasW = int(portrait ? label->width : label->length);
    const int canvasH = int(portrait ? label->length : label->width);
    const float left = portrait ? label->m3 : label->m2, right = portrait ? label->m4 : label->m1;
    float top = portrait ? label->m2 : label->m3, bottom = portrait ? label->m1 : label->m4;
    // Equal margins put the start of the lower half exactly on the fold. With a height of 600 and
    // margins of 20 and 40, both become 40, 520 units remain, and the area starts at 40 + 260 =
    // 300.
    if (labelForm_ == kFolded)
        top = bottom = std::max(top, bottom);
    const int printableW = canvasW - int(left + right);
    int printableH = canvasH - int(top + bottom);
    int areaTop = int(top);
    if (labelForm_ == kFolded) {
        // A folded label prints only onto its lower half.
        areaTop = int(top) + printableH / 2;
        printableH /= 2;
    }
    // The corner is rounded to the nearest pixel but the sizes are cut down, so the area's width
    // and height do not depend on where it starts.
    printArea_.left = LONG(toPixels(int(left), resolution, scale) + 0.5f);
    printArea_.top = LONG(toPixels(areaTop, resolution, scale) + 0.5f);
    printArea_.right = printArea_.left + LONG(toPixels(printableW, resolution, scale));
    printArea_.bottom = printArea_.top + LONG(toPixels(printableH, resolution, scale));
    canvasWidth_ = int(toPixels(canvasW, resolution, scale));
    canvasHeight_ = int(toPixels(canvasH, resolution, scale));
    printMargins_ = RECT{};
    // The margins must be read while canvas and print area still describe the whole label. A
    // canvas 696 wide with an area from 40 to 656 leaves 40 on either side; then the canvas
    // shrinks to 616 and the area starts at 0.
    if (monochrome) {
        printMargins_ =
            RECT{printArea_.left, printArea_.top, std::max(0, canvasWidth_ - int(printArea_.right)),
                 std::max(0, canvasHeight_ - int(printArea_.bottom))};
        canvasWidth_ = printArea_.right - printArea_.left;
        canvasHeight_ = printArea_.bottom - printArea_.top;
        printArea_ = RECT{0, 0, canvasWidth_, canvasHeight_};
    }
    if (!referenceDC)
        return TRUE;
    // An image of zero size cannot be allocated, hence at least one pixel each way. The reference
    // lends its depth and nothing else.
    auto canvas = std::make_unique<CDC>(std::max(canvasWidth_, 1), std::max(canvasHeight_, 1),
                                        monochrome ? CDC::Depth::Mono : referenceDC->depth());
    if (!canvas->isValid())
        return FALSE;
    canvasDC_ = std::move(canvas);
    return TRUE;
}

void CKbxLabelDrawer::DrawBackground(CDC* dc, const POINT* origin) {
    CDC* target = dc ? dc : canvasDC_.get();
    if (!target)
        return;
    const int x = origin ? origin->x : 0, y = origin ? origin->y : 0;
    if (OutputRenderingFlag) {
        target->FillSolidRect(RECT{x, y, x + canvasWidth_, y + canvasHeight_}, kWhite);
        return;
    }
    if (!typeImage_.isNull() && dc) {
        // The shadow's offset follows the zoom: 3 pixels at scale 1, 7 at 2.5, and at least 1. It
        // is drawn first so that the picture covers all but its lower right rim.
        const int d = std::max(1, int(scale_ * 3.0f));
        target->DrawImage(QRectF(x + d, y + d, canvasWidth_, canvasHeight_), shadowImage_);
        target->DrawImage(QRectF(x, y, canvasWidth_, canvasHeight_), typeImage_);
    }
    // Rectangle leaves out its right and bottom edges, so + 1 puts those lines just beyond the
    // area: for an area from 4 to 10 they run through 3 and 10.
    if (outline_) {
        // Every other pixel in dark grey, one pixel outside the print area.
        const GdiPen oldPen = target->SelectPen(GdiPen{gdi::PS_DOT, 1, 0x606060});
        const GdiBrush oldBrush = target->SelectBrush(GdiBrush{gdi::BS_HOLLOW, 0});
        target->Rectangle(x + printArea_.left - 1, y + printArea_.top - 1, x + printArea_.right + 1,
                          y + printArea_.bottom + 1);
        target->SelectPen(oldPen);
        target->SelectBrush(oldBrush);
    }
    if (labelType_ && dc) {
        // The interface's general font, half as large again and bold.
        LOGFONTW logFont{};
        if (GetMessageLOGFONT(&logFont) != 0) {
            logFont = LOGFONTW{};
            logFont.lfHeight = -11;
            const std::u16string face = u"DejaVu Sans";
            std::copy(face.begin(), face.end(), logFont.lfFaceName);
        }
        // The height is cut towards zero, so the fallback of -11 becomes -16.
        logFont.lfHeight = LONG(double(logFont.lfHeight) * 1.5);
        logFont.lfWeight = gdi::FW_BOLD;
        const AppSettingManager* settings = AppSettingManager::GetInstance();
        const bool mm = settings && settings->effectiveDisplayUnit() == 1;
        const char16_t* text = mm ? labelType_->sizeTextMm.get() : labelType_->sizeTextInch.get();
        const std::u16string caption = text ? text : u"";
        const HFONT oldFont = target->SelectFont(CreateFontIndirectW(logFont));
        const int oldMode = target->SetBkMode(gdi::TRANSPARENT);
        // The width depends on the font, so it is measured after the font is selected.
        SIZE extent{};
        target->GetTextExtentPoint32(caption, &extent);
        target->TextOut(float(x + (canvasWidth_ - extent.cx) / 2), float(y + canvasHeight_ + 8), caption);
        target->SetBkMode(oldMode);
        target->SelectFont(oldFont);
    }
}

// Across the head at least one of the two margins comes out as zero. Left 10, top 4, right 12,
// bottom 7 give 0, 4, 2, 7 unturned and 10, 0, 12, 3 turned.
RECT CKbxLabelDrawer::placedMargins(bool turn, bool folded) const {
    if (folded)
        return RECT{};
    const RECT& m = printMargins_;
    if (turn)
        return RECT{m.left, std::max<LONG>(0, m.top - m.bottom), m.right,
                    std::max<LONG>(0, m.bottom - m.top)};
    return RECT{std::max<LONG>(0, m.left - m.right), m.top, std::max<LONG>(0, m.right - m.left), m.bottom};
}

void CKbxLabelDrawer::ReduceCanvas(double factor) {
    CDC* dc = canvasDC_.get();
    // Written as !(factor > 0) so that NaN is turned away too.
    if (!dc || !dc->isValid() || dc->depth() != CDC::Depth::Mono || !(factor > 0) ||
        std::abs(factor - 1.0) < 1e-6)
        return;
    const QImage drawn = dc->image().copy();
    const int width = std::max(1, int(std::lround(drawn.width() * factor)));
    const int height = std::max(1, int(std::lround(drawn.height() * factor)));
    // A factor above 1 makes the image larger than the canvas, and what passes the right or bottom
    // edge is cut off.
    QImage smaller = drawn.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_Grayscale8)
                         .copy(0, 0, std::min(width, drawn.width()), std::min(height, drawn.height()));
    for (int y = 0; y < smaller.height(); ++y) {
        uchar* row = smaller.scanLine(y);
        for (int x = 0; x < smaller.width(); ++x)
            row[x] = row[x] < 128 ? 0 : 255;
    }
    QPainter& painter = dc->painter();
    // Earlier drawing may have left a transform or a clip. Both are lifted so that the pixels land
    // one to one from the top-left corner, and restore brings them back.
    painter.save();
    painter.resetTransform();
    painter.setClipping(false);
    painter.fillRect(drawn.rect(), Qt::white);
    painter.drawImage(QPoint(0, 0), smaller);
    painter.restore();
}

int CKbxLabelDrawer::DotsAcrossHead(bool turn) const {
    const RECT& m = printMargins_;
    return turn ? canvasHeight_ + int(m.top + m.bottom) : canvasWidth_ + int(m.left + m.right);
}

void CKbxLabelDrawer::DrawLabelObjects(const ObjectList* objects, CDC* dc, const POINT* origin) {
    CDC* target = dc ? dc : canvasDC_.get();
    if (!target)
        return;
    const int x = origin ? origin->x : 0, y = origin ? origin->y : 0;
    const float s = objectScale();
    const POINT savedOrigin = target->GetViewportOrg();
    // In coordinates of the target, so clip and white fill come before the viewport origin moves.
    // From then on (0, 0) is the print area's corner, where object coordinates start.
    const RECT area{x + printArea_.left, y + printArea_.top, x + printArea_.right, y + printArea_.bottom};
    target->SelectClipRect(&area);
    if (OutputRenderingFlag)
        target->FillSolidRect(area, kWhite);
    target->SetViewportOrg(area.left, area.top);
    if (objects) {
        for (const auto& object : *objects) {
            CWinLabelObject* drawable = CWinLabelObject::from(object.get());
            if (!drawable)
                continue;
            drawable->Draw(target, s);
            // The frame lies one pixel outside the object and may cross the print area's edge, so
            // the clip is lifted for it and set again for the next object.
            if (outline_ && dc && !OutputRenderingFlag && drawable->IsLine() == 0) {
                FloatPair p, z;
                drawable->GetPosition(p, s);
                drawable->GetSize(z, s);
                target->SelectClipRect(nullptr);
                const GdiPen oldPen = target->SelectPen(GdiPen{gdi::PS_SOLID, 1, 0xC0C0C0});
                const GdiBrush oldBrush = target->SelectBrush(GdiBrush{gdi::BS_HOLLOW, 0});
                target->Rectangle(int(p.x) - 1, int(p.y) - 1, int(p.x + z.x) + 1, int(p.y + z.y) + 1);
                target->SelectPen(oldPen);
                target->SelectBrush(oldBrush);
                target->SelectClipRect(&area);
            }
        }
    }
    // The selection frames may reach past the print area, so they are drawn without a clip. The
    // target is left without one.
    target->SelectClipRect(nullptr);
    if (objects)
        for (const auto& object : *objects)
            if (CWinLabelObject* drawable = CWinLabelObject::from(object.get()))
                drawable->DrawSelectionFrame(target, s);
    target->SetViewportOrg(savedOrigin.x, savedOrigin.y);
}

std::unique_ptr<QImage> CKbxLabelDrawer::RenderThumbnail(Label* label, RECT box, const ObjectList* objects) {
    const int boxW = box.right - box.left, boxH = box.bottom - box.top;
    if (!label || boxW <= 0 || boxH <= 0)
        return nullptr;
    auto image = std::make_unique<QImage>(boxW, boxH, QImage::Format_ARGB32);
    if (image->isNull())
        return nullptr;
    image->fill(Qt::transparent);
    constexpr int kThumbnailDpi = 36;
    CKbxLabelDrawer drawer;
    // This first run yields the size alone, so a label that comes out empty returns a transparent
    // image before a canvas is made.
    drawer.UpdateCanvas(nullptr, label, kThumbnailDpi, 1.0f, FALSE);
    if (drawer.canvasWidth_ <= 0 || drawer.canvasHeight_ <= 0)
        return image;
    // A canvas of 108 x 36 in a box of 54 x 54 gives the smaller of 1.5 and 0.5, so it is drawn 54
    // x 18, starting 18 pixels down.
    const float fit =
        std::min(float(boxH) / float(drawer.canvasHeight_), float(boxW) / float(drawer.canvasWidth_));
    const int scaledW = int(float(drawer.canvasWidth_) * fit),
              scaledH = int(float(drawer.canvasHeight_) * fit);
    const QRect scaled((boxW - scaledW) / 2, (boxH - scaledH) / 2, scaledW, scaledH);
    CDC screen(1, 1, CDC::Depth::Color);
    drawer.UpdateCanvas(&screen, label, kThumbnailDpi, 1.0f, FALSE);
    if (!drawer.canvasDC_)
        return image;
    // The flag is global, so it is put back right after the two drawing calls, with no return in
    // between.
    const int savedFlag = OutputRenderingFlag;
    OutputRenderingFlag = 1;
    drawer.DrawBackground(nullptr, nullptr);
    drawer.DrawLabelObjects(objects, nullptr, nullptr);
    OutputRenderingFlag = savedFlag;
    // Opaque label pixels, reduced smoothly over the label type's thumbnail so that one pixel of it rims
    // them.
    const QImage canvas = drawer.canvasDC_->image().copy(0, 0, drawer.canvasWidth_, drawer.canvasHeight_);
    QPainter painter(image.get());
    if (drawer.labelType_) {
        QImage thumbnail = loadPicture(drawer.labelType_->thumbnailPath.get());
        if (!thumbnail.isNull()) {
            if (label->labelProperty.orientation == kPortrait)
                thumbnail = turnedClockwise(thumbnail);
            painter.drawImage(scaled.adjusted(-1, -1, 1, 1), thumbnail);
        }
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(scaled, canvas.convertToFormat(QImage::Format_RGB32));
    return image;
}
