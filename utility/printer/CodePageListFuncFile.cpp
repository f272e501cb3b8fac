// Moves code page entries between memory and disk in three shapes: single page files, a work
// folder holding the current list, and project files with a page folder derived from the project
// path. Apart from bitmaps, pages are read through Read_CodePageBIN, which tells a full page
// record from raw font data by size. Load_CodePageFiles and Read_Proj take the registration number
// from the file name, raise nextRegistNo to it, and pass the entry to Regist_CodePage. Read_Proj
// and Open_CodePage then write the registered page into the work folder. The loading and saving
// methods return 0 or an error number.
#define KBX_LOG_SOURCE ".\\utility\\printer\\CodePageListFunc.cpp"
#include "CodePageListFunc.h"

#include "MyUtil.h"
#include "UtlLog.h"

#include "CommLib/ErrorCodes.h"

#include "utility/controls/CMyDibSection2.h"

#include "platform/codepage/CodePage.h"
#include "platform/file/AtomicFile.h"
#include "platform/file/FileIo.h"
#include "platform/paths/KnownFolders.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The line feed is part of the match, so a first line that ends in CR LF is not recognised as this
// header.
constexpr std::uint8_t kProjectHeader[4] = {'S', 'C', 'P', '\n'};
constexpr std::uint8_t kOldProjectHeader[12] = {0x12, 0x6B, 0xFF, 'C', 'P', 'F',
                                                '_',  'H',  'E',  'A', 'D', '\n'};
constexpr std::uintmax_t kMostFileBytes = 64u << 20; // what any of these files may hold

// The utility passes Windows path text; a file dialog may give a Linux path.
std::string bytesOf(const std::vector<std::uint8_t>& b) {
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// A whole file of at most limit bytes: 0, 241 when it cannot be opened, 244 when it is larger.
int readWhole(const fs::path& file, std::vector<std::uint8_t>& out, std::uintmax_t limit = kMostFileBytes) {
    std::error_code ec;
    // The size is checked before reading, so an oversized file is refused without being loaded.
    // Whatever makes file_size fail, a missing file included, comes back as 241.
    const auto size = fs::file_size(file, ec);
    if (ec)
        return 241;
    if (size > limit)
        return 244;
    std::string bytes;
    if (!platform::readFile(file, bytes, static_cast<std::size_t>(limit) + 1))
        return 241;
    out.assign(bytes.begin(), bytes.end());
    return 0;
}

// The page folder of a project.
std::u16string projectFolder(const std::u16string& project) {
    std::u16string folder;
    Make_ProjectFolderPath(project, u"cpFiles", folder);
    return folder;
}

// Adds no separator: folder must already end in one, or the name is glued onto the last folder
// name.
std::u16string join(const std::u16string& folder, std::u16string_view name) {
    return folder + std::u16string(name);
}

// Pads to three digits, so 7 gives CP_007. The extension is left to the caller.
std::u16string registFileName(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "CP_%03d", number);
    return std::u16string(name, name + std::strlen(name));
}

// "CP_<digits>.bin": the number, else -1.
int registNumberOf(std::string_view name) {
    // Prefix and suffix take 7 characters, so lengths 8 to 12 leave one to five digits, which fit
    // an int. CP_012.bin leaves 012 and gives 12. CP_12.bin gives 12 too, so two names can stand
    // for one number.
    if (!name.starts_with("CP_") || !name.ends_with(".bin") || name.size() <= 7 || name.size() > 12)
        return -1;
    int n = 0;
    for (char c : name.substr(3, name.size() - 7)) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// A save that could not make its file at all (no right, no folder, a folder of that name), as against one
// whose bytes did not all reach it.
bool notCreated(int err) {
    return err == EACCES || err == EPERM || err == EROFS || err == ENOENT || err == ENOTDIR ||
           err == EISDIR || err == ENAMETOOLONG || err == ELOOP;
}

} // namespace

// Lays out the page record: four single bytes, then 64 UTF-16 units with the low byte first, then
// the image at 4 + 2 * 64 = 132. The unit 0x3042 is stored as 42 30. The four leading fields keep
// their low byte only. DecodeCodePageFile reads the same offsets, so the two must change together.
std::vector<std::uint8_t> EncodeCodePageFile(const CodePageEntry& entry) {
    std::vector<std::uint8_t> b(kCodePageFileSize, 0);
    b[0] = static_cast<std::uint8_t>(entry.pageNo);
    b[1] = static_cast<std::uint8_t>(entry.form);
    b[2] = static_cast<std::uint8_t>(entry.type);
    b[3] = static_cast<std::uint8_t>(entry.interSet);
    for (int i = 0; i < 64; ++i) {
        const char16_t c = entry.dispName[static_cast<std::size_t>(i)];
        b[4 + 2 * static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c & 0xFF);
        b[5 + 2 * static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c >> 8);
    }
    std::copy(entry.image.begin(), entry.image.end(), b.begin() + 132);
    return b;
}

// Accepts exactly one record length and leaves entry untouched for any other. The record holds
// neither registNo nor fileName, so the loaders set both from the name of the file.
bool DecodeCodePageFile(std::span<const std::uint8_t> bytes, CodePageEntry& entry) {
    if (bytes.size() != static_cast<std::size_t>(kCodePageFileSize))
        return false;
    entry.pageNo = bytes[0];
    entry.form = bytes[1];
    entry.type = bytes[2];
    entry.interSet = bytes[3];
    for (std::size_t i = 0; i < 64; ++i)
        entry.dispName[i] = static_cast<char16_t>(bytes[4 + 2 * i] | (bytes[5 + 2 * i] << 8));
    std::copy_n(bytes.begin() + 132, kCodePageImageSize, entry.image.begin());
    return true;
}

// Works out type and form from the byte count, since raw font data has no header: up to 192 bytes
// is type 1 form 1, up to 576 is type 1 form 0, up to 3584 is type 0 form 1, and more is type 0
// form 0. An empty input therefore counts as the smallest kind. On failure entry has already been
// partly changed, so callers must discard it.
bool DecodeFontData(std::span<const std::uint8_t> bytes, CodePageEntry& entry,
                    const CCodePageListFunc& func) {
    const std::size_t n = bytes.size();
    // The classes are 12 * 16, 12 * 48, 224 * 16 and 224 * 48 bytes. The buffer is zero-filled to
    // its class size, so the cell loops below can read every cell of a short input; the missing
    // bytes count as zero.
    const std::size_t sizeClass = n <= 192    ? 192
                                  : n <= 576  ? 576
                                  : n <= 3584 ? 3584
                                              : std::max<std::size_t>(n, 10752);
    std::vector<std::uint8_t> data(sizeClass, 0);
    std::copy(bytes.begin(), bytes.end(), data.begin());
    entry.type = n <= 576 ? 1 : 0;
    entry.form = (n <= 192 || (n > 576 && n <= 3584)) ? 1 : 0;
    std::uint8_t* image = entry.image.data();
    if (n <= 192) {
        for (std::size_t i = 0; i < kInterCellTable.size(); ++i)
            func.Set_16dot_FontData(data.data() + 16 * i, 16, image, kInterCellTable[i].x,
                                    kInterCellTable[i].y);
    } else if (n <= 576) {
        for (std::size_t i = 0; i < kInterCellTable.size(); ++i) {
            const int r = func.Set_24dot_FontData(data.data() + 48 * i, 48, image, kInterCellTable[i].x,
                                                  kInterCellTable[i].y);
            if (r) {
                UTL_LOG(LOG_WARNING, u"[%s] Failed to set font data.[err:%d, x:%d, y:%d]", LogPrefix(), r,
                        kInterCellTable[i].x, kInterCellTable[i].y);
                return false;
            }
        }
    } else if (n <= 3584) {
        // Characters run 16 to a row, so c = 35 goes to column 3 of row 2.
        for (int c = 0; c < 224; ++c)
            func.Set_16dot_FontData(data.data() + 16 * c, 16, image, c % 16, c / 16);
    } else {
        // Whole characters only, at most 224 of them.
        const std::size_t whole = std::min<std::size_t>(n / 48, 224);
        // With 5000 bytes whole is 104, covering 4992 bytes, and the last 8 are dropped. A larger
        // input stops at 224 characters.
        for (std::size_t c = 0; c < whole; ++c)
            func.Set_24dot_FontData(data.data() + 48 * c, 48, image, static_cast<int>(c % 16),
                                    static_cast<int>(c / 16));
    }
    return true;
}

// Returns 1 for the current header, 2 for the old one and 0 for neither. The length tests come
// first, so a short or empty file cannot be compared past its end.
int ProjectHeaderKind(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 4 && std::equal(std::begin(kProjectHeader), std::end(kProjectHeader), bytes.begin()))
        return 1;
    if (bytes.size() >= 12 &&
        std::equal(std::begin(kOldProjectHeader), std::end(kOldProjectHeader), bytes.begin()))
        return 2;
    return 0;
}

// Writes one entry as <fileName>.bin in folder. Failing to make the file gives 240, while other
// write failures go through MyErrorOfSaveFailure, so callers can tell the two apart in the log.
int CCodePageListFunc::Create_CodePageFile(const CodePageEntry& entry, const std::u16string& folder,
                                           int mode) const {
    UTL_LOG_IN();
    const fs::path dir = platform::nativePathOfText(folder);
    std::error_code ec;
    // ClearFolder is called just for a missing directory. With an existing one, adding a single
    // page must not disturb the pages already there.
    if (!fs::is_directory(dir, ec)) {
        if (const int r = ClearFolder(folder)) {
            UTL_LOG(LOG_ERROR,
                    u"[%s] Failed to create codepage file.[err:%d, path:%s, type:%d, inter:%d, form:%d]",
                    LogPrefix(), r, folder.c_str(), entry.type, entry.interSet, entry.form);
            return r;
        }
    }
    (void)mode; // hidden folders have no meaning here: the work folder lies in the user's own data
    const std::u16string path = join(folder, entry.fileNameText() + u".bin");
    if (!platform::saveWholeFile(platform::nativePathOfText(path), bytesOf(EncodeCodePageFile(entry)),
                                 0644)) {
        // errno is copied at once, because the logging calls that follow may change it.
        const int err = errno;
        if (notCreated(err)) {
            UTL_LOG(LOG_ERROR,
                    u"[%s] Failed to open codepage file.[err:%d, path:%s, type:%d, inter:%d, form:%d]",
                    LogPrefix(), err, path.c_str(), entry.type, entry.interSet, entry.form);
            return 240;
        }
        UTL_LOG(LOG_ERROR,
                u"[%s] Failed to write codepage file.[err:%d, path:%s, size:%d, type:%d, inter:%d, form:%d]",
                LogPrefix(), err, path.c_str(), kCodePageFileSize, entry.type, entry.interSet, entry.form);
        return MyErrorOfSaveFailure(err, 245);
    }
    return 0;
}

// The name is used as given, so it must carry its extension, unlike the name in
// Create_CodePageFile. The error code is dropped: removing a file that does not exist passes
// silently.
void CCodePageListFunc::Delete_CodePageFile(const std::u16string& name) const {
    UTL_LOG_IN();
    std::error_code ec;
    fs::remove(platform::nativePathOfText(join(workFolder, name)), ec);
}

// Rewrites the work folder from list. ClearFolder has to come before the writes, and the first
// page that fails ends the save, leaving the earlier files in place.
int CCodePageListFunc::Save_CodePage(int sel) {
    UTL_LOG_IN();
    if (const int r = ClearFolder(workFolder)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to create folder.[err:%d, path:%s]", LogPrefix(), r,
                workFolder.c_str());
        return r;
    }
    const std::u16string setup = join(workFolder, u"Setup.bin");
    // Three bytes: the selection, then nextRegistNo with its low byte first. A selection of -1
    // becomes 255, and a nextRegistNo of 300 (0x012C) becomes 2C 01. Load_CodePageFiles reverses
    // both.
    const std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(sel),
                                             static_cast<std::uint8_t>(nextRegistNo & 0xFF),
                                             static_cast<std::uint8_t>((nextRegistNo >> 8) & 0xFF)};
    if (!platform::saveWholeFile(platform::nativePathOfText(setup), bytesOf(bytes), 0644)) {
        const int err = errno;
        if (notCreated(err)) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed to create file.[err:%d, path:%s]", LogPrefix(), err,
                    setup.c_str());
            return 240;
        }
        UTL_LOG(LOG_ERROR, u"[%s] Failed to write file.[err:%d, size:%d, path:%s, index:%d]", LogPrefix(),
                err, 3, setup.c_str(), sel);
        return MyErrorOfSaveFailure(err, 245);
    }
    for (const CodePageEntry& e : list)
        if (const int r = Create_CodePageFile(e, workFolder, 1))
            return r;
    return 0;
}

// Restores what Save_CodePage wrote. A missing work folder is a normal start and returns 0 with
// sel unchanged. Unlike Read_Proj, one unreadable page ends the load with its error, and the pages
// registered before it stay.
int CCodePageListFunc::Load_CodePageFiles(int& sel) {
    UTL_LOG_IN();
    std::error_code ec;
    if (!fs::is_directory(platform::nativePathOfText(workFolder), ec))
        return 0;
    const std::u16string setup = join(workFolder, u"Setup.bin");
    if (fs::exists(platform::nativePathOfText(setup), ec)) {
        std::vector<std::uint8_t> bytes;
        if (const int r = readWhole(platform::nativePathOfText(setup), bytes, 4096)) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed to read files.[err:%d, size:%d, path:%s]", LogPrefix(), r, 0,
                    setup.c_str());
            return 244;
        }
        // A Setup.bin of another length is ignored, leaving sel and nextRegistNo as they were. A
        // stored number above 999 is ignored as well, because page numbers run from 1 to 999.
        if (bytes.size() == 3) {
            sel = bytes[0] == 255 ? -1 : bytes[0];
            const int next = bytes[1] | (bytes[2] << 8);
            if (next <= 999)
                nextRegistNo = next;
        }
    }
    // Probes each possible name instead of listing the folder, so pages are registered in
    // ascending number order and files with other names are passed over. Gaps in the numbering are
    // fine.
    for (int n = 1; n <= 999; ++n) {
        const std::u16string name = registFileName(n);
        const std::u16string path = join(workFolder, name + u".bin");
        if (!fs::exists(platform::nativePathOfText(path), ec))
            continue;
        CodePageEntry entry;
        if (const int r = Read_CodePageBIN(path, entry)) {
            UTL_LOG(LOG_WARNING, u"[%s] Failed to acquire font information.[err:%d, path:%s]", LogPrefix(), r,
                    path.c_str());
            return r;
        }
        entry.registNo = static_cast<std::uint32_t>(n);
        std::fill(entry.fileName.begin(), entry.fileName.end(), 0);
        std::copy(name.begin(), name.end(), entry.fileName.begin());
        // Keeps the counter from falling behind the files when Setup.bin is absent or holds a
        // lower number.
        nextRegistNo = std::max(nextRegistNo, n);
        if (const int r = Regist_CodePage(entry))
            return r;
    }
    return 0;
}

// Writes the pages first and the project file last, so a failed page stops the save before a
// project file that names it is written.
int CCodePageListFunc::Save_Proj(const std::u16string& path) {
    UTL_LOG_IN();
    const std::u16string folder = projectFolder(path);
    if (const int r = ClearFolder(folder)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to create folder.[err:%d, path:%s]", LogPrefix(), r, folder.c_str());
        return r;
    }
    for (const CodePageEntry& e : list)
        if (const int r = Create_CodePageFile(e, folder, 0))
            return r;
    std::string text(std::begin(kProjectHeader), std::end(kProjectHeader));
    // Sections are numbered by list position, not by registNo. If the first entry is CP_012, the
    // text begins SCP, [File1], Name=CP_012.bin, each on its own line.
    for (std::size_t i = 0; i < list.size(); ++i)
        text += "[File" + std::to_string(i + 1) + "]\nName=" + platform::utf16ToUtf8(list[i].fileNameText()) +
                ".bin\n";
    if (!platform::saveWholeFile(platform::nativePathOfText(path), text, 0644)) {
        const int err = errno;
        if (notCreated(err)) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed to create project file.[err:%d, path:%s]", LogPrefix(), err,
                    path.c_str());
            return 240;
        }
        UTL_LOG(LOG_ERROR, u"[%s] Failed to write project file.[err:%d, path:%s, size:%d]", LogPrefix(), err,
                path.c_str(), static_cast<int>(text.size()));
        return MyErrorOfSaveFailure(err, 245);
    }
    return 0;
}

// Replaces list with the pages a project names, and copies each registered page into the work
// folder. Entries with an unusable name, a missing file or a repeated number are skipped, and an
// unreadable page does not stop the rest.
int CCodePageListFunc::Read_Proj(const std::u16string& path) {
    UTL_LOG_IN();
    std::vector<std::uint8_t> bytes;
    const int read = readWhole(platform::nativePathOfText(path), bytes);
    const int kind = read ? 0 : ProjectHeaderKind(bytes);
    if (kind == 2)
        UTL_LOG(LOG_WARNING, u"[%s] Old format file header.[path:%s]", LogPrefix(), path.c_str());
    if (kind == 0) {
        UTL_LOG(LOG_ERROR, u"[%s] Invalid file header.[path:%s]", LogPrefix(), path.c_str());
        // 244 covers a file that could not be read or is empty; 112 means there was content but no
        // known header.
        return read || bytes.empty() ? 244 : 112;
    }
    const std::u16string folder = projectFolder(path);
    std::error_code ec;
    if (!fs::is_directory(platform::nativePathOfText(folder), ec)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to access folders.[path:%s]", LogPrefix(), folder.c_str());
        return 185;
    }
    // Cleared once the header and the page folder have been checked, so a project refused above
    // leaves the current list intact.
    list.clear();
    nextRegistNo = 0;
    int result = 0;
    bool armed = false;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = at;
        while (end < bytes.size() && bytes[end] != '\n')
            ++end;
        // Keeps at most 1024 bytes of a line, while at moves past the real line end, so the tail
        // of a long line is not taken for a new one.
        std::string line(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(std::min(end, at + 1024)));
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A Name= line counts only directly after a [File...] line. Any other line in between
        // disarms it, even a second [File...] line. The number in the brackets is not used.
        if (!armed) {
            armed = line.starts_with("[File") && line.ends_with("]");
            continue;
        }
        armed = false;
        if (!line.starts_with("Name="))
            continue;
        // Cuts the name at the first blank or at 260 bytes: "Name=CP_012.bin x" gives CP_012.bin.
        std::string name = line.substr(5);
        name = name.substr(0, std::min(name.find_first_of(" \t\r\v\f"), std::size_t{260}));
        // A name is a file of the page folder, never a path elsewhere.
        if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name == "." || name == "..")
            continue;
        const std::u16string file = folder + platform::utf8ToUtf16(name);
        if (!fs::exists(platform::nativePathOfText(file), ec))
            continue;
        CodePageEntry entry;
        if (const int r = Read_CodePageBIN(file, entry)) {
            UTL_LOG(LOG_WARNING, u"[%s] Failed to acquire font information.[err:%d, path:%s]", LogPrefix(), r,
                    file.c_str());
            result = r;
            continue;
        }
        // The number comes from the file name, and registFileName rebuilds the stored name from
        // it, so a page read from CP_12.bin is kept as CP_012.
        const int number = registNumberOf(name);
        // Numbers outside the range, or twice in one project, would share a page file.
        if (number < 1 || number > 999 ||
            std::any_of(list.begin(), list.end(), [number](const CodePageEntry& e) {
                return e.registNo == static_cast<std::uint32_t>(number);
            }))
            continue;
        entry.registNo = static_cast<std::uint32_t>(number);
        const std::u16string fileName = registFileName(number);
        std::copy(fileName.begin(), fileName.end(), entry.fileName.begin());
        nextRegistNo = std::max(nextRegistNo, number);
        result = Regist_CodePage(entry);
        if (result == 0)
            result = Create_CodePageFile(entry, workFolder, 1);
    }
    return result;
}

// Adds one file to the list, choosing the reader by content and not by extension. A bitmap
// supplies just the image, so its other fields remain as Set_DefaultCodePage left them.
int CCodePageListFunc::Open_CodePage(const std::u16string* path) {
    UTL_LOG_IN();
    if (!path || path->empty()) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to load project file.", LogPrefix());
        return 105;
    }
    CodePageEntry entry;
    Set_DefaultCodePage(entry);
    const int r =
        IsBmpImageFile(*path) ? Read_CodePageBMP(*path, entry.image.data()) : Read_CodePageBIN(*path, entry);
    if (r)
        return r;
    // Registration comes before the write, so an entry that is refused leaves no file in the work
    // folder.
    if (const int reg = Regist_CodePage(entry))
        return reg;
    return Create_CodePageFile(entry, workFolder, 1);
}

// A file of exactly kCodePageFileSize bytes is a page record; any other size is handed to
// Read_FontBIN as raw font data. A failed size query goes there too, where readWhole reports the
// access error.
int CCodePageListFunc::Read_CodePageBIN(const std::u16string& path, CodePageEntry& entry) const {
    UTL_LOG_IN();
    std::error_code ec;
    const auto size = fs::file_size(platform::nativePathOfText(path), ec);
    if (!ec && size == static_cast<std::uintmax_t>(kCodePageFileSize)) {
        std::vector<std::uint8_t> bytes;
        const int r = readWhole(platform::nativePathOfText(path), bytes);
        if (r || !DecodeCodePageFile(bytes, entry)) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed to read files.[err:%d, path:%s, type:%d, inter:%d, form:%d]",
                    LogPrefix(), r, path.c_str(), entry.type, entry.interSet, entry.form);
            return r == 241 ? 241 : 244;
        }
        return 0;
    }
    const int r = Read_FontBIN(path, entry);
    if (r)
        UTL_LOG(LOG_WARNING, u"[%s] Failed to read files.[err:%d, path:%s, type:%d, inter:%d, form:%d]",
                LogPrefix(), r, path.c_str(), entry.type, entry.interSet, entry.form);
    return r;
}

int CCodePageListFunc::Read_FontBIN(const std::u16string& path, CodePageEntry& entry) const {
    UTL_LOG_IN();
    std::vector<std::uint8_t> bytes;
    if (const int r = readWhole(platform::nativePathOfText(path), bytes)) {
        if (r == 241)
            UTL_LOG(LOG_ERROR, u"[%s] Failed to access files.[err:%d, path:%s]", LogPrefix(), r,
                    path.c_str());
        else
            UTL_LOG(LOG_ERROR, u"[%s] Failed to read files.[err:%d, size:%d, path:%s]", LogPrefix(), r, 0,
                    path.c_str());
        return r;
    }
    return DecodeFontData(bytes, entry, *this) ? 0 : 107;
}

// Converts the picture to one bit per pixel and merges it into image. Bits are only ever set, so
// the caller must prepare the buffer first, as Open_CodePage does with Set_DefaultCodePage.
int CCodePageListFunc::Read_CodePageBMP(const std::u16string& path, std::uint8_t* image) const {
    UTL_LOG_IN();
    if (!image)
        return 105;
    CMyDibSection2 dib;
    const fs::path file = platform::nativePathOfText(path);
    if (dib.Load_FileImage(QString::fromStdString(file.string()), -1) != 0 || !dib.HasBitmap()) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to load codepage image file.[path:%s, size:%d]", LogPrefix(),
                path.c_str(), kCodePageImageSize);
        return 122;
    }
    if (const int r = dib.Convert_Bpp(1)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to convert.[err:%d, path:%s size:%d, bpp:1]", LogPrefix(), r,
                path.c_str(), kCodePageImageSize);
        return r;
    }
    // A larger picture is cropped to the page image, and a smaller one leaves the remaining rows
    // and columns untouched. abs allows for a negative height.
    const int rows = std::min(std::abs(dib.Height()), kCodePageImageRows);
    const int width = std::min(dib.Width(), kCodePageImageRow * 8);
    for (int r = 0; r < rows; ++r) {
        const BYTE* line = dib.Get_LinePtr(0, r);
        if (!line)
            break;
        // The source has its leftmost pixel in bit 7 and the page image in bit 0, with the sense
        // inverted: a clear source bit sets a dot. Pixel 10 is read from bit 5 of byte 1 and sets
        // bit 2 (0x04) of byte 1.
        for (int p = 0; p < width; ++p)
            if (!((line[p / 8] >> (7 - p % 8)) & 1))
                image[kCodePageImageRow * r + p / 8] |= static_cast<std::uint8_t>(1u << (p % 8));
    }
    return 0;
}

// Looks at the first two bytes. A file that cannot be opened or is shorter gives 0, so
// Open_CodePage goes on to Read_CodePageBIN, which handles the error.
int CCodePageListFunc::IsBmpImageFile(const std::u16string& path) {
    std::ifstream in(platform::nativePathOfText(path), std::ios::binary);
    char head[14] = {};
    if (!in.read(head, 2) && in.gcount() < 2)
        return 0;
    return head[0] == 'B' && head[1] == 'M' ? 1 : 0;
}
