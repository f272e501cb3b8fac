#include "app/render/CWinBarcodeLabelObject.h"

#include "Models/core/Label/KbxLabelModelServices.h"
#include "app/render/BarcodePainter.h"
#include "app/render/CWinTextLabelObject.h"
#include "app/render/MyFont.h"
#include "app/render/TextFormatInfo.h"
#include "app/render/UImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The screen line height of a font. Fonts are shared and never change, so it is measured once per font.
int screenLineHeight(const LOGFONTW& lf) {
    struct Measured {
        LOGFONTW font;
        int height;
    };
    static std::mutex lock;
    static std::vector<Measured> measured;
    std::lock_guard<std::mutex> hold(lock);
    for (const Measured& m : measured)
        if (std::memcmp(&m.font, &lf, sizeof lf) == 0)
            return m.height;
    CDC screen(1, 1, CDC::Depth::Color);
    screen.SelectFont(CreateFontIndirectW(lf));
    TEXTMETRICW tm{};
    const int height = screen.GetTextMetrics(&tm) ? int(tm.tmHeight) : 0;
    constexpr std::size_t kKeptFonts = 64;
    if (measured.size() < kKeptFonts)
        measured.push_back({lf, height});
    return height;
}

} // namespace

namespace {

std::u16string faceText(const WCHAR* name, std::size_t room) {
    std::size_t n = 0;
    while (n < room && name[n])
        ++n;
    return std::u16string(name, n);
}

// Whole label units of the linear picture's bars: the bar height is stored in points.
int barPixels(std::uint16_t barHeight) {
    return int(float(barHeight) * 96.0f / 72.0f);
}

// The symbol laid out in frame drawn straight onto dc, of it only the part kept; false (nothing drawn) where
// that could differ from copying the part kept from a white picture of its own.
bool drawSymbolInPlace(CDC* dc, const platform::BarcodePicture& picture, const QRect& frame,
                       const QRect& kept, double dotPixels) {
    // Bars alone land on the same whole pixels on any canvas; a readable line, hexagons or rings are
    // rasterised by depth, and a transform would move the copy's pixels, so those keep the picture.
    if (!picture.texts.empty() || !picture.hexagons.empty() || !picture.rings.empty() || kept.isEmpty() ||
        !dc->isValid())
        return false;
    QPainter& painter = dc->painter();
    if (!painter.isActive() || painter.worldTransform().type() != QTransform::TxNone)
        return false;
    // As the copy of the kept part of the symbol's own white picture: that part is cleared, then the bars
    // are set.
    painter.save();
    painter.setClipRect(kept, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(kept, Qt::white);
    playBarcodePicture(dc, picture, QRectF(frame), dotPixels);
    painter.restore();
    return true;
}

// The bars' lowest height below a readable line, in label units: an eighth of an inch would not fit the
// lowest box a user draws (28 units) under the line of the default face; a twelfth still reads.
constexpr float kMinimumBarUnits = 8.0f;

// The height a linear picture is laid out at: its natural height (bars and the readable line), or, in a
// box too low for that, the box itself when the readable line is to be printed and the bars keep their
// lowest height, so that the line is drawn whole below shorter bars instead of being cut away.
int linearPictureHeight(int natural, int textLine, int box, bool readable, int minimumBars) {
    if (readable && textLine > 0 && box < natural && box >= textLine + minimumBars)
        return box;
    return natural;
}

// A box lower than the readable line over the bars' lowest height, where the line is to be printed.
bool boxTooLow(int natural, int textLine, int box, bool readable, int minimumBars) {
    return readable && textLine > 0 && box < natural && box < textLine + minimumBars;
}

// The message font made lower, where its text would not fit the box on one line, until it does (a pixel
// clear of each side, so that no letter is cut at the box's edge).
void fitErrorText(CDC& dc, LOGFONTW font, std::u16string_view text, int W, int H) {
    const LONG sign = font.lfHeight < 0 ? -1 : 1;
    LONG height = font.lfHeight * sign;
    for (int step = 0; step < 16 && height > 1; ++step) {
        SIZE size{};
        if (!dc.GetTextExtentPoint32(text, &size) || size.cx <= 0 || size.cy <= 0)
            return;
        if (size.cx <= W - 2 && size.cy <= H)
            return;
        const double fit = std::min(double(W - 2) / double(size.cx), double(H) / double(size.cy));
        height = std::min(height - 1, LONG(std::floor(double(height) * fit)));
        if (height < 1)
            return;
        font.lfHeight = height * sign;
        dc.SelectFont(CreateFontIndirectW(font));
    }
}

} // namespace

CWinBarcodeLabelObject::CWinBarcodeLabelObject() : CTextRenderer(this) {}

CWinBarcodeLabelObject::~CWinBarcodeLabelObject() = default;

RefPtr<LabelObject> CWinBarcodeLabelObject::create(const void*) {
    return createObjectLogged<CWinBarcodeLabelObject>(__FILE_NAME__, __LINE__);
}

int CWinBarcodeLabelObject::GetFontInfo(BarcodeProperty* property, CDC* dc, TextRun* run) {
    if (!property || !run)
        return -1;
    if (!property->faceName.get() || !*property->faceName.get() || !property->fullName.get() ||
        !*property->fullName.get()) {
        LOGFONTW message{};
        if (GetMessageLOGFONT(&message) == 0) {
            const std::u16string face = faceText(message.lfFaceName, 32);
            if (!property->faceName.get() || !*property->faceName.get())
                property->faceName.assign(face.c_str());
            if (!property->fullName.get() || !*property->fullName.get())
                property->fullName.assign(face.c_str());
        }
    }
    SetFontNamesFromCommonUnitInfo(property->faceName.get(), property->fullName.get(),
                                   run->logFont.lfFaceName, run->secondFace);
    run->fontSize = property->pointSize;
    MakeTextFormatCode(&run->format, 0, 1, 0, 0, 0, property->horizontalAlign, property->verticalAlign,
                       property->fontStyle);
    run->logFont.lfCharSet = BYTE(property->charSet);
    run->logFont.lfWeight = gdi::FW_NORMAL;
    return BuildFontInfo(dc, run);
}

int CWinBarcodeLabelObject::UpdateContents() {
    FloatPair z;
    GetSize(z, 1.0f);
    RebuildMetafile(z.x, z.y);
    return 1;
}

void CWinBarcodeLabelObject::SetSize(float w, float h, float s) {
    FloatPair before;
    GetSize(before, 1.0f);
    CWinLabelObject::SetSize(w, h, s);
    FloatPair after;
    GetSize(after, 1.0f);
    if (after.x != before.x || after.y != before.y)
        RebuildMetafile(after.x, after.y);
}

int CWinBarcodeLabelObject::SetFontToolbarInfo(const TextFormatInfo* format, std::uint64_t changes) {
    BarcodeProperty* p = kindProperty();
    if (!p || !format)
        return 0;
    TextRun current;
    GetFontInfo(p, nullptr, &current);
    TextRun record;
    copyFontName(record.logFont.lfFaceName, 32, format->faceName.c_str());
    copyFontName(record.secondFace, 64, format->secondFace.c_str());
    record.logFont.lfCharSet = format->charSet;
    record.fontSize = format->size;
    if (changes & textattr::kStyle)
        changes |= textattr::kSecondFace; // the second face follows the style
    if (!mergeToolbarFont(current, *format, changes, record))
        return 0;
    TextFormat f;
    f.style = 0;
    ParseTextFormatCode(record.format, &f);
    if (changes & textattr::kFace)
        setFontName(p->faceName, record.logFont.lfFaceName, 32);
    if (changes & textattr::kSecondFace)
        setFontName(p->fullName, record.secondFace, 64);
    if (changes & textattr::kCharSet)
        p->charSet = record.logFont.lfCharSet;
    if (changes & textattr::kSize)
        p->pointSize = std::uint16_t(std::min<std::uint32_t>(record.fontSize, 0xFFFF));
    if (changes & textattr::kStyle)
        p->fontStyle = f.style;
    if (changes & textattr::kHorizontal)
        p->horizontalAlign = f.horizontalAlign;
    if (changes & textattr::kVertical)
        p->verticalAlign = f.verticalAlign;
    FloatPair z;
    GetSize(z, 1.0f);
    RebuildMetafile(z.x, z.y);
    return 1;
}

int CWinBarcodeLabelObject::EndPrint() {
    BarcodeProperty* p = kindProperty();
    if (!p || !p->serialEnabled)
        return 0;
    const std::uint32_t old = p->serialStart;
    std::uint32_t next = old + p->serialIncrement;
    if (next > kSerialLimit)
        next -= kSerialLimit;
    p->serialStart = next;
    if (next != old)
        UpdateContents();
    return 0;
}

int CWinBarcodeLabelObject::ApplyRecord(int index) {
    recordIndex = index;
    FloatPair z;
    GetSize(z, 1.0f);
    RebuildMetafile(z.x, z.y);
    return status;
}

int CWinBarcodeLabelObject::HasSerialNumber() {
    const BarcodeProperty* p = kindProperty();
    return p && p->serialEnabled ? 1 : 0;
}

int CWinBarcodeLabelObject::GetFieldLinkCount() {
    const BarcodeProperty* p = kindProperty();
    return p ? int(p->fieldLinks.size()) : 0;
}

int CWinBarcodeLabelObject::HasFieldLinks() {
    const BarcodeProperty* p = kindProperty();
    if (!p)
        return 0;
    if ((p->mode2D == 2 || p->mode2D == 3) &&
        (p->maxiPostalCodeLink || p->maxiCountryCodeLink || p->maxiServiceClassLink))
        return 1;
    return p->fieldLinks.empty() ? 0 : 1;
}

void CWinBarcodeLabelObject::RebuildMetafile(float w, float h) {
    Database* source = GetDataSource();
    BarcodeProperty* p = kindProperty();
    if (!p) {
        metafile.reset();
        status = -1;
        return;
    }
    TextRun run;
    if (GetFontInfo(p, nullptr, &run) == 0) {
        TextFormat f;
        ParseTextFormatCode(run.format, &f);
        setFontName(p->faceName, run.logFont.lfFaceName, 32);
        setFontName(p->fullName, run.secondFace, 64);
        p->fontStyle = f.style;
        p->pointSize = std::uint16_t(std::min<std::uint32_t>(run.fontSize, 0xFFFF));
        p->horizontalAlign = (run.format & textformat::kHorizontalMask) ? f.horizontalAlign : 101;
        p->charSet = run.logFont.lfCharSet;
    }
    // Placeholders stored with the private-use offset go back to their plain codes at the linked positions.
    if (p->data.get() && *p->data.get() && !p->fieldLinks.empty()) {
        std::u16string data(p->data.get());
        bool changed = false;
        std::size_t next = 0;
        for (std::size_t i = 0; i < data.size() && next < p->fieldLinks.size(); ++i) {
            if (std::int64_t(i) != p->fieldLinks[next])
                continue;
            ++next;
            const char16_t c = data[i];
            if (c >= 0xF000 && fieldNumberOfGlyph(c) != 0) {
                data[i] = char16_t(c - 0xF000);
                changed = true;
            }
        }
        if (changed)
            p->data.assign(data.c_str());
    }
    {
        LOGFONTW lf = run.logFont;
        lf.lfHeight = -LONG((std::int64_t(p->pointSize) * 96 + 36) / 72);
        textLineHeight = screenLineHeight(lf);
    }
    const int r = GetRotation();
    const bool sideways = r == 90 || r == 270;
    const float bw = sideways ? h : w, bh = sideways ? w : h;
    const int width = int(bw);
    const int natural = textLineHeight + barPixels(p->barHeight);
    if (!isTwoDimensional(p->barcodeKind) &&
        boxTooLow(natural, textLineHeight, int(bh), p->showText != 0, int(kMinimumBarUnits))) {
        // Not a symbol without its readable line: the box shows the error text and a print run asks.
        metafile.reset();
        builtFrom_.reset();
        status = kBoxTooLowStatus;
        return;
    }
    const int height =
        isTwoDimensional(p->barcodeKind)
            ? int(bh)
            : linearPictureHeight(natural, textLineHeight, int(bh), p->showText != 0, int(kMinimumBarUnits));
    const bool withRecord = source && recordIndex >= 0;
    BarcodeBuildValues values =
        barcodeValues(withRecord ? source : nullptr, withRecord ? std::uint16_t(recordIndex) : 0);
    if (metafile && status == 0 && builtFrom_ && builtFrom_->width == width && builtFrom_->height == height &&
        builtFrom_->values == values)
        return;
    metafile.reset();
    builtFrom_.reset();
    std::int32_t actualW = 0, actualH = 0;
    status = int(kbxmodel::createBarcodeData(values, &metafile, width, height, &actualW, &actualH));
    if (status != 0)
        metafile.reset();
    else if (!metafile)
        status = -1;
    if (status == 0)
        builtFrom_ = BuiltFrom{std::move(values), width, height};
}

void CWinBarcodeLabelObject::DrawSelf(CDC* dc, float s) {
    const BarcodeProperty* p = kindProperty();
    if (!dc || !p)
        return;
    FloatPair pos, z;
    GetPosition(pos, s);
    GetSize(z, s);
    const int r = GetRotation();
    const bool sideways = r == 90 || r == 270;
    const int W = sideways ? int(z.y) : int(z.x), H = sideways ? int(z.x) : int(z.y);
    if (W <= 0 || H <= 0)
        return;
    const bool twoD = isTwoDimensional(p->barcodeKind);
    const int N =
        twoD ? H
             : linearPictureHeight(int((float(p->barHeight) * 96.0f / 72.0f + float(textLineHeight)) * s),
                                   int(float(textLineHeight) * s), H, p->showText != 0,
                                   int(std::ceil(kMinimumBarUnits * s)));
    const bool havePicture = metafile != nullptr;
    const bool square = p->barcodeKind == 13 || (p->barcodeKind == 12 && p->mode2D != 1);
    const int x = int(pos.x), y = int(pos.y);
    int dw = W, dh = std::min(N, H);
    // What is drawn: the picture laid out in frame (from the box's corner), of which the part dw x dh is
    // kept.
    const platform::BarcodePicture* picture = metafile.get();
    QRect frame(0, 0, W, havePicture ? std::max(N, 1) : H);
    std::unique_ptr<platform::BarcodePicture> device;
    if (havePicture && square) {
        dw = dh = std::min(W, H);
        frame = QRect(0, 0, dw, dh);
    } else if (havePicture && p->barcodeKind == 12) {
        // Laid out again at the drawing size; the creator keeps the record's symbol, so it is not encoded
        // again.
        Database* source = GetDataSource();
        const bool withRecord = source && recordIndex >= 0;
        std::int32_t aw = 0, ah = 0;
        status = int(buildBarcode(withRecord ? source : nullptr, withRecord ? std::uint16_t(recordIndex) : 0,
                                  &device, W, H, &aw, &ah));
        if (status != 0 || !device)
            return;
        dw = std::clamp(aw, 1, W);
        dh = std::clamp(ah, 1, H);
        frame = QRect(0, 0, dw, dh);
        picture = device.get();
    }
    if (picture && twoD && r == 0 &&
        drawSymbolInPlace(dc, *picture, frame.translated(x, y), QRect(x, y, dw, dh), paperDotPixels(s)))
        return;
    CDC bitmap(W, frame.height(), CDC::Depth::Mono); // made white
    if (!bitmap.isValid())
        return;
    if (picture) {
        playBarcodePicture(&bitmap, *picture, QRectF(frame), paperDotPixels(s));
    } else {
        dh = H;
        LOGFONTW message{};
        if (GetMessageLOGFONT(&message) == 0) {
            message.lfHeight = LONG(float(message.lfHeight) * s);
            bitmap.SelectFont(CreateFontIndirectW(message));
            // The whole text in the box, also in a low or narrow one.
            const std::u16string text = renderString(kBarcodeErrorString);
            fitErrorText(bitmap, message, text, W, H);
            bitmap.SetBkMode(gdi::TRANSPARENT);
            bitmap.SetTextColor(RGB(0, 0, 0));
            bitmap.SetTextAlign(gdi::TA_CENTER | gdi::TA_BASELINE);
            TEXTMETRICW tm{};
            bitmap.GetTextMetrics(&tm);
            bitmap.TextOut(float(W) / 2.0f, float(H) / 2.0f + float(tm.tmAscent - tm.tmHeight / 2), text);
        }
    }
    if (dw <= 0 || dh <= 0)
        return;
    const int w = int(z.x), h = int(z.y);
    POINT p0{x, y}, p1{x + dw, y}, p2{x, y + dh};
    switch (r) {
    case 90:
        p0 = {x, y + h};
        p1 = {x, y + h - dw};
        p2 = {x + dh, y + h};
        break;
    case 180:
        p0 = {x + w, y + h};
        p1 = {x + w - dw, y + h};
        p2 = {x + w, y + h - dh};
        break;
    case 270:
        p0 = {x + w, y};
        p1 = {x + w, y + dw};
        p2 = {x + w - dh, y};
        break;
    default:
        break;
    }
    UImage::TransferBitmap(dc, p0, p1, p2, &bitmap, 0, 0, dw, dh, nullptr, nullptr, nullptr, nullptr,
                           !havePicture);
}
