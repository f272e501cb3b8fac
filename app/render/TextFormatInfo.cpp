#include "app/render/TextFormatInfo.h"

#include "app/render/CTextRenderer.h"
#include "app/render/MyFont.h"

using namespace textformat;

std::uint32_t toolbarStyleOrAlignment(std::uint32_t current, std::uint32_t requested, std::uint64_t changes) {
    if (changes & textattr::kStyle) {
        if (requested == kItalic || requested == kBold)
            return (current | requested) & ~kRegular;
        if (requested == ~kItalic || requested == ~kBold) {
            current &= requested;
            if ((current & (kItalic | kBold)) == 0)
                current |= kRegular;
        }
        return current;
    }
    if (changes & textattr::kHorizontal) {
        if (requested == kLeft || requested == kCentre || requested == kRight)
            return (current & ~kHorizontalMask) | requested;
        if (requested == ~kLeft || requested == ~kCentre || requested == ~kRight)
            return current & requested;
    }
    return current;
}

bool mergeToolbarFont(TextRun& current, const TextFormatInfo& format, std::uint64_t& changes,
                      TextRun& record) {
    if (changes & textattr::kFace) {
        if (format.faceName.empty())
            return false;
        // A new face brings its own second face and character set, found again below.
        copyFontName(current.logFont.lfFaceName, 32, format.faceName.c_str());
        current.secondFace[0] = 0;
        record.secondFace[0] = 0;
        changes |= textattr::kSecondFace | textattr::kCharSet;
    }
    if ((changes & textattr::kSize) && format.size == 0)
        return false;
    // A style switch acts on the object's own style: the other switch stays as it was.
    record.format = toolbarStyleOrAlignment(current.format, format.format, changes);
    if (!changes)
        return false;
    if (changes & (textattr::kFace | textattr::kSecondFace | textattr::kStyle | textattr::kCharSet)) {
        record.logFont = current.logFont;
        const std::uint32_t style = record.format & kStyleMask;
        const int bold = style == kBold || style == kBoldItalic ? 1 : 0;
        const int italic = style == kItalic || style == kBoldItalic ? 1 : 0;
        GetLOGFONTFullData_From_LOGFONT(nullptr, bold, italic, &record.logFont, record.secondFace);
    }
    return true;
}
