#include "DriverStore.h"

#include "SetupLog.h"

#include "platform/paths/KnownFolders.h"
#include "platform/win32/CaseFold.h"
#include "platform/win32/Win32Error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace setup {
namespace {

using platform::equalsNoCase;

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// FNV-1a over the file's bytes: it names the package's folder, it guards nothing.
std::string hashText(const std::string& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::string lowered(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

bool sameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// A copy that is complete or absent: written beside the target, then renamed over it.
// The result of a store step that failed with the system error err: a full disk says so, anything else is
// the preinstall's own failure.
DWORD storeFailure(int err) {
    return err == ENOSPC || err == EDQUOT ? DWORD(ERROR_DISK_FULL) : DWORD(82);
}

std::uintmax_t bytesOf(const fs::path& from) {
    std::error_code ec;
    if (!fs::is_directory(from, ec)) {
        const std::uintmax_t size = fs::file_size(from, ec);
        return ec ? 0 : size;
    }
    std::uintmax_t total = 0;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            total += it->file_size(ec);
    return total;
}

// A copy into folder of what from holds failed: the file copy tells a full disk only as an I/O error, so the
// room left there decides.
DWORD copyFailure(const std::error_code& ec, const fs::path& from, const fs::path& folder) {
    struct statvfs room {};
    if (ec.value() == EIO && ::statvfs(folder.c_str(), &room) == 0 &&
        std::uintmax_t(room.f_bavail) * room.f_frsize < bytesOf(from))
        return ERROR_DISK_FULL;
    return storeFailure(ec.value());
}

// 0, or the result of the failure (storeFailure).
DWORD copyWhole(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // Built in place: g++ 12 at -O3 reads a chain of string additions as overlapping copies.
    std::string partName = ".";
    partName += to.filename().string();
    partName += ".part";
    partName += std::to_string(::getpid());
    const fs::path temporary = to.parent_path() / partName;
    fs::remove_all(temporary, ec);
    if (fs::is_directory(from, ec))
        fs::copy(from, temporary, fs::copy_options::recursive, ec);
    else
        fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(temporary, to, ec);
    if (ec) {
        std::error_code ignored;
        const DWORD result = copyFailure(ec, from, to.parent_path());
        fs::remove_all(temporary, ignored);
        return result;
    }
    return ERROR_SUCCESS;
}

const char16_t* preinstallText(DWORD result) {
    switch (result) {
    case 2:
        return u"[err] The INF file that was specified by DriverPackageInfPath was not found.";
    case 5:
        return u"[err] A caller of DriverPackagePreinstall must be a member of the Administrators group to "
               u"preinstall a driver package.";
    case 14:
        return u"[err] Available system memory was insufficient to preinstall the driver package.";
    case 82:
        return u"[err] DriverPackagePreinstall did not preinstall the driver package.";
    case 87:
        return u"[err] A supplied parameter is not valid.";
    case ERROR_DISK_FULL:
        return u"[err] The driver package could not be stored: disk full.";
    case 123:
        return u"[err] The specified INF file path is not valid.";
    case 206:
        return u"[err] The INF file path, in characters, that was specified by DriverPackageInfPath is "
               u"greater "
               u"than the maximum supported path length.";
    case 1920:
        return u"[err] DriverPackageInstall could not preinstall the driver package because the specified "
               u"INF "
               u"file is in the system INF file directory.";
    default:
        return nullptr;
    }
}

} // namespace

fs::path DriverStoreFolder() {
    return platform::knownFolderPath(platform::KnownFolder::ProgramData) / "DriverStore" / "FileRepository";
}

std::vector<fs::path> OemInfFiles() {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(SystemInfFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::u16string name = PathText(it->path().filename());
        if (name.size() > 7 && equalsNoCase(std::u16string_view(name).substr(0, 3), u"oem") &&
            equalsNoCase(std::u16string_view(name).substr(name.size() - 4), u".inf") &&
            it->is_regular_file(ec))
            out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

fs::path GetDriverStoreInfPath(const fs::path& infPath) {
    const std::string bytes = readBytes(infPath);
    std::error_code ec;
    if (!bytes.empty()) {
        std::string suffix = "_";
        suffix += hashText(bytes);
        for (fs::directory_iterator it(DriverStoreFolder(), ec), end; !ec && it != end; it.increment(ec)) {
            const std::string folder = it->path().filename().string();
            if (folder.size() <= suffix.size() || !folder.ends_with(suffix))
                continue;
            const fs::path stored = it->path() / folder.substr(0, folder.size() - suffix.size());
            if (readBytes(stored) == bytes) {
                SLOG_I(u"Get stored driver path. [pDriverStoreInfPath:%s] [pSourceInfPath:%s]",
                       PathText(stored).c_str(), PathText(infPath).c_str());
                return stored;
            }
        }
    }
    SetLastError(ERROR_SUCCESS);
    SLOG_D(u"DriverPackageGetPath [non driver in store:%s]", PathText(infPath).c_str());
    return {};
}

DWORD SetDriverStore(const fs::path& infPath) {
    DWORD result = ERROR_SUCCESS;
    std::error_code ec;
    if (infPath.empty())
        result = ERROR_INVALID_PARAMETER;
    else if (!fs::is_regular_file(infPath, ec))
        result = ERROR_FILE_NOT_FOUND;
    else if (sameFolder(fs::absolute(infPath).parent_path(), SystemInfFolder()))
        result = 1920;
    if (result == ERROR_SUCCESS) {
        fs::path stored = GetDriverStoreInfPath(infPath);
        if (stored.empty()) {
            const std::string bytes = readBytes(infPath);
            const std::string inf = lowered(infPath.filename().string());
            const fs::path folder = DriverStoreFolder() / (inf + "_" + hashText(bytes));
            const fs::path staging = DriverStoreFolder() / ("." + inf + ".new" + std::to_string(::getpid()));
            fs::remove_all(staging, ec);
            ec.clear();
            // The package is the setup information file and its architecture folder.
            if (!platform::createFolders(staging))
                result = storeFailure(errno);
            else
                result = copyWhole(infPath, staging / inf);
            const fs::path arch = infPath.parent_path() / "amd64";
            if (result == ERROR_SUCCESS && fs::is_directory(arch, ec))
                result = copyWhole(arch, staging / "amd64");
            if (result == ERROR_SUCCESS) {
                fs::rename(staging, folder, ec);
                if (ec)
                    result = 82;
            }
            if (result != ERROR_SUCCESS)
                fs::remove_all(staging, ec);
            stored = folder / inf;
        }
        // Repair: the system copy is made again when it is missing.
        bool copied = false;
        for (const fs::path& oem : OemInfFiles())
            copied = copied || readBytes(oem) == readBytes(stored);
        if (result == ERROR_SUCCESS && !copied) {
            if (!platform::createFolders(SystemInfFolder()))
                result = storeFailure(errno);
            for (int n = 0; result == ERROR_SUCCESS; ++n) {
                const fs::path oem = SystemInfFolder() / ("oem" + std::to_string(n) + ".inf");
                if (fs::exists(oem, ec))
                    continue;
                result = copyWhole(stored, oem);
                break;
            }
        }
    }
    if (result != ERROR_SUCCESS) {
        if (const char16_t* text = preinstallText(result))
            SLOG_E(text);
        else
            SLOG_E(u"[err] DriverPackagePreinstall [%08x]", unsigned(result));
    }
    return result;
}

bool SetupUninstallOEMInf(const fs::path& bareName) {
    std::error_code ec;
    const fs::path inf = SystemInfFolder() / bareName.filename();
    if (!fs::remove(inf, ec) || ec) {
        SetLastError(ec ? platform::win32FromErrno(ec.value()) : ERROR_FILE_NOT_FOUND);
        return false;
    }
    fs::path pnf = inf;
    pnf.replace_extension(".pnf");
    fs::remove(pnf, ec);
    return true;
}

DWORD ClrDriverStore(const fs::path& infPath) {
    const fs::path stored = GetDriverStoreInfPath(infPath);
    if (stored.empty())
        return GetLastError();
    const std::string bytes = readBytes(stored);
    std::error_code ec;
    fs::remove_all(stored.parent_path(), ec);
    DWORD result = ec ? platform::win32FromErrno(ec.value()) : ERROR_SUCCESS;
    // The package's system copies go with it.
    for (const fs::path& oem : OemInfFiles())
        if (readBytes(oem) == bytes && !SetupUninstallOEMInf(oem.filename()) && result == ERROR_SUCCESS)
            result = GetLastError();
    if (result != ERROR_SUCCESS)
        SLOG_E(u"ClrDriverStore (err:%d)", int(result));
    else
        SLOG_D(u"ClrDriverStore [%s]", PathText(infPath).c_str());
    return result;
}

fs::path DeleteNonTargetVersionDriverFromDriverStore(const InfInfo* info) {
    if (!info) {
        SLOG_E(u"Delete NonTargetVersion from DriverStore [pInf=NULL]");
        return {};
    }
    if (info->models.empty())
        return {};
    fs::path kept;
    for (const fs::path& oem : OemInfFiles()) {
        if (!bCompInfFileName(oem.filename(), info->models.front()))
            continue;
        SLOG_I(u"Found target model on %s [model:%s]", PathText(oem.filename()).c_str(),
               info->models.front().c_str());
        const fs::path stored = GetDriverStoreInfPath(oem);
        SLOG_I(u"Delete NonTargetVersion [GetDriverStoreInfPath pDriverStoreInfPath =%s]",
               PathText(stored).c_str());
        if (stored.empty())
            continue;
        SLOG_I(u"Detect installed target driver");
        const auto storedInfo = CreateInfInfo(stored, 0);
        if (storedInfo && storedInfo->version == info->version) {
            SLOG_I(u"Installed taget version driver [%08x]", unsigned(storedInfo->version));
            kept = stored;
            continue;
        }
        if (storedInfo)
            SLOG_I(u"Installed non taget version driver [%08x]", unsigned(storedInfo->version));
        SLOG_I(u"Non target version installled in driver store and clear... [%s]", PathText(oem).c_str());
        if (ClrDriverStore(oem) != ERROR_SUCCESS) {
            SetupUninstallOEMInf(oem.filename());
            SLOG_E(u"Delete INF file... [%s]", PathText(oem).c_str());
        }
    }
    return kept;
}

bool DelOemlInfFiles(const std::vector<std::u16string>& models) {
    bool result = false;
    const auto files = OemInfFiles();
    if (files.empty())
        return false;
    for (const fs::path& oem : files) {
        InfFile file;
        if (InfFile::open(oem, file) != ERROR_SUCCESS || !CheckDnlInf(&models, file))
            continue;
        result = SetupUninstallOEMInf(oem.filename());
        if (result)
            continue;
        std::error_code ec;
        if (!fs::remove(oem, ec)) {
            SLOG_E(u"[err] Delete inf File[%s]", PathText(oem).c_str());
            continue;
        }
        fs::path pnf = oem;
        pnf.replace_extension(".pnf");
        if (!fs::remove(pnf, ec))
            SLOG_E(u"[err] Delete pnf File[%s]", PathText(pnf).c_str());
        SLOG_I(u"Delete oem inf [%s]", PathText(oem.filename()).c_str());
    }
    return result;
}

} // namespace setup
