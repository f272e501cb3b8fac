#define KBX_LOG_SOURCE ".\\utility\\printer\\MyUtil.cpp"
#include "MyUtil.h"

#include "UtlLog.h"

#include "CommLib/ErrorCodes.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <QString>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

namespace fs = std::filesystem;

unsigned GetUserDefaultUILanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return std::string_view(value).starts_with("ja") ? 1041 : 1033;
    }
    return 1033;
}

DWORD DisplayModeMessageCode(DWORD code, int mode) {
    if (mode != 1)
        return code;
    switch (code) {
    case 111:
    case 117:
    case 131:
    case 150:
    case 151:
    case 182:
        return 10000 + code;
    case 1002:
    case 1006:
    case 1013:
    case 1141:
        return 100000 + code;
    default:
        return code;
    }
}

int MyMessageBoxByMode(int sourceLine, void* owner, DWORD code, UINT style, const void* /*unused1*/,
                       const void* /*unused2*/, int mode) {
    return MyMessageBox(sourceLine, owner, DisplayModeMessageCode(code, mode), style, nullptr, nullptr);
}

namespace {
bool ownMessageBoxes = true;
}

bool UsesOwnMessageBoxes() {
    return ownMessageBoxes;
}

void SetUsesOwnMessageBoxes(bool own) {
    ownMessageBoxes = own;
}

int Make_ProjectFolderPath(const std::u16string& path, std::u16string_view suffix, std::u16string& out) {
    const std::size_t slash = path.find_last_of(u"\\/");
    const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    std::size_t dot = path.find_last_of(u'.');
    if (dot == std::u16string::npos || dot < nameStart)
        dot = path.size();
    const char16_t separator = path.starts_with(u"/") ? u'/' : u'\\';
    out = path.substr(0, dot) + u"." + std::u16string(suffix) + separator;
    return 0;
}

int Check_FileExtension(std::u16string_view path, std::u16string_view extension) {
    const std::size_t slash = path.find_last_of(u"\\/");
    const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string_view::npos || dot == 0 || dot + 1 == name.size())
        return 0;
    const QString own =
        QString::fromUtf16(name.substr(dot + 1).data(), static_cast<qsizetype>(name.size() - dot - 1));
    const QString wanted = QString::fromUtf16(extension.data(), static_cast<qsizetype>(extension.size()));
    return own.toUpper() == wanted.toUpper() ? 1 : 0;
}

int ClearFolder(const std::u16string& folder, unsigned mode) {
    const fs::path native = platform::nativePathOfText(folder);
    std::error_code ec;
    if (fs::is_directory(native, ec)) {
        for (const auto& entry : fs::directory_iterator(native, ec))
            if (!entry.is_directory(ec))
                fs::remove(entry.path(), ec);
        return 0;
    }
    if (native.empty() || fs::exists(native, ec))
        return 246;
    if (!platform::createFolders(native, mode))
        return 248;
    return fs::is_directory(native, ec) ? 0 : 246;
}

int WaitDefragmentProgress(const DefragmentProgressWait& wait) {
    using namespace std::chrono_literals;
    const auto now = [&] { return wait.now ? wait.now() : std::chrono::steady_clock::now(); };
    const auto sleep = [&](std::chrono::milliseconds pause) {
        if (wait.sleep)
            wait.sleep(pause);
        else
            std::this_thread::sleep_for(pause);
    };
    auto since = now();
    std::int32_t last = 0, p = 0;
    for (;;) {
        if (const int r = wait.read(p)) {
            if (p == 100)
                sleep(1000ms);
            return r;
        }
        if (p >= 0) {
            const bool changed = p != last;
            if (changed) {
                last = p;
                since = now();
            }
            if ((changed || wait.showEveryValue) && wait.show(p)) {
                if (p == 100)
                    sleep(1000ms);
                return 104;
            }
        }
        if (p == 100) {
            sleep(1000ms);
            return 0;
        }
        if (now() - since > wait.timeout)
            return 150;
        sleep(100ms);
    }
}

int Check_FileHeder(const std::u16string& path, const void* expected, std::size_t count) {
    const fs::path file = platform::nativePathOfText(path);
    std::error_code ec;
    const std::uintmax_t size = file.empty() ? 0 : fs::file_size(file, ec);
    if (file.empty() || ec || size == 0 || size > 0x4000000u) {
        UTL_LOG(LOG_ERROR, u"[%s] Invalid file.[path:%s]", LogPrefix(), path.c_str());
        return 244;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        UTL_LOG(LOG_ERROR, u"[%s] Can not access file.[path:%s, win:%d]", LogPrefix(), path.c_str(), errno);
        return 244;
    }
    std::string head(count, '\0');
    in.read(head.data(), static_cast<std::streamsize>(count));
    const auto* want = static_cast<const char*>(expected);
    for (std::size_t i = 0; i < count; ++i)
        if (head[i] != want[i]) {
            UTL_LOG(LOG_WARNING, u"[%s] Invalid file header.[path:%s, index:%d]", LogPrefix(), path.c_str(),
                    static_cast<int>(i));
            return 112;
        }
    return 0;
}

int WriteTextLine(std::u16string_view text, std::string& out, std::u16string_view format) {
    auto put = [&](std::u16string line) {
        if (!format.empty()) {
            std::u16string shaped(format);
            if (const auto at = shaped.find(u"%s"); at != std::u16string::npos)
                shaped.replace(at, 2, line);
            line = std::move(shaped);
        }
        const auto bytes = platform::fromUtf16(platform::CP_ACP, line);
        if (!bytes)
            return 245;
        out += *bytes;
        return 0;
    };
    if (text.find(u"\r\n") == std::u16string_view::npos)
        return put(std::u16string(text) + u"\n");
    for (std::size_t from = 0, end; (end = text.find(u"\r\n", from)) != std::u16string_view::npos;
         from = end + 2)
        if (const int r = put(std::u16string(text.substr(from, end + 2 - from))))
            return r;
    return 0;
}

int Calc_ScaleValue(int a, int b, int c) {
    if (b < 2)
        return 0;
    int n = a * (c - 1) / (b - 1);
    while (b * n / c < a)
        ++n;
    if (b * n / c == a)
        return n;
    while (b * n / c > a)
        --n;
    return n;
}

int Reverse_BitData(std::uint8_t* bytes, int length) {
    if (!bytes || length <= 0) {
        UTL_ASSERT(0);
        return 101;
    }
    for (int i = 0; i < length; ++i) {
        std::uint8_t r = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (bytes[i] & (1u << bit))
                r = static_cast<std::uint8_t>(r | (0x80u >> bit));
        bytes[i] = r;
    }
    return 0;
}
