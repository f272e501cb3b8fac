/*
 * Turns a stored frame name into a package path and unpacks that package so its eight bitmaps can
 * be opened by path. unpack drops the previous result first, checks the archive against the limits
 * before extracting, and sets contents_ only at the very end. member reads contents_, so an empty
 * text there means that nothing usable is unpacked.
 */
#include "Models/core/DecorationPackage.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/KbxArchiveLimits.h"
#include "platform/win32/Win32Error.h"

namespace {

constexpr char16_t kTranslateFailed[] = u"[1010] Failed to Translate Image ";
constexpr std::uint32_t kLogNoWorkFolder = 0x20003720;
constexpr std::uint32_t kLogExtractFailed = 0x20003723;

constexpr const char16_t* kMemberNames[DecorationPackage::kMemberCount] = {
    u"1.bmp", u"2.bmp", u"3.bmp", u"4.bmp", u"5.bmp", u"6.bmp", u"7.bmp", u"8.bmp"};

bool isBareFileName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..")
        return false;
    for (char16_t c : name)
        if (c < 0x20 || c == 0x7F || c == u'\\' || c == u'/' || c == u':')
            return false;
    return true;
}

} // namespace

DecorationPackage::~DecorationPackage() = default;

DecorationPackage::Fill DecorationPackage::fillOf(std::u16string_view path) {
    // Six from the end is the character before ".kxdc": "a1p.kxdc" has 8 units, so index 2 gives
    // 'p'. Paths under six units give Unknown.
    const char16_t letter = path.size() >= 6 ? path[path.size() - 6] : u'\0';
    return letter == u'i' ? Fill::Stretched : letter == u'p' ? Fill::Tiled : Fill::Unknown;
}

bool DecorationPackage::pathOf(std::u16string_view frameName, std::u16string& out) {
    std::u16string settings;
    if (!isBareFileName(frameName) || !getAppDataFolder(settings))
        return false;
    out = kbxpaths::join(kbxpaths::join(settings, u"Decoration"), frameName);
    return true;
}

bool DecorationPackage::unpack(const std::u16string& path) {
    folder_.reset();
    contents_.clear();
    std::u16string work, folder;
    if (!getTempWorkFolder(work)) {
        KBX_LOG_ERR(kTranslateFailed, u"", kLogNoWorkFolder);
        return false;
    }
    const ArchiveLimits limits{kMaxPackageBytes, 64, kMaxMemberBytes, kMaxUnpackedBytes};
    if (!archiveWithinLimits(path, limits) || !kbxpaths::createUniqueFolder(work, folder)) {
        KBX_LOG_ERR(kTranslateFailed, u"File Path = " + path, kLogExtractFailed);
        KBX_LOG_SYSERR(kTranslateFailed, GetLastError());
        return false;
    }
    // Owned before extraction starts, so a failed extraction can drop the partly filled folder
    // through reset.
    folder_ = std::make_unique<kbxpaths::ScopedFolder>(folder);
    if (!extractArchive(path, folder)) {
        KBX_LOG_ERR(kTranslateFailed, u"File Path = " + path, kLogExtractFailed);
        KBX_LOG_SYSERR(kTranslateFailed, GetLastError());
        folder_.reset();
        return false;
    }
    // The one folder is taken whatever its name.
    const auto entries = findFiles(folder);
    // No entry or a second one beside the folder refuses the package, because front() would then
    // be missing or ambiguous.
    if (entries.size() != 1) {
        folder_.reset();
        return false;
    }
    contents_ = kbxpaths::join(folder, entries.front());
    return true;
}

std::u16string DecorationPackage::member(std::size_t n) const {
    if (contents_.empty() || n >= kMemberCount)
        return {};
    return kbxpaths::join(contents_, kMemberNames[n]);
}
