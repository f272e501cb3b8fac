#pragma once
// The File Print record choice: the records of a TXT data file as entries with print marks, the character
// sets the user may read it in, the line each record shows in the list, and the lines File Print prints.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RecordSelectionEntry {
    std::uint32_t position = 0; // index in the reader's result
    std::u16string text;        // the whole record, line breaks included
    std::int32_t listIndex = 0;
    std::int32_t printMark = 0; // 1: print
};

struct RecordCharSetRow {
    std::int32_t stringId; // -1 ends the table
    std::int32_t comboIndex;
    std::uint32_t encoding; // the reader's encoding code
};
inline constexpr RecordCharSetRow kRecordCharSets[] = {{10222, 0, 3}, {10223, 1, 1}, {-1, -1, 0}};

// The result of a rebuild that found no record.
inline constexpr std::uint32_t kRecordListEmpty = 0x100000;

class RecordSelection {
public:
    explicit RecordSelection(std::u16string path) : path_(std::move(path)) {}

    // Reads the file again: with selectedCharSet -1 (none chosen yet) the encoding is detected and
    // charSetToSelect gets the combo index of the encoding used (-1 when the file was not read); otherwise
    // the row's encoding is used and charSetToSelect stays -1. 0, or kRecordListEmpty without records.
    std::uint32_t loadRecordList(std::int32_t selectedCharSet, std::int32_t& charSetToSelect);
    // The list's lines, one per entry.
    std::vector<std::u16string> listLines() const;
    // Sets every entry's mark from the list's selection (selected[i] for list line i).
    void setMarks(const std::vector<bool>& selected);

    const std::u16string& path() const { return path_; }
    const std::vector<RecordSelectionEntry>& entries() const { return entries_; }

private:
    std::u16string path_;
    std::vector<RecordSelectionEntry> entries_;
};

// The list line of a record: up to the first CR LF, else the first LF, else the first CR, else all.
std::u16string recordListLine(std::u16string_view text);
// The lines File Print prints of a record: CR LF and then LF become CR, then the text is split at each CR.
std::vector<std::u16string> recordPrintLines(std::u16string_view text);
// The print lines of the marked entries, in entry order.
std::vector<std::vector<std::u16string>> markedPrintLines(const std::vector<RecordSelectionEntry>& entries);
