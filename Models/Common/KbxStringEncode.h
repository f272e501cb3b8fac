#pragma once
// One text held in UTF-16 and converted to and from the byte encodings of text files (UTF-8, UTF-16 in either
// byte order, the Windows code pages of the supported languages). The last encoding is kept, so asking again
// for the same encoding costs nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class StringEncode {
public:
    // Encoding ids, shared by every caller.
    enum : std::uint32_t {
        EncodingUtf8 = 1,
        EncodingThai = 2,               // 874
        EncodingJapanese = 3,           // 932
        EncodingSimplifiedChinese = 4,  // 936
        EncodingKorean = 5,             // 949
        EncodingTraditionalChinese = 6, // 950
        EncodingUtf16LE = 7,
        EncodingUtf16BE = 8,
        EncodingCentralEuropean = 9, // 1250
        EncodingCyrillic = 10,       // 1251
        EncodingWestern = 11,        // 1252
        EncodingGreek = 12,          // 1253
        EncodingTurkish = 13,        // 1254
        EncodingHebrew = 14,         // 1255
        EncodingArabic = 15,         // 1256
        EncodingBaltic = 16,         // 1257
    };

    // One line of getlines: the bytes in the output encoding followed by one (multibyte output) or two
    // (UTF-16 output) zero bytes.
    using Line = std::shared_ptr<const std::vector<std::uint8_t>>;

    // Decodes count bytes in the given encoding; a matching byte order mark is dropped. Null bytes, an
    // unknown encoding or undecodable input give an empty text.
    StringEncode(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t encoding);
    // Holds a UTF-16 text for encoding (the same as decoding its bytes as UTF-16LE).
    explicit StringEncode(std::u16string_view text);
    virtual ~StringEncode();
    StringEncode(const StringEncode&) = delete;
    StringEncode& operator=(const StringEncode&) = delete;

    // The text in the given encoding, with a byte order mark when withBom is set (UTF-8 and UTF-16 only).
    // The bytes belong to this object and stay valid until the next conversion. *outLength is set only when
    // bytes are returned: for UTF-16 the bytes without the terminating zero unit (the mark counts), for the
    // other encodings the bytes including the terminating zero byte. Null for an unknown encoding, an empty
    // UTF-16 text or when memory runs out (then *outLength is 0).
    const std::uint8_t* encode(std::uint32_t* outLength, std::uint32_t encoding, bool withBom);

    const std::u16string& text() const { return text_; }

    // Reads a whole text file (Windows path text), decodes it and splits it into lines: a run of CR and LF is
    // one separator, so empty lines inside the text vanish and a leading separator gives an empty first
    // line. Every line is encoded to outputEncoding without a mark. Empty on any failure.
    static std::vector<Line> getlines(std::u16string_view filePath, std::uint32_t inputEncoding,
                                      std::uint32_t outputEncoding);

    // The UTF-16 text of a line that getlines made with output encoding 7 (up to its first zero unit).
    static std::u16string lineText(const Line& line);

    // The encoding of the system's ANSI code page for an application language index (2 Japanese, 9
    // Simplified Chinese, 10 Polish, 11 Russian; every other index is Western).
    static std::uint32_t defaultEncodingForLanguage(std::int32_t languageIndex);

    // The code page of an encoding id: 0 for the UTF-16 ids and for ids that are not encodings.
    static std::uint32_t codePageOf(std::uint32_t encoding);

private:
    // Takes a decoded text as the text and as the last conversion (UTF-16LE, no mark).
    void adopt(std::u16string decoded);
    bool reserve(std::size_t bytes);

    std::u16string text_;
    std::uint32_t capacity_ = 0;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint32_t lastEncoding_ = 0;
    std::uint32_t lastLength_ = 0;
    std::uint8_t lastWithBom_ = 0;
};

// The database readers' name for defaultEncodingForLanguage.
inline std::uint32_t AnsiEncodingKind(std::int32_t languageIndex) {
    return StringEncode::defaultEncodingForLanguage(languageIndex);
}
