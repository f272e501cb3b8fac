#include "ServiceLabelManager.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxSerializer.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Application/KbxSettingPaths.h"
#include "Models/core/Label/KbxLabelModelServices.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/win32/Win32Error.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <new>
#include <set>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr const char16_t* kOpenFailed = u"[3035] Failed to Open Label ";

std::unique_ptr<ServiceLabelManager>& instanceSlot() {
    static std::unique_ptr<ServiceLabelManager> slot;
    return slot;
}

std::int32_t currentResolution() {
    const auto& slot = instanceSlot();
    const Label* label = slot ? slot->getCurrentLabel() : nullptr;
    return label ? label->coordinateResolution : Label::kNewCoordinateResolution;
}

std::u16string pathText(std::u16string_view path) {
    std::u16string text = u"File Path = ";
    text += path;
    return text;
}

// The path as Windows text, which the file helpers take; a Linux path under the mapped folders is turned
// into it. Empty when the path cannot be reached.
std::u16string windowsText(std::u16string_view path) {
    if (!path.empty() && path.front() == u'/')
        return platform::toWindowsPath(std::filesystem::path(platform::utf16ToUtf8(path)));
    return std::u16string(path);
}

class ScopedFd {
public:
    explicit ScopedFd(int fd) : fd_(fd) {}
    ~ScopedFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The label in the bytes of an unpacked Label.bin; file names it in the log. The bytes are read as the file
// they were packed from (an anonymous one in memory): a file reader keeps the stored ids and numbers of the
// objects, which a reader of pasted bytes would renew.
std::unique_ptr<Label> readLabelBin(const std::u16string& file, const std::vector<std::uint8_t>& bytes) {
    ScopedFd fd(::memfd_create("Label.bin", MFD_CLOEXEC));
    bool written = fd.get() >= 0;
    for (std::size_t done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? std::size_t(n) : 0;
    }
    if (!written || ::lseek(fd.get(), 0, SEEK_SET) != 0) {
        KBX_LOG_ERR(kOpenFailed, pathText(file), 0x20003113);
        KBX_LOG_SYSERR(kOpenFailed, DWORD(errno));
        return nullptr;
    }
    Serializer reader = Serializer::fileReader(fd.get());
    std::array<std::uint8_t, 4> block{}, version{};
    std::uint32_t first = 0, second = 0;
    std::uint32_t r = reader.readRaw(block.data(), 4);
    if (r == kbx::kResultOk)
        r = reader.readRaw(version.data(), 4);
    if (r == kbx::kResultOk)
        r = reader.read(first);
    if (r == kbx::kResultOk)
        r = reader.read(second);
    if (r != kbx::kResultOk) {
        KBX_LOG_ERR(kOpenFailed, pathText(file), 0x20003113);
        return nullptr;
    }
    if (version[0] != 1) {
        std::u16string text = u"Invalid KX file version. ver:";
        for (std::size_t i = 0; i < version.size(); ++i) {
            if (i)
                text += u'.';
            text += platform::utf8ToUtf16(std::to_string(version[i]));
        }
        KBX_LOG_ERR(kOpenFailed, text, 0x20003113);
        return nullptr;
    }
    reader.setFormatVersion(version);
    return Label::deserialize(reader);
}

} // namespace

ServiceLabelManager::ServiceLabelManager() {
    kbxmodel::setCoordinateResolutionSource(&currentResolution);
}

ServiceLabelManager::~ServiceLabelManager() {
    kbxmodel::setCoordinateResolutionSource(nullptr);
}

ServiceLabelManager* ServiceLabelManager::GetInstance() {
    auto& slot = instanceSlot();
    if (!slot)
        slot.reset(new (std::nothrow) ServiceLabelManager());
    return slot.get();
}

void ServiceLabelManager::DestroyInstance() {
    instanceSlot().reset();
}

Label* ServiceLabelManager::openLabel(const char16_t* path, bool replaceCurrent, std::int32_t* error) {
    const std::u16string file = windowsText(path ? path : u"");
    if (file.empty() || !kbxpaths::isFile(file)) {
        KBX_LOG_ERR(kOpenFailed, pathText(path ? path : u""), 0x20003101);
        return nullptr;
    }
    if (error)
        *error = -1;
    std::u16string work;
    if (!getTempWorkFolder(work)) {
        KBX_LOG_ERR(kOpenFailed, pathText(file), 0x20003106);
        return nullptr;
    }
    std::unique_ptr<Label> label;
    try {
        // The archive is read in memory, as unpacking it into a folder of its own would lay it out: the
        // folder's entries are the names' first parts, and Label.bin sits in the one entry there must be.
        // A request then costs no folder made, written and removed.
        std::vector<std::u16string> entries;
        std::set<std::u16string> files, folders;
        std::map<std::u16string, std::vector<std::uint8_t>> labelBins;
        auto isLabelBin = [](std::u16string_view name) {
            const std::size_t cut = name.find(u'\\');
            return cut != std::u16string_view::npos && name.substr(cut + 1) == u"Label.bin";
        };
        const bool read = readArchiveEntries(
            file, isLabelBin, [&](std::u16string_view name, bool folder, std::vector<std::uint8_t>&& data) {
                if (name.empty())
                    return;
                const std::u16string top(name.substr(0, name.find(u'\\')));
                if (std::find(entries.begin(), entries.end(), top) == entries.end())
                    entries.push_back(top);
                for (std::size_t cut = name.find(u'\\'); cut != std::u16string_view::npos;
                     cut = name.find(u'\\', cut + 1))
                    folders.emplace(name.substr(0, cut));
                (folder ? folders : files).emplace(name);
                if (isLabelBin(name))
                    labelBins[top] = std::move(data); // a later copy overwrites an earlier one
            });
        // A name that is a file and a folder at once cannot be unpacked.
        const bool clash = std::any_of(files.begin(), files.end(),
                                       [&](const std::u16string& name) { return folders.count(name) != 0; });
        if (!read || clash) {
            KBX_LOG_ERR(kOpenFailed, pathText(file), 0x20003106);
            KBX_LOG_SYSERR(kOpenFailed, GetLastError());
            return nullptr;
        }
        if (entries.size() != 1) {
            KBX_LOG_ERR(kOpenFailed, pathText(file), 0x20003109);
            return nullptr;
        }
        const std::u16string inside = kbxpaths::join(kbxpaths::join(file, entries.front()), u"Label.bin");
        const auto labelBin = labelBins.find(entries.front());
        if (labelBin == labelBins.end()) {
            KBX_LOG_ERR(kOpenFailed, pathText(inside), 0x20003113);
            KBX_LOG_SYSERR(kOpenFailed, DWORD(ERROR_FILE_NOT_FOUND));
            return nullptr;
        }
        label = readLabelBin(inside, labelBin->second);
    } catch (const std::bad_alloc&) {
        KBX_LOG_ERR(kOpenFailed, u"", 0x20001011);
        return nullptr;
    }
    if (!label)
        return nullptr;
    if (!replaceCurrent)
        return nullptr;
    current_ = std::move(label);
    return current_.get();
}
