#include "ServiceLabelManager.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxSerializer.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Application/KbxSettingPaths.h"
#include "Models/core/Label/KbxLabelModelServices.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/win32/Win32Error.h"

#include <array>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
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

std::unique_ptr<Label> readLabelBin(const std::u16string& file) {
    const std::filesystem::path native = platform::toNativePath(file);
    ScopedFd fd(native.empty() ? -1 : ::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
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
    std::u16string work, folder;
    if (!getTempWorkFolder(work) || !kbxpaths::createUniqueFolder(work, folder)) {
        KBX_LOG_ERR(kOpenFailed, pathText(file), 0x20003106);
        return nullptr;
    }
    std::unique_ptr<Label> label;
    try {
        // Only this attempt's folder goes, whatever happens below.
        const kbxpaths::ScopedFolder unpacked(folder);
        if (!extractArchive(file, folder)) {
            KBX_LOG_ERR(kOpenFailed, pathText(file), 0x20003106);
            KBX_LOG_SYSERR(kOpenFailed, GetLastError());
            return nullptr;
        }
        const std::vector<std::u16string> entries = findFiles(folder);
        if (entries.size() != 1) {
            KBX_LOG_ERR(kOpenFailed, pathText(file), 0x20003109);
            return nullptr;
        }
        label = readLabelBin(kbxpaths::join(kbxpaths::join(folder, entries.front()), u"Label.bin"));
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
