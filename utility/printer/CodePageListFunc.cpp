// Keeps the list of edited code pages and converts between a page's dot image and separate
// character cells. New and copied pages take the same path: draw a number, derive the file name
// from it, join the list, then get a page file. An image is a grid of 16 by 14 cells, packed at 12
// dots per column for form 0 and one byte per column for form 1. Convert_Cmd_FontData walks that
// grid through the two cell readers to build printer data. The international set lookups read the
// model's table through app on each call, so they find nothing while app or its model is missing.
#define KBX_LOG_SOURCE ".\\utility\\printer\\CodePageListFunc.cpp"
#include "CodePageListFunc.h"

#include "MainApp.h"
#include "MyUtil.h"
#include "UtlLog.h"

#include "CommLib/ModelDefinition.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// A cell's code is 0x20 + 16 * y + x: cell (11, 3) gives 0x20 + 48 + 11 = 0x5B. The rows stand in
// rising code order, which is also the order in which Convert_Cmd_FontData meets the cells.
const std::array<InterCell, kInterCells> kInterCellTable = {{
    {3, 0, 0x23},
    {4, 0, 0x24},
    {0, 2, 0x40},
    {11, 3, 0x5B},
    {12, 3, 0x5C},
    {13, 3, 0x5D},
    {14, 3, 0x5E},
    {0, 4, 0x60},
    {11, 5, 0x7B},
    {12, 5, 0x7C},
    {13, 5, 0x7D},
    {14, 5, 0x7E},
}};

namespace {

// Start byte of each 12-dot column in an image row.
constexpr int kColumnStart24[16] = {0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19, 21, 22};

// A field without a zero is taken whole, because find then returns the end of the array.
template <std::size_t N> std::u16string fieldText(const std::array<char16_t, N>& field) {
    const auto end = std::find(field.begin(), field.end(), u'\0');
    return std::u16string(field.begin(), end);
}

// At most N - 1 characters are copied over a zeroed field, so a terminator always remains: a
// 128-character display name field holds 127.
template <std::size_t N> void setField(std::array<char16_t, N>& field, std::u16string_view text) {
    field.fill(0);
    std::copy_n(text.begin(), std::min(text.size(), N - 1), field.begin());
}

// The number is padded to three digits, so 7 becomes CP_007. The text is plain ASCII, which lets
// the bytes be widened one by one.
std::u16string registName(std::uint32_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "CP_%03u", number);
    return std::u16string(name, name + std::strlen(name));
}

// Table rows valued -1 or 0xFFFF are passed over by the lookups below.
bool isSetNumber(std::int64_t value) {
    return value != -1 && value != 0xFFFF;
}

} // namespace

std::u16string CodePageEntry::fileNameText() const {
    return fieldText(fileName);
}

std::u16string CodePageEntry::dispNameText() const {
    return fieldText(dispName);
}

void CodePageEntry::setDispName(std::u16string_view name) {
    setField(dispName, name);
}

int Is_EnableCel(int x, int y) {
    for (const InterCell& c : kInterCellTable)
        if (c.x == x && c.y == y)
            return 1;
    return 0;
}

int CCodePageListFunc::InitSet_CodePageFunc() {
    UTL_LOG_IN();
    // No separator is added between the two parts, so localDataFolder has to end with one. Without
    // app the folder is relative.
    workFolder = (app ? app->localDataFolder : std::u16string()) + u"Codepage\\";
    return 0;
}

int CCodePageListFunc::Get_CodePageRegistNo() {
    UTL_LOG_IN();
    // With a full list the last number is handed out again; Regist_CodePage refuses an entry at
    // that point, so the number does not enter the list twice.
    if (list.size() >= static_cast<std::size_t>(kCodePageMax))
        return nextRegistNo;
    auto used = [this](std::int32_t n) {
        return std::any_of(list.begin(), list.end(), [n](const CodePageEntry& e) {
            return e.registNo == static_cast<std::uint32_t>(n);
        });
    };
    // This ends because the list holds fewer than 60 entries here, so one of the numbers 1 to 60
    // is free.
    auto lowestFree = [&] {
        std::int32_t n = 1;
        while (used(n))
            ++n;
        return n;
    };
    ++nextRegistNo;
    // Numbers stay within three digits: after 999 the counter becomes 1000 and falls back to the
    // lowest free number, which is 1 if no page has it.
    if (nextRegistNo > 999) {
        UTL_LOG(LOG_DEBUG, u"[%s] Exceeded the upper limit.[NextRegistNo:%d]", LogPrefix(), nextRegistNo);
        nextRegistNo = lowestFree();
        return nextRegistNo;
    }
    // The next number may already belong to a page in the list. With 4 as the last number and 5
    // and 6 in use, the search starts at 6 and settles on 7; only when everything up to 999 is
    // taken does it start again from the bottom.
    if (used(nextRegistNo)) {
        std::int32_t n = nextRegistNo + 1;
        while (n <= 999 && used(n))
            ++n;
        nextRegistNo = n <= 999 ? n : lowestFree();
    }
    return nextRegistNo;
}

int CCodePageListFunc::Set_DefaultCodePage(CodePageEntry& entry) {
    UTL_LOG_IN();
    entry.registNo = static_cast<std::uint32_t>(Get_CodePageRegistNo());
    setField(entry.fileName, registName(entry.registNo));
    entry.pageNo = kCodePageUserPage;
    entry.form = 0;
    entry.type = 0;
    entry.setDispName(u"No Name");
    entry.interSet = 0;
    return 0;
}

int CCodePageListFunc::Regist_CodePage(const CodePageEntry& entry) {
    UTL_LOG_IN();
    if (list.size() >= static_cast<std::size_t>(kCodePageMax)) {
        UTL_LOG(
            LOG_ERROR,
            u"[%s] Can not add codepage list due to upper limit.[num:%d > %d, type:%d, inter:%d, form:%d]",
            LogPrefix(), static_cast<int>(list.size()), kCodePageMax, entry.type, entry.interSet, entry.form);
        return 30;
    }
    // The list stores its own copy, so later changes to the caller's entry do not reach it.
    list.push_back(entry);
    return 0;
}

int CCodePageListFunc::New_CodePage() {
    UTL_LOG_IN();
    CodePageEntry entry;
    Set_DefaultCodePage(entry);
    if (const int r = Regist_CodePage(entry))
        return r;
    return Create_CodePageFile(entry, workFolder, 1);
}

int CCodePageListFunc::Copy_CodePage(int index) {
    UTL_LOG_IN();
    if (index < 0 || index >= static_cast<int>(list.size()))
        return 107;
    const CodePageEntry source = list[static_cast<std::size_t>(index)];
    CodePageEntry copy;
    copy.registNo = static_cast<std::uint32_t>(Get_CodePageRegistNo());
    setField(copy.fileName, registName(copy.registNo));
    copy.pageNo = source.pageNo;
    copy.form = source.form;
    copy.type = source.type;
    copy.image = source.image;
    // A standard page carries its display name over and an international page its set number; the
    // other field keeps the default of a fresh entry.
    if (source.type == 0)
        copy.dispName = source.dispName;
    else
        copy.interSet = source.interSet;
    if (const int r = Regist_CodePage(copy))
        return r;
    return Create_CodePageFile(copy, workFolder, 1);
}

void CCodePageListFunc::Delete_CodePage(int index) {
    UTL_LOG_IN();
    if (index < 0) {
        UTL_LOG(LOG_ERROR, u"[%s] List not selected.", LogPrefix());
        UTL_ASSERT(0);
        return;
    }
    if (index >= static_cast<int>(list.size())) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.", LogPrefix());
        UTL_ASSERT(0);
        return;
    }
    // The file name has to be read before the erase, which destroys the entry and shifts the later
    // ones down by one index.
    const std::u16string name = list[static_cast<std::size_t>(index)].fileNameText() + u".bin";
    list.erase(list.begin() + index);
    Delete_CodePageFile(name);
}

// Copies one 12 by 24 cell into 48 bytes, two per dot row, with the 12 dots in the first byte and
// the low half of the second. A column is one and a half bytes wide, so an even column and the odd
// one after it share a byte. The size argument is not checked: the buffer must hold 48 bytes.
int CCodePageListFunc::Get_24dot_FontData(std::uint8_t* buffer, int size, int index, int x, int y) const {
    if (x < 0 || x > 15 || y < 0 || y > 13 || !buffer || index < 0 ||
        index >= static_cast<int>(list.size())) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to get font data.[err:%d, size:%d, index:%d, x:%d, y:%d]",
                LogPrefix(), 107, kFont24Size, index, x, y);
        UTL_ASSERT(0);
        return 107;
    }
    (void)size;
    const auto& image = list[static_cast<std::size_t>(index)].image;
    const int d = kColumnStart24[x];
    for (int k = 0; k < 24; ++k) {
        // Cell row y starts at image row 24 * y; the last one read is 24 * 13 + 23 = 335, the
        // final row of the image.
        const std::uint8_t* row = image.data() + (24 * y + k) * kCodePageImageRow;
        if (x % 2 == 0) {
            buffer[2 * k] = row[d];
            buffer[2 * k + 1] = row[d + 1] & 0x0F;
        } else {
            // An odd column begins in the high half of its first byte, so both bytes are shifted
            // down by four dots. With 0xA5 and 0x3C in the image, the buffer gets 0xCA and 0x03.
            buffer[2 * k] = static_cast<std::uint8_t>((row[d] >> 4) | (row[d + 1] << 4));
            buffer[2 * k + 1] = static_cast<std::uint8_t>(row[d + 1] >> 4);
        }
    }
    return 0;
}

// The inverse of Get_24dot_FontData, writing into any image of the page layout and not just one in
// the list. A null image counts as nothing to do and gives 0, while null data or a cell outside
// the grid gives 107.
int CCodePageListFunc::Set_24dot_FontData(const std::uint8_t* data, int size, std::uint8_t* image, int x,
                                          int y) const {
    if (!image)
        return 0;
    if (x < 0 || x > 15 || y < 0 || y > 13 || !data) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to set font data.[err:%d, size:%d, x:%d, y:%d]", LogPrefix(), 107,
                kFont24Size, x, y);
        UTL_ASSERT(0);
        return 107;
    }
    (void)size;
    const int d = kColumnStart24[x];
    for (int k = 0; k < 24; ++k) {
        std::uint8_t* row = image + (24 * y + k) * kCodePageImageRow;
        const std::uint8_t a = data[2 * k], b = data[2 * k + 1];
        if (x % 2 == 0) {
            row[d] = a;
            // The high half of this byte belongs to the odd column on the right and must survive
            // the write.
            row[d + 1] = static_cast<std::uint8_t>((row[d + 1] & 0xF0) | (b & 0x0F));
        } else {
            // Here the low half belongs to the even column on the left. Data 0xCA, 0x03 puts 0xA
            // in the high half of this byte and 0x3C in the next.
            row[d] = static_cast<std::uint8_t>((row[d] & 0x0F) | ((a & 0x0F) << 4));
            row[d + 1] = static_cast<std::uint8_t>((a >> 4) | ((b & 0x0F) << 4));
        }
    }
    return 0;
}

int CCodePageListFunc::Get_16dot_FontData(std::uint8_t* buffer, int size, int index, int x, int y) const {
    if (!buffer)
        return 105;
    // The buffer is cleared before the checks, so a refused cell leaves zeros behind. The copy
    // below writes 16 bytes whatever size says.
    std::memset(buffer, 0, static_cast<std::size_t>(std::max(size, 0)));
    if (x < 0 || x > 15 || y < 0 || y > 13 || index < 0 || index >= static_cast<int>(list.size()))
        return 107;
    const auto& image = list[static_cast<std::size_t>(index)].image;
    // In this form a cell is one byte wide and 16 rows high, so the cells reach image row 16 * 13
    // + 15 = 223 and byte 15 of a row; the rest of the image is not read.
    for (int k = 0; k < 16; ++k)
        buffer[k] = image[static_cast<std::size_t>((16 * y + k) * kCodePageImageRow + x)];
    return 0;
}

void CCodePageListFunc::Set_16dot_FontData(const std::uint8_t* data, int /*size*/, std::uint8_t* image, int x,
                                           int y) const {
    if (!image || !data || x < 0 || x > 15 || y < 0 || y > 13)
        return;
    for (int k = 0; k < 16; ++k)
        image[(16 * y + k) * kCodePageImageRow + x] = data[k];
}

// Builds the font data by appending cells from left to right and top to bottom. With a null buffer
// it only reports the size, so callers ask first, allocate, and call again with the same form and
// type.
int CCodePageListFunc::Convert_Cmd_FontData(std::uint8_t* buffer, int size, int index, int form,
                                            int type) const {
    UTL_LOG_IN();
    const bool valid = index >= 0 && index < static_cast<int>(list.size());
    if (!buffer) {
        if (!valid) {
            UTL_ASSERT(0);
            return 10752;
        }
        // A full page is 224 cells: 224 * 48 = 10752 or 224 * 16 = 3584. The 12 international
        // cells need 12 * 48 = 576; in the small form they fill 192 of the 196 bytes and the rest
        // stays zero from the memset.
        if (type == 1)
            return form == 1 ? 196 : 576;
        return form == 1 ? 3584 : 10752;
    }
    std::memset(buffer, 0, static_cast<std::size_t>(std::max(size, 0)));
    if (!valid) {
        UTL_ASSERT(0);
        return 0;
    }
    const int cell = form == 0 ? kFont24Size : kFont16Size;
    int result = 0, at = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 16; ++x) {
            // Type 0 takes the whole grid and type 1 just the international cells. Any other type
            // takes none, leaving a zeroed buffer and a result of 0.
            if (type != 0 && (type != 1 || !Is_EnableCel(x, y)))
                continue;
            if (at + cell > size)
                return 105; // a buffer too small for the page is refused, not overrun
            result = form == 0 ? Get_24dot_FontData(buffer + at, cell, index, x, y)
                               : Get_16dot_FontData(buffer + at, cell, index, x, y);
            at += cell;
        }
    return result;
}

bool CCodePageListFunc::hasInterSet(int set) const {
    if (!app || !app->model || !app->model->option || !app->model->option->charTables)
        return false;
    // Filtering before comparing means that asking for -1 or 0xFFFF is answered with false even if
    // such a row exists.
    for (const CharTableEntry& e : app->model->option->charTables->internationalCharSets)
        if (isSetNumber(e.value) && e.value == set)
            return true;
    return false;
}

std::u16string CCodePageListFunc::interSetLabel(int set, bool japanese) const {
    if (app && app->model && app->model->option && app->model->option->charTables)
        for (const CharTableEntry& e : app->model->option->charTables->internationalCharSets)
            if (isSetNumber(e.value) && e.value == set)
                return japanese ? e.labelJp : e.labelEn;
    return {};
}

std::vector<std::pair<int, std::u16string>> CCodePageListFunc::interSetList(bool japanese) const {
    std::vector<std::pair<int, std::u16string>> rows;
    if (app && app->model && app->model->option && app->model->option->charTables)
        for (const CharTableEntry& e : app->model->option->charTables->internationalCharSets)
            if (isSetNumber(e.value))
                rows.emplace_back(static_cast<int>(e.value), japanese ? e.labelJp : e.labelEn);
    return rows;
}

// The key must equal the row's short name exactly, including case. An unknown key asserts and
// gives -1, which callers may store as an ordinary value, as Get_InternalFont does.
int CCodePageListFunc::Get_CountryNum(std::u16string_view key) const {
    UTL_LOG_IN();
    if (app && app->model && app->model->option && app->model->option->charTables)
        for (const CharTableEntry& e : app->model->option->charTables->internationalCharSets)
            if (isSetNumber(e.value) && e.shortName && key == e.shortName)
                return static_cast<int>(e.value);
    UTL_ASSERT(0);
    return -1;
}

std::int32_t CCodePageListFunc::userMemorySize() const {
    if (app && app->model && app->model->device)
        return static_cast<std::int32_t>(app->model->device->other3);
    return 1048576;
}
