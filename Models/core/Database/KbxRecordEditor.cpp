/*
 * Keeps a cursor on the record list of a database it does not own and edits the list through it.
 * Moves change the cursor alone; next() and insert() add blank records through the shared
 * insertEmptyAt(), which holds the record limit and turns an allocation failure into false. Each
 * change of the list is followed by whatever cursor correction keeps it inside the list. Text from
 * the dialog comes in through setValue() and jumpTo(), the latter by way of the number reader
 * decimalTextValue().
 */
#include "Models/core/Database/KbxRecordEditor.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxModelResult.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

constexpr char16_t kAllocFailed[] = u"[1005] Failed to Allocate Memory";

std::u16string decimal(std::int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

// Reading stops as soon as the value passes 2147483648, so the 64-bit sum cannot overflow however
// long the text is: "99999999999" stops at 9999999999 and is clamped to 2147483647. The limit is
// one above the positive maximum so that "-2147483648" is still read in full.
std::int32_t decimalTextValue(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            break;
    }
    value = negative ? -value : value;
    value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(value);
}

RecordEditor::RecordEditor(Database& database, std::int32_t current) : database_(database) {
    current_ = empty() ? 0 : std::clamp(current, 0, count() - 1);
}

std::u16string RecordEditor::boxText(std::size_t box) const {
    if (empty() || box >= kDatabaseFieldCount)
        return {};
    const DatabaseTable& table = database_.table;
    const char16_t* id = box < table.fieldIds.size() ? table.fieldIds[box].get() : nullptr;
    // The box's id is looked up rather than the box number used directly. The index found is
    // one-based, hence the test against 1 and the k - 1 below.
    const std::int32_t k = DatabaseTable::findFieldIndex(table.fieldIds, id);
    if (k < 1)
        return {};
    const char16_t* value =
        database_.records[static_cast<std::size_t>(current_)].valueAt(static_cast<std::size_t>(k - 1));
    return value ? std::u16string(value) : std::u16string();
}

std::u16string RecordEditor::numberText() const {
    return empty() ? std::u16string() : decimal(current_ + 1);
}

std::u16string RecordEditor::countText() const {
    return decimal(count());
}

void RecordEditor::top() {
    current_ = 0;
}

void RecordEditor::previous() {
    if (current_ > 0)
        --current_;
}

// The index may equal the size, which appends. The blank record is filled before the list is
// touched, so running out of memory while filling leaves the list as it was. The cursor is left to
// the caller.
bool RecordEditor::insertEmptyAt(std::size_t index) {
    if (database_.records.size() >= kMaxRecords)
        return false;
    try {
        DatabaseRecord record;
        for (std::size_t f = 0; f < record.values.size(); ++f)
            record.values.set(f, u"");
        database_.records.insert(database_.records.begin() + static_cast<std::ptrdiff_t>(index),
                                 std::move(record));
    } catch (const std::bad_alloc&) {
        KBX_LOG_ERR(kAllocFailed, u"", kbx::kLogAllocFailed);
        return false;
    }
    return true;
}

bool RecordEditor::next() {
    if (!empty() && current_ < count() - 1) {
        ++current_;
        return true;
    }
    if (!insertEmptyAt(database_.records.size()))
        return false;
    current_ = count() - 1;
    return true;
}

void RecordEditor::last() {
    current_ = empty() ? 0 : count() - 1;
}

bool RecordEditor::insert() {
    // The cursor keeps its number and so ends up on the new blank record, with the former current
    // one right after it.
    return insertEmptyAt(empty() ? 0 : static_cast<std::size_t>(current_));
}

void RecordEditor::remove() {
    if (empty())
        return;
    // The following record slides into the cursor's place, so the number changes only when the
    // last record goes: with three records and current 2, two remain and current becomes 1.
    database_.records.erase(database_.records.begin() + current_);
    if (empty())
        current_ = 0;
    else if (current_ > count() - 1)
        current_ = count() - 1;
}

bool RecordEditor::jumpTo(std::u16string_view text) {
    if (empty() || text.empty())
        return false;
    // The test for an empty list has to come first, since clamping to 1..0 is undefined. Text
    // without digits reads as 0 and lands on the first record.
    current_ = std::clamp(decimalTextValue(text), 1, count()) - 1;
    return true;
}

void RecordEditor::setValue(std::size_t box, std::u16string_view text) {
    if (empty() || box >= kDatabaseFieldCount)
        return;
    database_.records[static_cast<std::size_t>(current_)].values[box] = OwnedWideString(text);
}

bool RecordEditor::canNext(bool anyBoxText) const {
    const std::int32_t n = count();
    if (current_ == static_cast<std::int32_t>(kMaxRecords) - 1 && n == static_cast<std::int32_t>(kMaxRecords))
        return false;
    if (n == 0)
        return current_ == 0;
    if (current_ < n - 1)
        return true;
    // On the last record next() would append, so this asks for some text in the boxes and room
    // below the limit.
    return anyBoxText && n < static_cast<std::int32_t>(kMaxRecords);
}
