#pragma once
// Owned heap UTF-16 strings of the label model. Every owned string field is set through ReplaceWideString, so
// a null source always leaves a null field and a copy is always a fresh zero-terminated block of its own.

#include <cstddef>
#include <string>
#include <string_view>

// Length in UTF-16 code units of a zero-terminated string; 0 for null.
std::size_t wideLength(const char16_t* text);

// Frees *target and sets it to a zero-filled copy (length + 1 code units) of *source, or null when *source is
// null or the block cannot be had (not reported). Nothing happens when both already point to the same string.
// Blocks come from new[] and go back through delete[].
void ReplaceWideString(char16_t** target, const char16_t* const* source);

// An owned, nullable heap string: the RAII form of a char16_t* field set through ReplaceWideString.
// Present empty texts all share one constant block, so they cost no allocation.
class OwnedWideString {
public:
    OwnedWideString() = default;
    explicit OwnedWideString(const char16_t* text);
    explicit OwnedWideString(std::u16string_view text);
    OwnedWideString(const OwnedWideString& other);
    OwnedWideString(OwnedWideString&& other) noexcept;
    OwnedWideString& operator=(const OwnedWideString& other);
    OwnedWideString& operator=(OwnedWideString&& other) noexcept;
    ~OwnedWideString();

    // The zero-terminated text, or null.
    const char16_t* get() const { return text_; }
    bool isNull() const { return text_ == nullptr; }
    std::size_t length() const { return wideLength(text_); }
    std::u16string_view view() const { return text_ ? std::u16string_view(text_) : std::u16string_view(); }
    std::u16string str() const { return std::u16string(view()); }

    // ReplaceWideString with this string as the target.
    void assign(const char16_t* text);
    void reset();

    // Present (not null) in both and equal code unit by code unit.
    bool samePresentText(const OwnedWideString& other) const;

    // Equal text; null and empty count as equal, as the stored form does not tell them apart.
    friend bool operator==(const OwnedWideString& a, const OwnedWideString& b) {
        return a.view() == b.view();
    }

private:
    friend void ReplaceWideString(OwnedWideString* target, const char16_t* const* source);
    char16_t* text_ = nullptr;
};

void ReplaceWideString(OwnedWideString* target, const char16_t* const* source);
