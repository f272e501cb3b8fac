#pragma once
// The database's file formats: the .kxdb database file (a 16-byte header, then UTF-16LE text of three header
// lines and quoted comma-separated records), CSV import files (UTF-8 with a mark, or the system's ANSI code
// page), the UTF-8 CSV export and the TXT data files (one value a line, grouped by directives). The parsers
// and encoders work on memory; CsvParserWriter is the thin file shell around them, with the result codes and
// error lines the database link reports.

#include "Models/core/Database/KbxDatabase.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum DatabaseFileKind : std::uint32_t {
    DatabaseFileKindDatabase = 16,  // field list and records
    DatabaseFileKindFieldList = 17, // field list only (a field-list template)
};

// The first 16 bytes of a .kxdb file, little-endian.
struct DatabaseFileHeader {
    static constexpr std::size_t kSize = 16;
    std::array<char, 4> magic{{'K', 'B', 'X', '0'}};
    std::uint32_t kind = DatabaseFileKindDatabase;
    std::array<std::uint8_t, 4> version{}; // the dot-separated parts of the version text
    std::uint32_t reserved = 0;

    void encode(std::uint8_t (&out)[kSize]) const;
    static DatabaseFileHeader decode(const std::uint8_t (&in)[kSize]);
    bool hasMagic() const { return magic == std::array<char, 4>{{'K', 'B', 'X', '0'}}; }
};

// Records of field texts as read from a file: every field's text, each ended by a zero, back to back in one
// buffer, so that a large file costs one allocation rather than one per field. Database records read from a
// file keep the buffer and point into it (RecordValues).
class CsvRecords {
public:
    std::size_t size() const { return recordEnds_.size(); }
    bool empty() const { return recordEnds_.empty(); }
    std::size_t fieldCount(std::size_t record) const { return recordEnds_[record] - firstField(record); }
    // The index of the record's first field among all fields.
    std::size_t firstField(std::size_t record) const { return record ? recordEnds_[record - 1] : 0; }
    // Field n (0-based) of the record; both must be in range.
    std::u16string_view field(std::size_t record, std::size_t n) const;
    // The zero-terminated text of the field at that index among all fields; it must be in range.
    const char16_t* fieldText(std::size_t index) const { return text_.data() + fieldStart(index); }

    void addField(std::u16string_view text);
    void endRecord() { recordEnds_.push_back(static_cast<std::uint32_t>(fieldEnds_.size())); }
    // Fields added since the last endRecord.
    std::size_t openFieldCount() const { return fieldEnds_.size() - (empty() ? 0 : recordEnds_.back()); }

private:
    friend CsvRecords splitCsvInPlace(std::u16string&& text, std::size_t from);
    std::size_t fieldStart(std::size_t index) const { return index ? fieldEnds_[index - 1] + 1 : 0; }
    std::u16string text_;
    std::vector<std::uint32_t> fieldEnds_;  // end of each field in text_: where its zero is
    std::vector<std::uint32_t> recordEnds_; // end of each record in fieldEnds_
};

// Splits comma-separated text into records. A line end (CR LF, CR, LF) outside a quoted value ends a record,
// even an empty one; a line end at the very end adds none. An empty unquoted field before a line end or the
// end gives no field. A field that begins with a double quote is quoted: pairs of quotes stand for one, and
// the value closes at the first single quote followed by a comma, a line end or the end; a line end inside
// a quoted value ends it and the text up to its closing quote is skipped. A quote inside an unquoted field is
// part of it.
CsvRecords SplitCsvFields(std::u16string_view text);
// The same over the text from position from, reusing the text's own buffer.
CsvRecords splitCsvInPlace(std::u16string&& text, std::size_t from);

// The parts of a database file: the header, lines 1 and 2 (null when they have no line end), the set number
// of line 3 (its leading digits) and the records after it.
struct DatabaseFileContents {
    DatabaseFileHeader header;
    OwnedWideString version;
    OwnedWideString name;
    std::int32_t number = 0;
    CsvRecords records;
};

// The whole file's bytes as a database file; false (contents unspecified) when they are shorter than the
// header or lack the magic.
bool parseDatabaseFile(std::string_view bytes, DatabaseFileContents& out);
// The text part (after the header) of a database file; how parseDatabaseFile reads its text.
void parseDatabaseText(std::u16string&& text, DatabaseFileContents& out);

// The rows of a database file: rows of texts (the table's three), then the records' values.
struct DatabaseFileRows {
    std::span<const std::span<const OwnedWideString>> head;
    std::span<const DatabaseRecord> records;
};

// The bytes of a database file. Each record's fields are quoted with inner quotes doubled, commas between,
// CR LF between records. Line ends inside the version and the name are written as blanks, so that they
// cannot shift the header lines.
std::string encodeDatabaseFile(const DatabaseFileHeader& header, const char16_t* version,
                               const char16_t* name, std::int32_t number,
                               std::span<const std::span<const OwnedWideString>> records);

// The UTF-8 CSV export of the set's first database: the mark, optionally the field-name line (CR LF after
// it), then the records whose print mark is exactly 1, CR LF between them. Empty when nothing is exported.
std::string encodeCsvUtf8(const DatabaseSet& set, bool withFieldNames);

// The records and the File Print blocks of a TXT data file's text.
CsvRecords parseTxtRecords(std::u16string_view text);
std::vector<std::u16string> parseTxtBlocks(std::u16string_view text);

// A record as a CSV file is read: its fields, valid during the call; false stops the reading.
using CsvRecordSink = std::function<bool(std::span<const std::u16string_view> fields)>;

// A database file written a record at a time after its header lines, saved whole by commit: a stream
// destroyed before it leaves any former file as it was. The results are CsvParserWriter's, logged as its
// database writer logs them.
class DatabaseFileStream {
public:
    DatabaseFileStream();
    ~DatabaseFileStream();
    DatabaseFileStream(const DatabaseFileStream&) = delete;
    DatabaseFileStream& operator=(const DatabaseFileStream&) = delete;

    std::uint32_t create(const char16_t* path, const DatabaseFileHeader& header, const char16_t* version,
                         const char16_t* name, std::int32_t number);
    // One record of the given fields, each up to its first zero unit as a value read back would end there;
    // false once a write failed.
    bool add(std::span<const std::u16string_view> fields);
    bool add(std::span<const OwnedWideString> texts);
    std::uint32_t commit();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The UTF-8 CSV export written a line at a time, as encodeCsvUtf8 lays it out (the mark before the first
// line, the field-name line with CR LF after it, CR LF between records); saved whole by commit.
class CsvUtf8Stream {
public:
    CsvUtf8Stream();
    ~CsvUtf8Stream();
    CsvUtf8Stream(const CsvUtf8Stream&) = delete;
    CsvUtf8Stream& operator=(const CsvUtf8Stream&) = delete;

    std::uint32_t create(const char16_t* path);
    bool addFieldNames(std::span<const OwnedWideString> names);
    bool add(std::span<const std::u16string_view> fields);
    std::uint32_t commit();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Text file bytes to UTF-16 by the encoding word: 0 detect (UTF-8 for 4 bytes or more starting with the
// mark, else ANSI; the word then holds 1 or the ANSI encoding), 1 UTF-8 (its mark dropped), any other value
// the ANSI code page of the system language (the word keeps its value). Invalid bytes become U+FFFD.
enum class TextDecoding { Ok, NoDecoder, Failed };
TextDecoding decodeTextFile(std::string_view bytes, std::uint32_t& encoding, std::u16string& out);

class CsvParserWriter {
public:
    static constexpr std::uint32_t ResultOk = 0;
    static constexpr std::uint32_t ResultNoMemory = 0x1001;   // or the text cannot be decoded or encoded
    static constexpr std::uint32_t ResultOpenFailed = 0x1002; // cannot be opened (readers), created (writers)
    static constexpr std::uint32_t ResultShortWrite = 0x1004; // fewer bytes written than asked
    static constexpr std::uint32_t ResultEmptyFile = 0x1006;  // empty, missing, or no size
    static constexpr std::uint32_t ResultBadArguments = 0x1100;
    static constexpr std::uint32_t ResultBadMagic =
        0x1200; // no database file (also: shorter than the header)

    // Readers give back nothing when they fail. Writers save the file whole or leave it as it was.
    std::uint32_t ReadDatabaseFile(const char16_t* path, DatabaseFileContents& out);
    std::uint32_t WriteDatabaseFile(const char16_t* path,
                                    std::span<const std::span<const OwnedWideString>> records,
                                    const DatabaseFileHeader& header, const char16_t* version,
                                    const char16_t* name, std::int32_t number);
    std::uint32_t WriteDatabaseFile(const char16_t* path, const DatabaseFileRows& rows,
                                    const DatabaseFileHeader& header, const char16_t* version,
                                    const char16_t* name, std::int32_t number);
    std::uint32_t ReadCsvFile(const char16_t* path, std::uint32_t& encoding, CsvRecords& out);
    // As ReadCsvFile, handing each record to sink as soon as it is split, so that a file of any size costs
    // the memory of a piece of chunkBytes and its longest record. Records handed over before a failure stay
    // handed over: a caller that must not keep them on failure writes them where a failure drops them.
    static constexpr std::size_t kStreamChunkBytes = std::size_t{1} << 18;
    std::uint32_t StreamCsvFile(const char16_t* path, std::uint32_t& encoding, const CsvRecordSink& sink,
                                std::size_t chunkBytes = kStreamChunkBytes);
    // fieldNameChoice 1 writes the field-name line.
    std::uint32_t WriteCsvFileUtf8(const char16_t* path, const DatabaseSet& set,
                                   std::uint32_t fieldNameChoice);
    std::uint32_t ReadTxtFile(const char16_t* path, std::uint32_t& encoding, CsvRecords& out);
    std::uint32_t ReadTxtFileForFilePrint(const char16_t* path, std::uint32_t& encoding,
                                          std::vector<std::u16string>& out);
};
