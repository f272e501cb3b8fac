#include "app/render/TextFormatInfo.h"

#include "app/render/CTextRenderer.h"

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
