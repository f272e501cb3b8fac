#include "app/render/CWinIllustLabelObject.h"

#include "Models/Common/KbxModelLog.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kWidthPoints[] = {0, 0.25, 0.5, 0.75, 1, 1.5, 2, 2.5, 3, 3.5, 4};
constexpr double kPi = std::numbers::pi;

long roundedDegrees(double radians) {
    return std::lround(radians * 180.0 / kPi);
}
bool isHorizontal(double radians) {
    const long d = roundedDegrees(radians);
    return d == 0 || d == 180 || d == -180;
}
bool isVertical(double radians) {
    const long d = roundedDegrees(radians);
    return d == 90 || d == -90;
}

// The anchor corners in the order a counter-clockwise quarter turn moves them.
constexpr int kAnchorCycle[4] = {1, 3, 4, 2};

std::int64_t cross(POINT o, POINT a, POINT b) {
    return (std::int64_t(a.x) - o.x) * (std::int64_t(b.y) - o.y) -
           (std::int64_t(a.y) - o.y) * (std::int64_t(b.x) - o.x);
}

} // namespace

CWinIllustLabelObject::CWinIllustLabelObject(const std::int32_t* shape)
    : IllustLabelObject(shape), CWinLabelObject(this) {}

RefPtr<LabelObject> CWinIllustLabelObject::create(const void* creationArgument) {
    return createObjectLogged<CWinIllustLabelObject>(__FILE_NAME__, __LINE__,
                                                     static_cast<const std::int32_t*>(creationArgument));
}

double CWinIllustLabelObject::lineWidthPoints(int code) {
    return kWidthPoints[std::clamp(code, 0, 10)];
}

POINT CWinIllustLabelObject::RotatePoint(POINT p, POINT c, double theta) {
    const double dx = p.x - c.x, dy = p.y - c.y;
    return POINT{LONG(dx * std::cos(theta) - dy * std::sin(theta) + c.x + 0.6),
                 LONG(dx * std::sin(theta) + dy * std::cos(theta) + c.y + 0.6)};
}

bool CWinIllustLabelObject::SegmentsCross(POINT a0, POINT a1, POINT b0, POINT b1) {
    const auto sideProduct = [](std::int64_t u, std::int64_t v) {
        return (u > 0 && v < 0) || (u < 0 && v > 0);
    };
    return sideProduct(cross(a0, a1, b0), cross(a0, a1, b1)) &&
           sideProduct(cross(b0, b1, a0), cross(b0, b1, a1));
}

int CWinIllustLabelObject::anchor() const {
    const int a = anchorCorner;
    return a >= 1 && a <= 4 ? a : 1;
}

double CWinIllustLabelObject::angleOfBox() const {
    const double w = width, h = height;
    switch (anchor()) {
    case 2:
        return std::atan2(h, -w);
    case 3:
        return std::atan2(-h, w);
    case 4:
        return std::atan2(-h, -w);
    default:
        return std::atan2(h, w);
    }
}

void CWinIllustLabelObject::SetSize(float w, float h, float s) {
    CWinLabelObject::SetSize(w, h, s);
    lineAngle = angleOfBox();
}

void CWinIllustLabelObject::SetRotation(int degrees) {
    if (IsLine()) {
        const int current = GetRotation();
        int index = int(std::find(std::begin(kAnchorCycle), std::end(kAnchorCycle), anchor()) - kAnchorCycle);
        const int back = ((current % 360) + 360) % 360 / 90;
        const int forward = ((degrees % 360) + 360) % 360 / 90;
        index = ((index - back + forward) % 4 + 4) % 4;
        anchorCorner = kAnchorCycle[index];
    }
    CWinLabelObject::SetRotation(degrees);
}

int CWinIllustLabelObject::UpdateContents() {
    kbxlog::debug(u"Drawing Object:Renew");
    if (IsLine() && angleOfBox() != lineAngle)
        AdjustLineBox();
    return 1;
}

int CWinIllustLabelObject::Refresh() {
    if (!IsLine())
        return 1;
    FloatPair size;
    GetSize(size, 1.0f);
    SetSize(size.x, size.y, 1.0f);
    return UpdateContents();
}

void CWinIllustLabelObject::AdjustLineBox() {
    const IllustProperty* p = kindProperty();
    const double b = lineWidthPoints(p ? p->lineWidth : 1) * 96.0 / 72.0;
    const double a = lineAngle, d = a * 180.0 / kPi;
    const double rad = kPi / 180.0;
    FloatPair size;
    GetSize(size, 1.0f);
    double w = size.x, h = size.y;
    switch (anchor()) {
    case 1:
        if (d <= 45)
            h = std::tan(a) * (w - b) + b;
        else
            w = std::tan((90 - d) * rad) * (h - b) + b;
        break;
    case 2:
        if (d > 135)
            h = std::tan((180 - d) * rad) * (w - b) + b;
        else
            w = std::tan((d - 90) * rad) * (h - b) + b;
        break;
    case 3:
        if (d > -45)
            h = std::tan(-d * rad) * (w - b) + b;
        else
            w = std::tan((d + 90) * rad) * (h - b) + b;
        break;
    default:
        if (d <= -135)
            h = std::tan(a) * (w - b) + b;
        else
            w = std::tan((90 - d) * rad) * (h - b) + b;
        break;
    }
    FloatPair position;
    GetPosition(position, 1.0f);
    SetSize(float(w), float(h), 1.0f);
    SetPosition(position.x - float(w - size.x) / 2, position.y - float(h - size.y) / 2, 1.0f);
}

void CWinIllustLabelObject::segment(float s, POINT& start, POINT& end) {
    FloatPair position, size;
    GetPosition(position, s);
    GetSize(size, s);
    const LONG l = LONG(position.x), t = LONG(position.y);
    const LONG r = LONG(position.x + size.x), b = LONG(position.y + size.y);
    switch (anchor()) {
    case 2:
        start = {r, t}, end = {l, b};
        break;
    case 3:
        start = {l, b}, end = {r, t};
        break;
    case 4:
        start = {r, b}, end = {l, t};
        break;
    default:
        start = {l, t}, end = {r, b};
        break;
    }
}

void CWinIllustLabelObject::GetHandleRects(std::array<RECT, 8>& out, float s) {
    CWinLabelObject::GetHandleRects(out, s);
    if (!IsLine())
        return;
    const auto moved = [](RECT r, LONG dx, LONG dy) {
        return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    };
    RECT first, second;
    if (anchor() == 1 || anchor() == 4) {
        first = moved(out[0], -4, -4);
        second = moved(out[4], 4, 4);
    } else {
        first = moved(out[6], 4, -4);
        second = moved(out[2], -4, 4);
    }
    if (isHorizontal(lineAngle)) {
        second.top = first.top;
        second.bottom = first.bottom;
    } else if (isVertical(lineAngle)) {
        second.left = first.left;
        second.right = first.right;
    }
    // A line has only its two end handles; the others are left empty so that no caller shows them.
    out.fill(RECT{});
    out[0] = first;
    out[1] = second;
}

int CWinIllustLabelObject::HitTest(POINT point, float s) {
    if (!IsLine())
        return CWinLabelObject::HitTest(point, s);
    if (!IsShown())
        return HitCode::Miss;
    if (IsSelected()) {
        std::array<RECT, 8> handles;
        GetHandleRects(handles, s);
        const bool mainDiagonal = anchor() == 1 || anchor() == 4;
        const int codes[2] = {mainDiagonal ? 3 : 9, mainDiagonal ? 12 : 6};
        for (int i = 0; i < 2; ++i)
            if (!rectIsEmpty(handles[i]) && rectContains(handles[i], point))
                return codes[i];
    }
    POINT start, end;
    segment(s, start, end);
    const POINT c[4] = {{point.x - 4, point.y - 4},
                        {point.x + 4, point.y - 4},
                        {point.x + 4, point.y + 4},
                        {point.x - 4, point.y + 4}};
    for (int i = 0; i < 4; ++i)
        if (SegmentsCross(c[i], c[(i + 1) % 4], start, end))
            return HitCode::Body;
    return HitCode::Miss;
}

void CWinIllustLabelObject::DrawSelectionFrame(CDC* dc, float s) {
    if (!IsLine()) {
        CWinLabelObject::DrawSelectionFrame(dc, s);
        return;
    }
    if (!dc || OutputRenderingFlag || !IsSelected())
        return;
    std::array<RECT, 8> handles;
    GetHandleRects(handles, s);
    for (int i = 0; i < 2; ++i)
        if (!rectIsEmpty(handles[i]))
            dc->FillSolidRect(handles[i], kHandleColour);
}

void CWinIllustLabelObject::DrawSelf(CDC* dc, float s) {
    if (!dc)
        return;
    const IllustProperty* property = kindProperty();
    const int lineType = property ? property->lineType : 1;
    const bool keepAspect = property && property->keepAspect;
    FloatPair position, size;
    GetPosition(position, s);
    GetSize(size, s);
    const int rotation = GetRotation();
    int left = int(position.x), top = int(position.y);
    int right = int(position.x + size.x), bottom = int(position.y + size.y);

    const int p =
        std::max(1, int(unsigned(lineWidthPoints(property ? property->lineWidth : 1) * 96.0 / 72.0 * s)));
    int style = gdi::PS_SOLID;
    if (lineType == 2)
        style = gdi::PS_DOT;
    else if (lineType == 4)
        style = gdi::PS_DASH;
    style |= IsLine() ? gdi::PS_ENDCAP_FLAT : gdi::PS_ENDCAP_SQUARE;
    const int saved = dc->SaveDC();
    dc->SelectPen(GdiPen{style, p, RGB(0, 0, 0)});
    dc->SelectBrush(GdiBrush{gdi::BS_HOLLOW, 0});
    const bool isDouble = lineType == 3;

    if (IsLine()) {
        POINT start, end;
        segment(s, start, end);
        if (!isDouble) {
            dc->MoveTo(float(start.x), float(start.y));
            dc->LineTo(float(end.x), float(end.y));
        } else {
            const double theta = std::atan2(double(end.y - start.y), double(end.x - start.x));
            for (const int offset : {-p, p}) {
                POINT a{start.x, start.y + offset}, b{end.x, end.y + offset};
                if (isVertical(lineAngle))
                    a.x = b.x = start.x;
                else if (isHorizontal(lineAngle))
                    a.y = b.y = start.y + offset;
                // Offsets are formed across the unturned segment and turned with it about each end.
                const POINT a2 = RotatePoint(a, start, theta), b2 = RotatePoint(b, end, theta);
                dc->MoveTo(float(a2.x), float(a2.y));
                dc->LineTo(float(b2.x), float(b2.y));
            }
        }
        dc->RestoreDC(saved);
        return;
    }

    // The dashes of a curved stroke can reach a pixel past the pulled-in box; the box bounds the ink.
    dc->IntersectClipRect(left, top, right, bottom);
    left += p / 2;
    top += p / 2;
    const int shrink = int(std::ceil(p * 0.5));
    right = std::max(right - shrink, left);
    bottom = std::max(bottom - shrink, top);
    if (keepAspect) {
        const int w = right - left, h = bottom - top;
        if (w > h) {
            if (rotation == 180 || rotation == 270)
                left = right - h;
            else
                right = left + h;
        } else {
            if (rotation == 90 || rotation == 180)
                top = bottom - w;
            else
                bottom = top + w;
        }
    }
    const auto stroke = [&](int l, int t, int r, int b) {
        if (shape() == kEllipse) {
            dc->Ellipse(l, t, r, b);
            return;
        }
        const auto line = [dc](int x0, int y0, int x1, int y1) {
            dc->MoveTo(float(x0), float(y0));
            dc->LineTo(float(x1), float(y1));
        };
        line(l, t, r, t);
        line(l, b, r, b);
        line(r, t, r, b);
        line(l, t, l, b);
    };
    if (shape() == kRectangle || shape() == kEllipse) {
        stroke(left, top, right, bottom);
        if (isDouble)
            stroke(left + 2 * p, top + 2 * p, right - 2 * p, bottom - 2 * p);
    }
    dc->RestoreDC(saved);
}
