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
#include <functional>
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
// Opens a file for reading, logging a failure with the reader's message; 0 or a result code.
std::uint32_t openLogged(const char16_t* path, const char16_t* message, UniqueFd& fd, std::uint64_t& size) {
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
    return CsvParserWriter::ResultOk;
}

std::uint32_t readFailed(const char16_t* path, const char16_t* message) {
    const std::uint32_t error = lastError();
    KBX_LOG_ERR(message, pathExtra(path), kLogOpen);
    KBX_LOG_SYSERR(message, error);
    return CsvParserWriter::ResultOpenFailed;
}

template <class Place>
std::uint32_t readFileInto(const char16_t* path, const char16_t* message, Place&& place) {
    UniqueFd fd;
    std::uint64_t size = 0;
    if (const std::uint32_t result = openLogged(path, message, fd, size))
        return result;
    char* room = nullptr;
    try {
        room = place(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        KBX_LOG_ERR(kAllocFailed, u"", kLogAlloc);
        return CsvParserWriter::ResultNoMemory;
    }
    if (!readExactly(fd.get(), room, static_cast<std::size_t>(size)))
        return readFailed(path, message);
    return CsvParserWriter::ResultOk;
}

// Creates the new file that replaces path when committed; 0 or a writer's result code, logged with the
// writer's message.
std::uint32_t createLogged(const char16_t* path, const char16_t* message, platform::AtomicFile& file) {
    const auto native = path ? platform::toNativePath(path) : std::filesystem::path();
    if (native.empty() || !file.create(native)) {
        const std::uint32_t error = native.empty() ? ERROR_PATH_NOT_FOUND : lastError();
        KBX_LOG_ERR(message, pathExtra(path), kLogCreate);
        KBX_LOG_SYSERR(message, error);
        return CsvParserWriter::ResultOpenFailed;
    }
    return CsvParserWriter::ResultOk;
}

// Puts the new file in place when every write went well (written); 0 or the short write's code, logged.
std::uint32_t commitLogged(const char16_t* path, const char16_t* message, platform::AtomicFile& file,
                           bool written) {
    if (!written || !file.commit()) {
        const std::uint32_t error = lastError();
        file.discard();
        KBX_LOG_ERR(message, pathExtra(path), kLogShortWrite);
        KBX_LOG_SYSERR(message, error);
        return CsvParserWriter::ResultShortWrite;
    }
    return CsvParserWriter::ResultOk;
}

// Saves the file at path whole: write fills the new file's descriptor (false when a write failed); 0 or a
// writer's result code, logged with the writer's message.
template <class Write> std::uint32_t saveFile(const char16_t* path, const char16_t* message, Write&& write) {
    platform::AtomicFile file;
    if (const std::uint32_t result = createLogged(path, message, file))
        return result;
    const bool written = write(file.fd());
    return commitLogged(path, message, file, written);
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

// A decoding's result code, its failure logged as the reader logs it.
std::uint32_t decodingResult(TextDecoding decoding, TxtReader reader, const char16_t* message) {
    switch (decoding) {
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
    return CsvParserWriter::ResultOk;
}

// The reader's line on the encoding it detected (asked 0) or was given.
void logEncoding(TxtReader reader, std::uint32_t asked, std::uint32_t encoding) {
    const bool utf8 = encoding == StringEncode::EncodingUtf8;
    if (reader == TxtReader::Csv && asked == 0)
        kbxlog::debug(utf8 ? u"Encoding of File is UTF-8" : u"Encoding of File is ANSI");
    else if (reader == TxtReader::Csv)
        kbxlog::debug(utf8 ? u"Selected UTF-8" : u"Selected ANSI");
    else if (asked == 0)
        kbxlog::debug(utf8 ? u"Encoding of File is identified as UTF-8"
                           : u"Encoding of File is identified as ANSI");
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
    if (const std::uint32_t result = decodingResult(decodeInPlace(text, encoding), reader, message))
        return result;
    logEncoding(reader, asked, encoding);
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

namespace {

// The comma splitter over t[i, n), writing each field's units through out (put, endField, endRecord,
// dropRecord, fieldLength, openFields). With final false the text goes on after n: a record that reaches n
// (or whose end needs the unit at n, a CR that may be followed by LF) is dropped and the position where it
// starts is returned, to be split again with more text; with final true the whole text is split and n is
// returned. Every unit is read before the field that follows it is written, so out may write into t itself.
template <class Out>
std::size_t splitCsvText(const char16_t* t, std::size_t i, std::size_t n, bool final, Out& out) {
    std::size_t recordStart = i;
    auto open = [&] {
        out.dropRecord();
        return recordStart;
    };
    while (i < n) {
        if (t[i] == u'"') {
            ++i;
            if (i == n && !final)
                return open();
            if (i < n && t[i] != u',' && !isLineEnd(t[i])) {
                bool cut = false; // a line end ended the value: skip to its closing quote
                bool closed = false;
                while (i < n) {
                    const char16_t c = t[i];
                    if (c == u'"') {
                        const bool last = i + 1 == n;
                        if (last && !final)
                            return open();
                        if (!last && t[i + 1] == u'"') {
                            if (!cut)
                                out.put(u'"');
                            i += 2;
                            continue;
                        }
                        if (last || t[i + 1] == u',' || isLineEnd(t[i + 1])) {
                            ++i;
                            closed = true;
                            break;
                        }
                    } else if (isLineEnd(c)) {
                        cut = true;
                    }
                    if (!cut)
                        out.put(c);
                    ++i;
                }
                if (!closed && !final)
                    return open();
            }
            if (i == n) {
                out.endField();
                break;
            }
            const char16_t separator = t[i];
            out.endField();
            if (separator == u',') {
                ++i;
                if (i == n && !final)
                    return open();
                if (i == n || !isLineEnd(t[i]))
                    continue;
            }
            if (t[i] == u'\r' && i + 1 == n && !final)
                return open();
            i += (t[i] == u'\r' && i + 1 < n && t[i + 1] == u'\n') ? 2 : 1;
            out.endRecord();
            recordStart = i;
            continue;
        }
        while (i < n && t[i] != u',' && !isLineEnd(t[i]))
            out.put(t[i++]);
        if (i == n) {
            if (!final)
                return open();
            if (out.fieldLength() > 0)
                out.endField();
            break;
        }
        // The field's zero may take the place of the separator: it is read first.
        if (t[i] == u',') {
            out.endField();
            ++i;
            continue;
        }
        if (t[i] == u'\r' && i + 1 == n && !final)
            return open();
        const std::size_t step = (t[i] == u'\r' && i + 1 < n && t[i + 1] == u'\n') ? 2 : 1;
        if (out.fieldLength() > 0)
            out.endField();
        i += step;
        out.endRecord();
        recordStart = i;
    }
    if (!final)
        return i == recordStart ? i : open();
    if (out.openFields() > 0)
        out.endRecord();
    return n;
}

} // namespace

// Fields are unescaped into the front of the text itself, each followed by a zero: the write position never
// passes the read one, as every field but the last is followed by a separator or a quote that is not kept,
// and the last one's zero may take the place of the string's own terminator.
CsvRecords splitCsvInPlace(std::u16string&& source, std::size_t from) {
    struct InPlace {
        CsvRecords& records;
        char16_t* t;
        std::size_t w = 0;
        std::size_t fieldStart = 0;
        void put(char16_t c) { t[w++] = c; }
        std::size_t fieldLength() const { return w - fieldStart; }
        void endField() {
            records.fieldEnds_.push_back(static_cast<std::uint32_t>(w));
            t[w++] = u'\0';
            fieldStart = w;
        }
        void endRecord() { records.endRecord(); }
        void dropRecord() {}
        std::size_t openFields() const { return records.openFieldCount(); }
    };
    CsvRecords out;
    out.text_ = std::move(source);
    char16_t* t = out.text_.data();
    const std::size_t n = out.text_.size();
    const std::size_t i = std::min(from, n);
    // At most one field after each comma or line end: room for all of them at once, never a doubling.
    std::size_t separators = 0, lineEnds = 0;
    for (std::size_t k = i; k < n; ++k) {
        separators += t[k] == u',';
        lineEnds += t[k] == u'\n' || (t[k] == u'\r' && (k + 1 == n || t[k + 1] != u'\n'));
    }
    out.fieldEnds_.reserve(separators + lineEnds + 1);
    out.recordEnds_.reserve(lineEnds + 1);
    InPlace writer{out, t};
    splitCsvText(t, i, n, true, writer);
    // A last zero at n is the string's own terminator; the capacity is kept, so nothing is copied.
    out.text_.resize(std::min(writer.w, n));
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

// The bytes of a database file, handed to a sink a buffer at a time (false from the sink stops the writing):
// the header and its lines, then one row at a time, CR LF between rows. Values end at their first zero unit.
class DatabaseFileEncoder {
public:
    using Sink = std::function<bool(const char*, std::size_t)>;
    explicit DatabaseFileEncoder(Sink sink) : sink_(std::move(sink)), buffer_(new char[kBuffer]) {
        o_ = buffer_.get();
    }

    void begin(const DatabaseFileHeader& header, const char16_t* version, const char16_t* name,
               std::int32_t number) {
        std::uint8_t headBytes[DatabaseFileHeader::kSize];
        header.encode(headBytes);
        std::memcpy(o_, headBytes, sizeof headBytes);
        o_ += sizeof headBytes;
        std::u16string head = headerLine(version);
        head += u"\r\n";
        head += headerLine(name);
        head += u"\r\n";
        head += decimal(number);
        head += u"\r\n";
        units(head);
    }

    // A row of count fields, value(f) the text of field f.
    template <class Value> void row(std::size_t count, Value&& value) {
        if (rows_++)
            units(u"\r\n");
        for (std::size_t f = 0; f < count && ok_; ++f) {
            if (f)
                units(u",");
            field(value(f));
        }
    }

    bool finish() {
        flush();
        return ok_;
    }
    bool ok() const { return ok_; }

private:
    static constexpr std::size_t kBuffer = std::size_t{1} << 16;

    static char* store(char* o, char16_t c) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(o, &c, 2);
        } else {
            o[0] = static_cast<char>(c & 0xFF);
            o[1] = static_cast<char>(c >> 8);
        }
        return o + 2;
    }
    std::size_t room() const { return kBuffer - static_cast<std::size_t>(o_ - buffer_.get()); }
    void flush() {
        ok_ = ok_ && sink_(buffer_.get(), static_cast<std::size_t>(o_ - buffer_.get()));
        o_ = buffer_.get();
    }
    void units(std::u16string_view text) {
        for (char16_t c : text) {
            if (room() < 2)
                flush();
            o_ = store(o_, c);
        }
    }
    // A double quote, the value with its double quotes doubled, a double quote: a value that fits the
    // buffer (twice its length, both quotes) is written without a check per unit.
    void field(std::u16string_view value) {
        const std::size_t worst = (value.size() + 1) * 4;
        if (worst > room())
            flush();
        if (worst > room()) {
            units(u"\"");
            for (char16_t c : value) {
                if (c == 0)
                    break;
                units(c == u'"' ? std::u16string_view(u"\"\"") : std::u16string_view(&c, 1));
            }
            units(u"\"");
            return;
        }
        char* o = store(o_, u'"');
        for (char16_t c : value) {
            if (c == 0)
                break;
            o = store(o, c);
            if (c == u'"')
                o = store(o, c);
        }
        o_ = store(o, u'"');
    }

    Sink sink_;
    std::unique_ptr<char[]> buffer_;
    char* o_;
    std::size_t rows_ = 0;
    bool ok_ = true;
};

std::u16string_view viewOf(const char16_t* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

// The bytes of a database file through the encoder; false when the sink failed.
bool streamDatabaseFile(const DatabaseFileHeader& header, const char16_t* version, const char16_t* name,
                        std::int32_t number, const DatabaseFileRows& rows, DatabaseFileEncoder::Sink sink) {
    DatabaseFileEncoder encoder(std::move(sink));
    encoder.begin(header, version, name, number);
    for (const std::span<const OwnedWideString> texts : rows.head) {
        encoder.row(texts.size(), [&](std::size_t f) { return texts[f].view(); });
        if (!encoder.ok())
            return false;
    }
    for (const DatabaseRecord& record : rows.records) {
        encoder.row(record.values.size(), [&](std::size_t f) { return viewOf(record.values.get(f)); });
        if (!encoder.ok())
            return false;
    }
    return encoder.finish();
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

namespace {

// One line of the UTF-8 export: the mark first when nothing was written yet, then the quoted texts with
// commas between; text(f) gives field f.
template <class Text> void appendCsvLine(std::string& out, bool first, std::size_t count, Text&& text) {
    if (first)
        out.append("\xEF\xBB\xBF");
    auto append = [&](std::u16string_view run) { appendUtf8(run, out); };
    for (std::size_t f = 0; f < count; ++f) {
        if (f)
            out.push_back(',');
        appendQuoted(text(f), append);
    }
}

} // namespace

std::string encodeCsvUtf8(const DatabaseSet& set, bool withFieldNames) {
    std::string out;
    const Database* database = set.firstDatabase();
    if (!database)
        return out;
    auto line = [&](const auto& texts) {
        appendCsvLine(out, out.empty(), texts.size(), [&](std::size_t f) { return texts[f].view(); });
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
    if (const std::uint32_t result = openLogged(path, kReadDatabaseFailed, fd, size))
        return result;
    std::uint8_t head[DatabaseFileHeader::kSize];
    DatabaseFileContents contents;
    const std::size_t headBytes = std::min<std::uint64_t>(size, sizeof head);
    if (!readExactly(fd.get(), head, headBytes))
        return readFailed(path, kReadDatabaseFailed);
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
    if (!readExactly(fd.get(), text.data(), text.size() * 2))
        return readFailed(path, kReadDatabaseFailed);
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

namespace {

// Bytes of a text file to UTF-16 a piece at a time: each call decodes the bytes up to the last point where
// a character surely ends and says how many it took; the rest come again with the next piece.
class PieceDecoder {
public:
    // The encoding as resolved (1 UTF-8, else the system's ANSI page).
    explicit PieceDecoder(std::uint32_t encoding) : utf8_(encoding == StringEncode::EncodingUtf8) {
        if (!utf8_) {
            page_ = StringEncode::codePageOf(AnsiEncodingKind(getSystemLanguageIndex()));
            table_ = singleByteTable(page_);
        }
    }
    bool supported() const { return utf8_ || platform::isCodePageSupported(page_); }

    // Appends the units of bytes [0, cut) to out, cut returned; last: the bytes end the file.
    std::optional<std::size_t> decode(std::string_view bytes, bool last, std::u16string& out) const {
        const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t n = bytes.size();
        const std::size_t at = out.size();
        if (utf8_) {
            const std::size_t cut = last ? n : utf8Cut(s, n);
            out.resize(at + cut);
            out.resize(at + decodeUtf8Units(s, cut, out.data() + at));
            return cut;
        }
        if (table_) {
            out.resize(at + n);
            for (std::size_t i = 0; i < n; ++i)
                out[at + i] = (*table_)[s[i]];
            return n;
        }
        // The double-byte pages never use CR or LF as a trail byte: a piece cut after one is whole.
        std::size_t cut = n;
        if (!last) {
            while (cut > 0 && s[cut - 1] != '\r' && s[cut - 1] != '\n')
                --cut;
        }
        if (cut == 0)
            return 0;
        const std::optional<std::u16string> text = platform::toUtf16(page_, bytes.substr(0, cut), false);
        if (!text)
            return std::nullopt;
        out.append(*text);
        return cut;
    }

private:
    // The end of the last whole UTF-8 sequence among the last four bytes (any byte when they hold none).
    static std::size_t utf8Cut(const unsigned char* s, std::size_t n) {
        for (std::size_t k = 1; k <= 4 && k <= n; ++k) {
            const unsigned char b = s[n - k];
            if (b < 0x80)
                return n - k + 1;
            if (b >= 0xC0) {
                const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
                return k >= length ? n : n - k;
            }
        }
        return n;
    }

    bool utf8_;
    std::uint32_t page_ = 0;
    const std::array<char16_t, 256>* table_ = nullptr;
};

// Fills buffer [from, size) from the file as far as it goes; the bytes read, or nullopt on a read error.
std::optional<std::size_t> readSome(int fd, char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t r = ::read(fd, buffer + got, size - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return std::nullopt;
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

// Split records handed to the sink: fields are unescaped into a buffer of their own, so that a record cut
// by the end of a piece can be split again from the untouched text.
struct RecordEmitter {
    const CsvRecordSink& sink;
    std::vector<char16_t> buffer;
    char16_t* o = nullptr;
    char16_t* fieldStart = nullptr;
    std::vector<std::u16string_view> fields;
    bool stopped = false;

    void reset(std::size_t units) {
        if (buffer.size() < units)
            buffer.resize(units);
        o = fieldStart = buffer.data();
        fields.clear();
    }
    void put(char16_t c) { *o++ = c; }
    std::size_t fieldLength() const { return static_cast<std::size_t>(o - fieldStart); }
    void endField() {
        fields.emplace_back(fieldStart, fieldLength());
        fieldStart = o;
    }
    void endRecord() {
        if (!stopped && !sink(fields))
            stopped = true;
        dropRecord();
    }
    void dropRecord() {
        fields.clear();
        o = fieldStart = buffer.data();
    }
    std::size_t openFields() const { return fields.size(); }
};

} // namespace

std::uint32_t CsvParserWriter::StreamCsvFile(const char16_t* path, std::uint32_t& encoding,
                                             const CsvRecordSink& sink, std::size_t chunkBytes) {
    UniqueFd fd;
    std::uint64_t size = 0;
    if (const std::uint32_t result = openLogged(path, kReadCsvFailed, fd, size))
        return result;
    try {
        chunkBytes = std::max<std::size_t>(chunkBytes, 4);
        std::string bytes(chunkBytes, '\0');
        std::optional<std::size_t> got = readSome(fd.get(), bytes.data(), chunkBytes);
        if (!got)
            return readFailed(path, kReadCsvFailed);
        std::size_t have = *got;
        // Detection needs four bytes, which the first piece holds whenever the file does.
        const bool mark = std::string_view(bytes.data(), have).substr(0, 3) == "\xEF\xBB\xBF";
        const std::uint32_t asked = encoding;
        std::uint32_t resolved = encoding;
        if (resolved == 0)
            resolved = mark && have >= 4 ? std::uint32_t(StringEncode::EncodingUtf8)
                                         : AnsiEncodingKind(getSystemLanguageIndex());
        const PieceDecoder decoder(resolved);
        if (const std::uint32_t result =
                decodingResult(decoder.supported() ? TextDecoding::Ok : TextDecoding::NoDecoder,
                               TxtReader::Csv, kReadCsvFailed))
            return result;
        encoding = resolved;
        logEncoding(TxtReader::Csv, asked, encoding);
        std::size_t skip = resolved == StringEncode::EncodingUtf8 && mark ? 3 : 0;
        std::u16string text;
        RecordEmitter emitter{sink, {}, nullptr, nullptr, {}, false};
        bool last = have < chunkBytes;
        while (true) {
            const std::optional<std::size_t> used =
                decoder.decode(std::string_view(bytes.data() + skip, have - skip), last, text);
            if (!used)
                return decodingResult(TextDecoding::Failed, TxtReader::Csv, kReadCsvFailed);
            skip += *used;
            emitter.reset(text.size());
            const std::size_t rest = splitCsvText(text.data(), 0, text.size(), last, emitter);
            if (last || emitter.stopped)
                return ResultOk;
            text.erase(0, rest);
            // The bytes not decoded yet go first, then as many new ones as a piece holds.
            bytes.erase(0, skip);
            have -= skip;
            skip = 0;
            bytes.resize(have + chunkBytes);
            got = readSome(fd.get(), bytes.data() + have, chunkBytes);
            if (!got)
                return readFailed(path, kReadCsvFailed);
            have += *got;
            last = *got < chunkBytes;
        }
    } catch (const std::bad_alloc&) {
        KBX_LOG_ERR(kAllocFailed, u"", kLogAlloc);
        return ResultNoMemory;
    }
}

struct DatabaseFileStream::State {
    std::u16string path;
    platform::AtomicFile file;
    DatabaseFileEncoder encoder{
        [this](const char* bytes, std::size_t n) { return platform::writeAll(file.fd(), bytes, n); }};
};

DatabaseFileStream::DatabaseFileStream() = default;
DatabaseFileStream::~DatabaseFileStream() = default;

std::uint32_t DatabaseFileStream::create(const char16_t* path, const DatabaseFileHeader& header,
                                         const char16_t* version, const char16_t* name, std::int32_t number) {
    try {
        auto state = std::make_unique<State>();
        if (const std::uint32_t result = createLogged(path, kWriteDatabaseFailed, state->file))
            return result;
        state->path = path;
        state->encoder.begin(header, version, name, number);
        state_ = std::move(state);
        return CsvParserWriter::ResultOk;
    } catch (const std::bad_alloc&) {
        KBX_LOG_ERR(kAllocFailed, u"", kLogAlloc);
        return CsvParserWriter::ResultNoMemory;
    }
}

bool DatabaseFileStream::add(std::span<const std::u16string_view> fields) {
    state_->encoder.row(fields.size(), [&](std::size_t f) { return fields[f]; });
    return state_->encoder.ok();
}

bool DatabaseFileStream::add(std::span<const OwnedWideString> texts) {
    state_->encoder.row(texts.size(), [&](std::size_t f) { return texts[f].view(); });
    return state_->encoder.ok();
}

std::uint32_t DatabaseFileStream::commit() {
    const bool written = state_->encoder.finish();
    return commitLogged(state_->path.c_str(), kWriteDatabaseFailed, state_->file, written);
}

struct CsvUtf8Stream::State {
    std::u16string path;
    platform::AtomicFile file;
    std::string buffer;
    bool started = false; // a line was written: the mark is out
    bool records = false; // a record line was written: the next one follows CR LF
    bool ok = true;

    static constexpr std::size_t kFlushAt = std::size_t{1} << 16;
    bool flush() {
        ok = ok && platform::writeAll(file.fd(), buffer);
        buffer.clear();
        return ok;
    }
    template <class Text> bool line(std::size_t count, Text&& text) {
        appendCsvLine(buffer, !started, count, text);
        started = true;
        return buffer.size() < kFlushAt ? ok : flush();
    }
};

CsvUtf8Stream::CsvUtf8Stream() = default;
CsvUtf8Stream::~CsvUtf8Stream() = default;

std::uint32_t CsvUtf8Stream::create(const char16_t* path) {
    try {
        auto state = std::make_unique<State>();
        if (const std::uint32_t result = createLogged(path, kWriteCsvFailed, state->file))
            return result;
        state->path = path;
        state_ = std::move(state);
        return CsvParserWriter::ResultOk;
    } catch (const std::bad_alloc&) {
        KBX_LOG_ERR(kAllocFailed, u"", kLogAlloc);
        return CsvParserWriter::ResultNoMemory;
    }
}

bool CsvUtf8Stream::addFieldNames(std::span<const OwnedWideString> names) {
    const bool ok = state_->line(names.size(), [&](std::size_t f) { return names[f].view(); });
    state_->buffer.append("\r\n");
    kbxlog::debug(u"Export to CSV File in UTF-8: Write Field Name: OK");
    return ok;
}

bool CsvUtf8Stream::add(std::span<const std::u16string_view> fields) {
    if (state_->records)
        state_->buffer.append("\r\n");
    state_->records = true;
    return state_->line(fields.size(), [&](std::size_t f) {
        const std::u16string_view field = fields[f];
        return field.substr(0, field.find(u'\0'));
    });
}

std::uint32_t CsvUtf8Stream::commit() {
    const bool written = state_->flush();
    const std::uint32_t result = commitLogged(state_->path.c_str(), kWriteCsvFailed, state_->file, written);
    if (result == CsvParserWriter::ResultOk)
        kbxlog::debug(u"Export to CSV File in UTF-8: Write Record: OK");
    return result;
}
