/*
 * Reads a text data file into numbered record entries, takes the user's selection as print marks
 * and turns the marked entries into lines to print. loadRecordList() rebuilds the entries from the
 * file, dropping earlier marks, so setMarks() has to run after it. The list shows a shortened line
 * per record, while printing goes back to the whole text.
 */
#include "Models/core/Database/KbxRecordSelection.h"

#include "Models/core/Database/KbxCsvParserWriter.h"

std::uint32_t RecordSelection::loadRecordList(std::int32_t selectedCharSet, std::int32_t& charSetToSelect) {
    entries_.clear();
    charSetToSelect = -1;
    std::uint32_t encoding = 0;
    // Encoding 0 leaves the choice to the reader, which is also what an index without a table row
    // ends up with.
    if (selectedCharSet >= 0) {
        for (const RecordCharSetRow& row : kRecordCharSets)
            if (row.stringId != -1 && row.comboIndex == selectedCharSet)
                encoding = row.encoding;
    }
    std::vector<std::u16string> records;
    CsvParserWriter().ReadTxtFileForFilePrint(path_.c_str(), encoding, records);
    // After a detection, code 1 maps to combo index 1 and any other nonzero code to index 0.
    if (selectedCharSet < 0 && encoding != 0)
        charSetToSelect = encoding == 1 ? 1 : 0;
    if (records.empty())
        return kRecordListEmpty;
    entries_.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        entries_.push_back(
            {static_cast<std::uint32_t>(i), std::move(records[i]), static_cast<std::int32_t>(i), 0});
    return 0;
}

std::vector<std::u16string> RecordSelection::listLines() const {
    std::vector<std::u16string> lines;
    lines.reserve(entries_.size());
    for (const RecordSelectionEntry& entry : entries_)
        lines.push_back(recordListLine(entry.text));
    return lines;
}

void RecordSelection::setMarks(const std::vector<bool>& selected) {
    for (RecordSelectionEntry& entry : entries_) {
        const std::size_t line = static_cast<std::size_t>(entry.listIndex);
        // An entry whose line lies beyond the selection is unmarked, so a short or empty vector
        // clears the rest.
        entry.printMark = line < selected.size() && selected[line] ? 1 : 0;
    }
}

std::u16string recordListLine(std::u16string_view text) {
    // The whole text is searched for CR LF before a lone LF counts, so "a\nb\r\nc" gives "a\nb".
    // With no break at all, end stays npos and substr takes everything.
    std::size_t end = text.find(u"\r\n");
    if (end == std::u16string_view::npos)
        end = text.find(u'\n');
    if (end == std::u16string_view::npos)
        end = text.find(u'\r');
    return std::u16string(text.substr(0, end));
}

// A break at the end yields a last empty line, and empty text yields one empty line: "a\r\nb\n"
// gives "a", "b" and "".
std::vector<std::u16string> recordPrintLines(std::u16string_view text) {
    std::u16string joined;
    joined.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            joined += u'\r';
            ++i;
        } else if (text[i] == u'\n') {
            joined += u'\r';
        } else {
            joined += text[i];
        }
    }
    std::vector<std::u16string> lines;
    std::size_t from = 0;
    for (;;) {
        const std::size_t cr = joined.find(u'\r', from);
        if (cr == std::u16string::npos) {
            lines.push_back(joined.substr(from));
            break;
        }
        lines.push_back(joined.substr(from, cr - from));
        from = cr + 1;
    }
    return lines;
}

std::vector<std::vector<std::u16string>> markedPrintLines(const std::vector<RecordSelectionEntry>& entries) {
    std::vector<std::vector<std::u16string>> out;
    for (const RecordSelectionEntry& entry : entries)
        if (entry.printMark == 1)
            out.push_back(recordPrintLines(entry.text));
    return out;
}
