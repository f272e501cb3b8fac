#include "Models/Common/ReplaceWideString.h"

#include <new>
#include <utility>

std::size_t wideLength(const char16_t* text) {
    if (!text)
        return 0;
    return std::char_traits<char16_t>::length(text);
}

namespace {

// A zero-filled block of length + 1 code units holding a copy of the text; null when memory cannot be had.
char16_t* duplicate(const char16_t* text, std::size_t length) {
    auto* block = new (std::nothrow) char16_t[length + 1]();
    if (block && length)
        std::char_traits<char16_t>::copy(block, text, length);
    return block;
}

// Every present empty OwnedWideString points here rather than at a block of its own: empty texts are common
// (most fields of a database file) and so cost nothing. Never written, never freed.
char16_t g_emptyText[1] = {0};

char16_t* ownedCopy(const char16_t* text, std::size_t length) {
    return length ? duplicate(text, length) : g_emptyText;
}

void release(char16_t*& text) {
    if (text != g_emptyText)
        delete[] text;
    text = nullptr;
}

} // namespace

void ReplaceWideString(char16_t** target, const char16_t* const* source) {
    if (!target)
        return;
    const char16_t* from = source ? *source : nullptr;
    if (*target == from)
        return;
    // The copy is made before the old string goes, so that a source inside the old string stays readable.
    char16_t* copy = from ? duplicate(from, wideLength(from)) : nullptr;
    delete[] * target;
    *target = copy;
}

void ReplaceWideString(OwnedWideString* target, const char16_t* const* source) {
    if (!target)
        return;
    const char16_t* from = source ? *source : nullptr;
    if (target->text_ == from)
        return;
    char16_t* copy = from ? ownedCopy(from, wideLength(from)) : nullptr;
    release(target->text_);
    target->text_ = copy;
}

OwnedWideString::OwnedWideString(const char16_t* text) {
    assign(text);
}

OwnedWideString::OwnedWideString(std::u16string_view text) : text_(ownedCopy(text.data(), text.size())) {}

OwnedWideString::OwnedWideString(const OwnedWideString& other) {
    assign(other.text_);
}

OwnedWideString::OwnedWideString(OwnedWideString&& other) noexcept
    : text_(std::exchange(other.text_, nullptr)) {}

OwnedWideString& OwnedWideString::operator=(const OwnedWideString& other) {
    assign(other.text_);
    return *this;
}

OwnedWideString& OwnedWideString::operator=(OwnedWideString&& other) noexcept {
    if (this != &other) {
        release(text_);
        text_ = std::exchange(other.text_, nullptr);
    }
    return *this;
}

OwnedWideString::~OwnedWideString() {
    release(text_);
}

void OwnedWideString::assign(const char16_t* text) {
    ReplaceWideString(this, &text);
}

void OwnedWideString::reset() {
    release(text_);
}

bool OwnedWideString::samePresentText(const OwnedWideString& other) const {
    return text_ && other.text_ && view() == other.view();
}
