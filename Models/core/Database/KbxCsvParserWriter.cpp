#include "Models/core/Database/KbxCsvParserWriter.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxStringEncode.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/Common/win/UniqueFd.h"
#include "platform/codepage/CodePage.h"
#include "platform/file/AtomicFile.h"
#include "platform/file/FileIo.h"
#include "platform/paths/KnownFolders.h"
#include "platform/win32/Win32Error.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>

namespace {

constexpr char16_t kReadDatabaseFailed[] = u"[3028] Failed to Read Database ";
constexpr char16_t kWriteDatabaseFailed[] = u"[3032] Failed to Write Database";
constexpr char16_t kReadCsvFailed[] = u"[3029] Failed to Read CSV File";
constexpr char16_t kWriteCsvFailed[] = u"[3033] Failed to Write CSV File";
constexpr char16_t kReadTxtFailed[] = u"[3030] Failed to Read TXT File (Import)";
constexpr char16_t kReadTxtPrintFailed[] = u"[3031] Failed to Read TXT File (File Print)";
constexpr char16_t kAllocFailed[] = u"[1005] Failed to Allocate Memory";

constexpr std::uint32_t kLogEmpty = 0x20003008;
constexpr std::uint32_t kLogAlloc = 0x20001011;
constexpr std::uint32_t kLogOpen = 0x20003003;
constexpr std::uint32_t kLogMagic = 0x20003209;
constexpr std::uint32_t kLogCreate = 0x20003403;
constexpr std::uint32_t kLogShortWrite = 0x20003405;
constexpr std::uint32_t kLogDecode = 0x20001020;

// Offsets into the record buffers are 32-bit; files are refused (as no memory) well before that.
constexpr std::uint64_t kMaxFileBytes = 0x7FFFFFF0u;

bool isLineEnd(char16_t c) {
    return c == u'\r' || c == u'\n';
}

std::u16string pathExtra(const char16_t* path) {
    std::u16string extra(u"File Path = ");
    if (path)
        extra.append(path);
    return extra;
}

std::uint32_t lastError() {
    return platform::win32FromErrno(errno);
}

enum class ReadStatus { Ok, Empty, OpenFailed, NoMemory };

// Opens a file for reading and takes its size; a missing file counts as empty, as its size reads 0.
ReadStatus openForRead(const char16_t* path, UniqueFd& fd, std::uint64_t& size, std::uint32_t& error) {
    const auto native = path ? platform::toNativePath(path) : std::filesystem::path();
    if (native.empty())
        return ReadStatus::Empty;
    fd = UniqueFd(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        error = lastError();
        return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Empty : ReadStatus::OpenFailed;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return ReadStatus::Empty;
    size = static_cast<std::uint64_t>(st.st_size);
    if (size > kMaxFileBytes)
        return ReadStatus::NoMemory;
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return ReadStatus::Ok;
}

bool readExactly(int fd, void* buffer, std::size_t size) {
    auto* at = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t r = ::read(fd, at, size);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        at += r;
        size -= static_cast<std::size_t>(r);
    }
    return true;
}

// A whole file into the bytes that place(size) gives room for, logging a failure with the reader's message;
// 0 or a result code.
template <class Place>
std::uint32_t readFileInto(const char16_t* path, const char16_t* message, Place&& place) {
    UniqueFd fd;
    std::uint64_t size = 0;
    std::uint32_t error = 0;
    switch (openForRead(path, fd, size, error)) {
    case ReadStatus::Empty:
        KBX_LOG_ERR(message, pathExtra(path), kLogEmpty);
        return CsvParserWriter::ResultEmptyFile;
    case ReadStatus::OpenFailed:
        KBX_LOG_ERR(message, pathExtra(path), kLogOpen);
        KBX_LOG_SYSERR(message, error);
        return CsvParserWriter::ResultOpenFailed;
    case ReadStatus::NoMemory:
        KBX_LOG_ERR(kAllocFailed, u"", kLogAlloc);
        return CsvParserWriter::ResultNoMemory;
    case ReadStatus::Ok:
        break;
    }
    char* room = nullptr;
    try {
        room = place(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        KBX_LOG_ERR(kAllocFailed, u"", kLogAlloc);
        return CsvParserWriter::ResultNoMemory;
    }
    if (!readExactly(fd.get(), room, static_cast<std::size_t>(size))) {
        error = lastError();
        KBX_LOG_ERR(message, pathExtra(path), kLogOpen);
        KBX_LOG_SYSERR(message, error);
        return CsvParserWriter::ResultOpenFailed;
    }
    return CsvParserWriter::ResultOk;
}

// Saves the file at path whole: write fills the new file's descriptor (false when a write failed); 0 or a
// writer's result code, logged with the writer's message.
template <class Write> std::uint32_t saveFile(const char16_t* path, const char16_t* message, Write&& write) {
    const auto native = path ? platform::toNativePath(path) : std::filesystem::path();
    platform::AtomicFile file;
    if (native.empty() || !file.create(native)) {
        const std::uint32_t error = native.empty() ? ERROR_PATH_NOT_FOUND : lastError();
        KBX_LOG_ERR(message, pathExtra(path), kLogCreate);
        KBX_LOG_SYSERR(message, error);
        return CsvParserWriter::ResultOpenFailed;
    }
    if (!write(file.fd()) || !file.commit()) {
        const std::uint32_t error = lastError();
        KBX_LOG_ERR(message, pathExtra(path), kLogShortWrite);
        KBX_LOG_SYSERR(message, error);
        return CsvParserWriter::ResultShortWrite;
    }
    return CsvParserWriter::ResultOk;
}

// UTF-8 to UTF-16, ASCII eight bytes at a time; other runs through the code page layer (invalid bytes become
// U+FFFD). Multi-byte sequences never hold ASCII bytes, so cutting at ASCII is safe. Returns the units
// written. A sequence never gives more units than it has bytes, and each run is read before its units are
// written, so the output may lie in the same buffer as long as it starts at least half the input's length
// before the input, counted in bytes (see decodeInPlace).
std::size_t decodeUtf8Units(const unsigned char* s, std::size_t n, char16_t* o) {
    std::size_t w = 0;
    std::size_t i = 0;
    const std::string_view bytes(reinterpret_cast<const char*>(s), n);
    while (i < n) {
        if (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                unsigned char block[8];
                std::memcpy(block, s + i, 8);
                for (int k = 0; k < 8; ++k)
                    o[w + k] = block[k];
                w += 8;
                i += 8;
                continue;
            }
        }
        if (s[i] < 0x80) {
            o[w++] = s[i++];
            continue;
        }
        std::size_t j = i;
        while (j < n && s[j] >= 0x80)
            ++j;
        const std::u16string part = platform::utf8ToUtf16(bytes.substr(i, j - i));
        std::memcpy(o + w, part.data(), part.size() * sizeof(char16_t));
        w += part.size();
        i = j;
    }
    return w;
}

void decodeUtf8(std::string_view bytes, std::u16string& out) {
    out.resize(bytes.size());
    out.resize(
        decodeUtf8Units(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data()));
}

// The UTF-16 unit of every byte of a single-byte page, made once per page from the code page layer; null for
// pages that are not single-byte (their bytes cannot be decoded one by one).
const std::array<char16_t, 256>* singleByteTable(std::uint32_t page) {
    auto make = [](std::uint32_t cp) -> std::optional<std::array<char16_t, 256>> {
        std::string bytes(256, '\0');
        for (int b = 0; b < 256; ++b)
            bytes[std::size_t(b)] = static_cast<char>(b);
        const std::optional<std::u16string> units = platform::toUtf16(cp, bytes, false);
        if (!units || units->size() != 256)
            return std::nullopt;
        std::array<char16_t, 256> table;
        std::copy(units->begin(), units->end(), table.begin());
        return table;
    };
    static const std::optional<std::array<char16_t, 256>> tables[] = {make(1250), make(1251), make(1252)};
    const std::size_t at = page == 1250 ? 0 : page == 1251 ? 1 : page == 1252 ? 2 : 3;
    return at < 3 && tables[at] ? &*tables[at] : nullptr;
}

// Appends the UTF-16 text as UTF-8.
void appendUtf8(std::u16string_view text, std::string& out) {
    const bool ascii = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
    if (ascii) {
        const std::size_t at = out.size();
        out.resize(at + text.size());
        std::transform(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(at),
                       [](char16_t c) { return static_cast<char>(c); });
    } else {
        out += platform::utf16ToUtf8(text);
    }
}

// A field as a double quote, the text with its double quotes doubled, a double quote; Append takes runs.
template <class Append> void appendQuoted(std::u16string_view value, Append&& append) {
    append(u"\"");
    std::size_t from = 0;
    for (std::size_t q = value.find(u'"'); q != std::u16string_view::npos; q = value.find(u'"', q + 1)) {
        append(value.substr(from, q + 1 - from));
        append(u"\"");
        from = q + 1;
    }
    append(value.substr(from));
    append(u"\"");
}

// A header line's text: line ends become blanks, so that the line stays one line.
std::u16string headerLine(const char16_t* text) {
    std::u16string line(text ? std::u16string_view(text) : std::u16string_view());
    std::replace_if(line.begin(), line.end(), isLineEnd, u' ');
    return line;
}

std::u16string decimal(std::int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The value of the leading decimal digits (0 when none), held at the type's maximum.
std::uint32_t leadingNumber(std::u16string_view text, std::uint32_t limit) {
    std::uint64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            break;
        value = std::min<std::uint64_t>(value * 10 + (c - u'0'), limit);
    }
    return static_cast<std::uint32_t>(value);
}

// Lines of a TXT data file: [start, end) is the line's text, next the start of the following line. A line end
// at the very end of the text starts no further line.
struct TxtLine {
    std::size_t start;
    std::size_t end;
    std::size_t next;
    bool empty() const { return start == end; }
};

std::vector<TxtLine> txtLines(std::u16string_view text) {
    std::vector<TxtLine> lines;
    std::size_t pos = 0;
    const std::size_t n = text.size();
    while (pos < n) {
        std::size_t e = pos;
        while (e < n && !isLineEnd(text[e]))
            ++e;
        std::size_t next = e;
        if (e < n)
            next = e + ((text[e] == u'\r' && e + 1 < n && text[e + 1] == u'\n') ? 2 : 1);
        lines.push_back({pos, e, next});
        pos = next;
    }
    return lines;
}

enum class TxtMode { Break, Fixed };

// "[break=N" or "[fixed=N" (N the leading digits; none give 0; anything after them is ignored).
bool txtDirective(std::u16string_view line, TxtMode& mode, std::uint32_t& count) {
    if (line.size() < 7)
        return false;
    const std::u16string_view head = line.substr(0, 7);
    if (head == u"[break=")
        mode = TxtMode::Break;
    else if (head == u"[fixed=")
        mode = TxtMode::Fixed;
    else
        return false;
    count = leadingNumber(line.substr(7), std::numeric_limits<std::uint32_t>::max());
    return true;
}

std::size_t emptyRun(const std::vector<TxtLine>& lines, std::size_t from) {
    std::size_t to = from;
    while (to < lines.size() && lines[to].empty())
        ++to;
    return to - from;
}

enum class TxtReader { Csv, Import, FilePrint };

// Decodes the file's bytes, which fill the second half of text's buffer (text holds as many units as the
// file has bytes), into text. UTF-8 and the single-byte pages are decoded within the buffer, the units
// written never reaching the bytes still to be read, so a large file is never held twice; the other pages
// go through the code page layer.
TextDecoding decodeInPlace(std::u16string& text, std::uint32_t& encoding) {
    const std::size_t n = text.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + n;
    const std::string_view view(reinterpret_cast<const char*>(bytes), n);
    const bool mark = view.substr(0, 3) == "\xEF\xBB\xBF";
    if (encoding == 0)
        encoding = mark && n >= 4 ? std::uint32_t(StringEncode::EncodingUtf8)
                                  : AnsiEncodingKind(getSystemLanguageIndex());
    if (encoding == StringEncode::EncodingUtf8) {
        const std::size_t skip = mark ? 3 : 0;
        text.resize(decodeUtf8Units(bytes + skip, n - skip, text.data()));
        return TextDecoding::Ok;
    }
    const std::uint32_t page = StringEncode::codePageOf(AnsiEncodingKind(getSystemLanguageIndex()));
    if (!platform::isCodePageSupported(page))
        return TextDecoding::NoDecoder;
    if (const std::array<char16_t, 256>* table = singleByteTable(page)) {
        char16_t* o = text.data();
        for (std::size_t i = 0; i < n; ++i)
            o[i] = (*table)[bytes[i]];
        return TextDecoding::Ok;
    }
    const std::string copy(view);
    return decodeTextFile(copy, encoding, text);
}

// Reads and decodes a CSV or TXT file, logging as the reader does; 0 or a result code.
// A large file's text is asked for in huge pages before it is first touched: reading a file of a million
// records into small pages spends most of the import in page faults.
void adviseHugePages(void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin,
                  MADV_HUGEPAGE); // advice only: ignored if refused
}

std::uint32_t readTextFile(const char16_t* path, std::uint32_t& encoding, TxtReader reader,
                           const char16_t* message, std::u16string& text) {
    if (const std::uint32_t result = readFileInto(path, message, [&](std::size_t size) {
            text.reserve(size);
            adviseHugePages(text.data(), size * sizeof(char16_t));
            text.assign(size, u'\0');
            return reinterpret_cast<char*>(text.data()) + size;
        })) {
        text.clear();
        return result;
    }
    const std::uint32_t asked = encoding;
    switch (decodeInPlace(text, encoding)) {
    case TextDecoding::NoDecoder:
        // File Print has always reported a missing converter as memory.
        KBX_LOG_ERR(reader == TxtReader::FilePrint ? kAllocFailed : message, u"", kLogAlloc);
        return CsvParserWriter::ResultNoMemory;
    case TextDecoding::Failed:
        KBX_LOG_ERR(message, u"", kLogDecode);
        return CsvParserWriter::ResultNoMemory;
    case TextDecoding::Ok:
        break;
    }
    const bool utf8 = encoding == StringEncode::EncodingUtf8;
    if (reader == TxtReader::Csv && asked == 0)
        kbxlog::debug(utf8 ? u"Encoding of File is UTF-8" : u"Encoding of File is ANSI");
    else if (reader == TxtReader::Csv)
        kbxlog::debug(utf8 ? u"Selected UTF-8" : u"Selected ANSI");
    else if (asked == 0)
        kbxlog::debug(utf8 ? u"Encoding of File is identified as UTF-8"
                           : u"Encoding of File is identified as ANSI");
    return CsvParserWriter::ResultOk;
}

} // namespace

void DatabaseFileHeader::encode(std::uint8_t (&out)[kSize]) const {
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            out[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    std::memcpy(out, magic.data(), 4);
    put32(4, kind);
    std::memcpy(out + 8, version.data(), 4);
    put32(12, reserved);
}

DatabaseFileHeader DatabaseFileHeader::decode(const std::uint8_t (&in)[kSize]) {
    auto get32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v |= static_cast<std::uint32_t>(in[at + k]) << (8 * k);
        return v;
    };
    DatabaseFileHeader header;
    std::memcpy(header.magic.data(), in, 4);
    header.kind = get32(4);
    std::memcpy(header.version.data(), in + 8, 4);
    header.reserved = get32(12);
    return header;
}

std::u16string_view CsvRecords::field(std::size_t record, std::size_t n) const {
    const std::size_t index = firstField(record) + n;
    const std::size_t start = fieldStart(index);
    return std::u16string_view(text_.data() + start, fieldEnds_[index] - start);
}

void CsvRecords::addField(std::u16string_view text) {
    text_.append(text);
    fieldEnds_.push_back(static_cast<std::uint32_t>(text_.size()));
    text_.push_back(u'\0');
}

CsvRecords SplitCsvFields(std::u16string_view text) {
    return splitCsvInPlace(std::u16string(text), 0);
}

// Fields are unescaped into the front of the text itself, each followed by a zero: the write position never
// passes the read one, as every field but the last is followed by a separator or a quote that is not kept,
// and the last one's zero may take the place of the string's own terminator.
CsvRecords splitCsvInPlace(std::u16string&& source, std::size_t from) {
    CsvRecords out;
    out.text_ = std::move(source);
    char16_t* t = out.text_.data();
    const std::size_t n = out.text_.size();
    std::size_t i = std::min(from, n);
    std::size_t w = 0;
    // At most one field after each comma or line end: room for all of them at once, never a doubling.
    std::size_t separators = 0, lineEnds = 0;
    for (std::size_t k = i; k < n; ++k) {
        separators += t[k] == u',';
        lineEnds += t[k] == u'\n' || (t[k] == u'\r' && (k + 1 == n || t[k + 1] != u'\n'));
    }
    out.fieldEnds_.reserve(separators + lineEnds + 1);
    out.recordEnds_.reserve(lineEnds + 1);
    auto addField = [&] {
        out.fieldEnds_.push_back(static_cast<std::uint32_t>(w));
        t[w++] = u'\0';
    };
    auto lineEndLength = [&] { return (t[i] == u'\r' && i + 1 < n && t[i + 1] == u'\n') ? 2 : 1; };
    auto passLineEnd = [&] {
        i += lineEndLength();
        out.endRecord();
    };
    while (i < n) {
        if (t[i] == u'"') {
            ++i;
            if (i < n && t[i] != u',' && !isLineEnd(t[i])) {
                bool cut = false; // a line end ended the value: skip to its closing quote
                while (i < n) {
                    const char16_t c = t[i];
                    if (c == u'"') {
                        const bool last = i + 1 == n;
                        if (!last && t[i + 1] == u'"') {
                            if (!cut)
                                t[w++] = u'"';
                            i += 2;
                            continue;
                        }
                        if (last || t[i + 1] == u',' || isLineEnd(t[i + 1])) {
                            ++i;
                            break;
                        }
                    } else if (isLineEnd(c)) {
                        cut = true;
                    }
                    if (!cut)
                        t[w++] = c;
                    ++i;
                }
            }
            addField();
            if (i == n)
                break;
            if (t[i] == u',') {
                ++i;
                if (i < n && isLineEnd(t[i]))
                    passLineEnd();
            } else {
                passLineEnd();
            }
            continue;
        }
        const std::size_t start = w;
        while (i < n && t[i] != u',' && !isLineEnd(t[i]))
            t[w++] = t[i++];
        if (i == n) {
            if (w > start)
                addField();
            break;
        }
        // The field's zero may take the place of the separator: it is read first.
        if (t[i] == u',') {
            addField();
            ++i;
        } else {
            const std::size_t step = lineEndLength();
            if (w > start)
                addField();
            i += step;
            out.endRecord();
        }
    }
    if (out.openFieldCount() > 0)
        out.endRecord();
    // A last zero at n is the string's own terminator; the capacity is kept, so nothing is copied.
    out.text_.resize(std::min(w, n));
    return out;
}

bool parseDatabaseFile(std::string_view bytes, DatabaseFileContents& out) {
    if (bytes.size() < DatabaseFileHeader::kSize)
        return false;
    std::uint8_t head[DatabaseFileHeader::kSize];
    std::memcpy(head, bytes.data(), sizeof head);
    out.header = DatabaseFileHeader::decode(head);
    if (!out.header.hasMagic())
        return false;
    const std::string_view body = bytes.substr(DatabaseFileHeader::kSize);
    std::u16string text(body.size() / 2, u'\0');
    for (std::size_t k = 0; k < text.size(); ++k)
        text[k] = static_cast<char16_t>(static_cast<unsigned char>(body[2 * k]) |
                                        (static_cast<unsigned char>(body[2 * k + 1]) << 8));
    parseDatabaseText(std::move(text), out);
    return true;
}

void parseDatabaseText(std::u16string&& text, DatabaseFileContents& out) {
    const std::u16string_view view(text);
    std::size_t pos = 0;
    // A line without a line end is not taken; the next one is looked for from the same place.
    auto line = [&](OwnedWideString& into) {
        const std::size_t e = view.find_first_of(u"\r\n", pos);
        if (e == std::u16string_view::npos) {
            into.reset();
            return;
        }
        into = OwnedWideString(view.substr(pos, e - pos));
        pos = e + ((view[e] == u'\r' && e + 1 < view.size() && view[e + 1] == u'\n') ? 2 : 1);
    };
    line(out.version);
    line(out.name);
    const std::size_t e = view.find_first_of(u"\r\n", pos);
    const std::size_t lineEnd = e == std::u16string_view::npos ? view.size() : e;
    out.number = static_cast<std::int32_t>(
        leadingNumber(view.substr(pos, lineEnd - pos), std::numeric_limits<std::int32_t>::max()));
    if (e != std::u16string_view::npos)
        pos = e + ((view[e] == u'\r' && e + 1 < view.size() && view[e + 1] == u'\n') ? 2 : 1);
    out.records = splitCsvInPlace(std::move(text), pos);
}

namespace {

// The bytes of a database file, handed to sink(bytes, count) a buffer at a time (false from the sink stops
// the writing); false when the sink failed. One pass over the values, so that large files cost little.
template <class Sink>
bool streamDatabaseFile(const DatabaseFileHeader& header, const char16_t* version, const char16_t* name,
                        std::int32_t number, const DatabaseFileRows& rows, Sink&& sink) {
    constexpr std::size_t kBuffer = std::size_t{1} << 16;
    std::unique_ptr<char[]> buffer(new char[kBuffer]);
    char* const begin = buffer.get();
    char* const end = begin + kBuffer;
    char* o = begin;
    bool ok = true;
    auto flush = [&] {
        ok = ok && sink(begin, static_cast<std::size_t>(o - begin));
        o = begin;
    };
    auto unit = [&](char16_t c) {
        if (end - o < 2)
            flush();
        *o++ = static_cast<char>(c & 0xFF);
        *o++ = static_cast<char>(c >> 8);
    };
    std::uint8_t headBytes[DatabaseFileHeader::kSize];
    header.encode(headBytes);
    std::memcpy(o, headBytes, sizeof headBytes);
    o += sizeof headBytes;
    std::u16string head = headerLine(version);
    head += u"\r\n";
    head += headerLine(name);
    head += u"\r\n";
    head += decimal(number);
    head += u"\r\n";
    for (char16_t c : head)
        unit(c);
    auto row = [&](std::size_t count, auto&& value) {
        for (std::size_t f = 0; f < count; ++f) {
            if (f)
                unit(u',');
            unit(u'"');
            if (const char16_t* p = value(f)) {
                for (; *p; ++p) {
                    unit(*p);
                    if (*p == u'"')
                        unit(u'"');
                }
            }
            unit(u'"');
        }
    };
    const std::size_t total = rows.head.size() + rows.records.size();
    for (std::size_t r = 0; r < total && ok; ++r) {
        if (r) {
            unit(u'\r');
            unit(u'\n');
        }
        if (r < rows.head.size()) {
            const std::span<const OwnedWideString> texts = rows.head[r];
            row(texts.size(), [&](std::size_t f) { return texts[f].get(); });
        } else {
            const RecordValues& values = rows.records[r - rows.head.size()].values;
            row(values.size(), [&](std::size_t f) { return values.get(f); });
        }
    }
    flush();
    return ok;
}

} // namespace

std::string encodeDatabaseFile(const DatabaseFileHeader& header, const char16_t* version,
                               const char16_t* name, std::int32_t number,
                               std::span<const std::span<const OwnedWideString>> records) {
    std::string out;
    streamDatabaseFile(header, version, name, number, DatabaseFileRows{records, {}},
                       [&out](const char* bytes, std::size_t n) {
                           out.append(bytes, n);
                           return true;
                       });
    return out;
}

std::string encodeCsvUtf8(const DatabaseSet& set, bool withFieldNames) {
    std::string out;
    const Database* database = set.firstDatabase();
    if (!database)
        return out;
    auto append = [&](std::u16string_view text) { appendUtf8(text, out); };
    auto line = [&](const auto& texts) {
        if (out.empty())
            out.assign("\xEF\xBB\xBF");
        for (std::size_t f = 0; f < texts.size(); ++f) {
            if (f)
                out.push_back(',');
            appendQuoted(texts[f].view(), append);
        }
    };
    if (withFieldNames) {
        line(database->table.fieldNames);
        out.append("\r\n");
    }
    bool first = true;
    for (const DatabaseRecord& record : database->records) {
        if (record.printMark != 1)
            continue;
        if (!first)
            out.append("\r\n");
        line(record.values);
        first = false;
    }
    return out;
}

CsvRecords parseTxtRecords(std::u16string_view text) {
    CsvRecords out;
    const std::vector<TxtLine> lines = txtLines(text);
    TxtMode mode = TxtMode::Break;
    std::uint32_t count = 1;
    std::uint32_t taken = 0; // lines of the current fixed-mode record
    auto lineText = [&](const TxtLine& l) { return text.substr(l.start, l.end - l.start); };
    for (std::size_t li = 0; li < lines.size();) {
        const std::u16string_view line = lineText(lines[li]);
        if (count == 0) {
            out.addField(line);
            ++li;
            continue;
        }
        TxtMode newMode = mode;
        std::uint32_t newCount = count;
        if (!line.empty() && txtDirective(line, newMode, newCount)) {
            // A record begun before the directive is kept as it stands.
            if (out.openFieldCount() > 0)
                out.endRecord();
            mode = newMode;
            count = newCount;
            taken = 0;
            ++li;
            continue;
        }
        if (mode == TxtMode::Fixed) {
            out.addField(line);
            if (++taken == count) {
                out.endRecord();
                taken = 0;
            }
            ++li;
            continue;
        }
        if (!line.empty()) {
            out.addField(line);
            ++li;
            continue;
        }
        // A run of empty lines: every N of them end a record; the rest are empty fields.
        const std::size_t run = emptyRun(lines, li);
        for (std::size_t k = 0; k < run / count; ++k)
            out.endRecord();
        for (std::size_t k = 0; k < run % count; ++k)
            out.addField(u"");
        li += run;
    }
    if (out.openFieldCount() > 0)
        out.endRecord();
    return out;
}

std::vector<std::u16string> parseTxtBlocks(std::u16string_view text) {
    std::vector<std::u16string> blocks;
    const std::vector<TxtLine> lines = txtLines(text);
    TxtMode mode = TxtMode::Break;
    std::uint32_t count = 1;
    std::uint32_t taken = 0;
    std::size_t blockStart = 0;
    std::size_t lastTextEnd = std::u16string_view::npos; // end of the block's last non-empty line
    auto startBlock = [&](std::size_t at) {
        blockStart = at;
        lastTextEnd = std::u16string_view::npos;
        taken = 0;
    };
    auto endBlockAtText = [&] {
        blocks.emplace_back(lastTextEnd == std::u16string_view::npos
                                ? std::u16string_view()
                                : text.substr(blockStart, lastTextEnd - blockStart));
    };
    for (std::size_t li = 0; li < lines.size();) {
        const TxtLine& l = lines[li];
        const std::u16string_view line = text.substr(l.start, l.end - l.start);
        if (count == 0)
            break; // the rest of the text is one block
        TxtMode newMode = mode;
        std::uint32_t newCount = count;
        if (!line.empty() && txtDirective(line, newMode, newCount)) {
            // A block begun before the directive ends there rather than being dropped.
            if (lastTextEnd != std::u16string_view::npos)
                endBlockAtText();
            mode = newMode;
            count = newCount;
            startBlock(l.next);
            ++li;
            continue;
        }
        if (mode == TxtMode::Fixed) {
            if (!line.empty())
                lastTextEnd = l.end;
            if (++taken == count) {
                blocks.emplace_back(text.substr(blockStart, l.end - blockStart));
                startBlock(l.next);
            }
            ++li;
            continue;
        }
        if (!line.empty()) {
            lastTextEnd = l.end;
            ++li;
            continue;
        }
        const std::size_t run = emptyRun(lines, li);
        const std::size_t ends = run / count;
        if (ends > 0) {
            endBlockAtText();
            for (std::size_t k = 1; k < ends; ++k)
                blocks.emplace_back();
            // The rest of the run are empty lines at the start of the next block.
            startBlock(lines[li + ends * count - 1].next);
        }
        li += run;
    }
    if (blockStart < text.size())
        blocks.emplace_back(text.substr(blockStart));
    return blocks;
}

TextDecoding decodeTextFile(std::string_view bytes, std::uint32_t& encoding, std::u16string& out) {
    if (encoding == 0) {
        const bool mark = bytes.size() >= 4 && bytes.substr(0, 3) == "\xEF\xBB\xBF";
        encoding =
            mark ? std::uint32_t(StringEncode::EncodingUtf8) : AnsiEncodingKind(getSystemLanguageIndex());
    }
    if (encoding == StringEncode::EncodingUtf8) {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
            bytes.remove_prefix(3);
        decodeUtf8(bytes, out);
        return TextDecoding::Ok;
    }
    const std::uint32_t page = StringEncode::codePageOf(AnsiEncodingKind(getSystemLanguageIndex()));
    if (!platform::isCodePageSupported(page))
        return TextDecoding::NoDecoder;
    if (const std::array<char16_t, 256>* table = singleByteTable(page)) {
        out.resize(bytes.size());
        std::transform(bytes.begin(), bytes.end(), out.begin(),
                       [table](char b) { return (*table)[static_cast<unsigned char>(b)]; });
        return TextDecoding::Ok;
    }
    std::optional<std::u16string> text = platform::toUtf16(page, bytes, false);
    if (!text)
        return TextDecoding::Failed;
    out = std::move(*text);
    return TextDecoding::Ok;
}

std::uint32_t CsvParserWriter::ReadDatabaseFile(const char16_t* path, DatabaseFileContents& out) {
    UniqueFd fd;
    std::uint64_t size = 0;
    std::uint32_t error = 0;
    switch (openForRead(path, fd, size, error)) {
    case ReadStatus::Empty:
        KBX_LOG_ERR(kReadDatabaseFailed, pathExtra(path), kLogEmpty);
        return ResultEmptyFile;
    case ReadStatus::OpenFailed:
        KBX_LOG_ERR(kReadDatabaseFailed, pathExtra(path), kLogOpen);
        KBX_LOG_SYSERR(kReadDatabaseFailed, error);
        return ResultOpenFailed;
    case ReadStatus::NoMemory:
        KBX_LOG_ERR(kAllocFailed, u"", kLogAlloc);
        return ResultNoMemory;
    case ReadStatus::Ok:
        break;
    }
    std::uint8_t head[DatabaseFileHeader::kSize];
    DatabaseFileContents contents;
    const std::size_t headBytes = std::min<std::uint64_t>(size, sizeof head);
    if (!readExactly(fd.get(), head, headBytes)) {
        error = lastError();
        KBX_LOG_ERR(kReadDatabaseFailed, pathExtra(path), kLogOpen);
        KBX_LOG_SYSERR(kReadDatabaseFailed, error);
        return ResultOpenFailed;
    }
    contents.header = DatabaseFileHeader::decode(head);
    if (headBytes < sizeof head || !contents.header.hasMagic()) {
        KBX_LOG_ERR(kReadDatabaseFailed, pathExtra(path), kLogMagic);
        return ResultBadMagic;
    }
    // The text goes straight into UTF-16 storage; an odd last byte is left out.
    std::u16string text;
    try {
        text.resize((size - sizeof head) / 2);
    } catch (const std::bad_alloc&) {
        KBX_LOG_ERR(kAllocFailed, u"", kLogAlloc);
        return ResultNoMemory;
    }
    if (!readExactly(fd.get(), text.data(), text.size() * 2)) {
        error = lastError();
        KBX_LOG_ERR(kReadDatabaseFailed, pathExtra(path), kLogOpen);
        KBX_LOG_SYSERR(kReadDatabaseFailed, error);
        return ResultOpenFailed;
    }
    fd.reset();
    if constexpr (std::endian::native == std::endian::big) {
        for (char16_t& c : text)
            c = static_cast<char16_t>((c >> 8) | (c << 8));
    }
    parseDatabaseText(std::move(text), contents);
    out = std::move(contents);
    return ResultOk;
}

std::uint32_t CsvParserWriter::WriteDatabaseFile(const char16_t* path,
                                                 std::span<const std::span<const OwnedWideString>> records,
                                                 const DatabaseFileHeader& header, const char16_t* version,
                                                 const char16_t* name, std::int32_t number) {
    return WriteDatabaseFile(path, DatabaseFileRows{records, {}}, header, version, name, number);
}

std::uint32_t CsvParserWriter::WriteDatabaseFile(const char16_t* path, const DatabaseFileRows& rows,
                                                 const DatabaseFileHeader& header, const char16_t* version,
                                                 const char16_t* name, std::int32_t number) {
    try {
        return saveFile(path, kWriteDatabaseFailed, [&](int fd) {
            return streamDatabaseFile(
                header, version, name, number, rows,
                [fd](const char* bytes, std::size_t n) { return platform::writeAll(fd, bytes, n); });
        });
    } catch (const std::bad_alloc&) {
        KBX_LOG_ERR(kAllocFailed, u"", kLogAlloc);
        return ResultNoMemory;
    }
}

std::uint32_t CsvParserWriter::ReadCsvFile(const char16_t* path, std::uint32_t& encoding, CsvRecords& out) {
    std::u16string text;
    if (const std::uint32_t result = readTextFile(path, encoding, TxtReader::Csv, kReadCsvFailed, text))
        return result;
    out = splitCsvInPlace(std::move(text), 0);
    return ResultOk;
}

std::uint32_t CsvParserWriter::WriteCsvFileUtf8(const char16_t* path, const DatabaseSet& set,
                                                std::uint32_t fieldNameChoice) {
    std::string bytes;
    try {
        bytes = encodeCsvUtf8(set, fieldNameChoice == 1);
    } catch (const std::bad_alloc&) {
        KBX_LOG_ERR(kAllocFailed, u"", kLogAlloc);
        return ResultNoMemory;
    }
    if (fieldNameChoice == 1)
        kbxlog::debug(u"Export to CSV File in UTF-8: Write Field Name: OK");
    const std::uint32_t result =
        saveFile(path, kWriteCsvFailed, [&bytes](int fd) { return platform::writeAll(fd, bytes); });
    if (result == ResultOk)
        kbxlog::debug(u"Export to CSV File in UTF-8: Write Record: OK");
    return result;
}

std::uint32_t CsvParserWriter::ReadTxtFile(const char16_t* path, std::uint32_t& encoding, CsvRecords& out) {
    std::u16string text;
    if (const std::uint32_t result = readTextFile(path, encoding, TxtReader::Import, kReadTxtFailed, text))
        return result;
    out = parseTxtRecords(text);
    return ResultOk;
}

std::uint32_t CsvParserWriter::ReadTxtFileForFilePrint(const char16_t* path, std::uint32_t& encoding,
                                                       std::vector<std::u16string>& out) {
    std::u16string text;
    if (const std::uint32_t result =
            readTextFile(path, encoding, TxtReader::FilePrint, kReadTxtPrintFailed, text))
        return result;
    out = parseTxtBlocks(text);
    return ResultOk;
}
