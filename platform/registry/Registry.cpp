#include "Registry.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {
namespace {

// ---- names
// --------------------------------------------------------------------------------------------------

char16_t foldChar(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return char16_t(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return char16_t(c - 32);
    return c;
}

std::u16string fold(std::u16string_view s) {
    std::u16string r(s);
    for (auto& c : r)
        c = foldChar(c);
    return r;
}

// "\A\\B\" -> "A\B" (empty parts collapse); false for a name longer than Windows allows.
bool normaliseKeyPath(std::u16string_view in, std::u16string& out) {
    out.clear();
    size_t i = 0;
    while (i < in.size()) {
        size_t j = in.find(u'\\', i);
        if (j == std::u16string_view::npos)
            j = in.size();
        auto part = in.substr(i, j - i);
        if (!part.empty()) {
            if (part.size() > 255)
                return false;
            if (!out.empty())
                out += u'\\';
            out += part;
        }
        i = j + 1;
    }
    return out.size() <= 32767;
}

// ---- the hive file
// ------------------------------------------------------------------------------------------

struct Key {
    std::u16string path; // as spelt
    std::vector<RegistryValue> values;
};

using KeyMap = std::map<std::u16string, Key>; // folded path -> key; "" is the hive's root

std::string escape(std::u16string_view s) {
    std::string u = utf16ToUtf8(s);
    std::string r;
    for (unsigned char c : u) {
        if (c <= 0x20 || c == '%' || c == 0x7F) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            r += buf;
        } else {
            r += char(c);
        }
    }
    return r.empty() ? std::string("%") : r; // a lone "%" stands for the empty name
}

bool unescape(const std::string& s, std::u16string& out) {
    if (s == "%") {
        out.clear();
        return true;
    }
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            if (i + 2 >= s.size())
                return false;
            unsigned v = 0;
            if (std::sscanf(s.substr(i + 1, 2).c_str(), "%2x", &v) != 1)
                return false;
            r += char(v);
            i += 2;
        } else {
            r += s[i];
        }
    }
    out = utf8ToUtf16(r);
    return true;
}

std::string toHex(const std::vector<std::uint8_t>& d) {
    static const char* digits = "0123456789abcdef";
    std::string r;
    r.reserve(d.size() * 2);
    for (auto b : d) {
        r += digits[b >> 4];
        r += digits[b & 15];
    }
    return r.empty() ? std::string("-") : r;
}

bool fromHex(const std::string& s, std::vector<std::uint8_t>& out) {
    out.clear();
    if (s == "-")
        return true;
    if (s.size() % 2)
        return false;
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    out.reserve(s.size() / 2);
    for (size_t i = 0; i < s.size(); i += 2) {
        int h = nib(s[i]), l = nib(s[i + 1]);
        if (h < 0 || l < 0)
            return false;
        out.push_back(std::uint8_t(h * 16 + l));
    }
    return true;
}

constexpr const char* kMagic = "KBXREG 1";

bool parseHive(const std::string& text, KeyMap& keys) {
    keys.clear();
    keys[u""] = Key{};
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kMagic)
        return false;
    Key* current = &keys[u""];
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "K") {
            std::string p;
            ls >> p;
            std::u16string path;
            if (!unescape(p, path))
                return false;
            Key& k = keys[fold(path)];
            k.path = path;
            current = &k;
        } else if (tag == "V") {
            std::string n, hex;
            DWORD type = 0;
            ls >> n >> type >> hex;
            RegistryValue v;
            if (!ls || !unescape(n, v.name) || !fromHex(hex, v.data))
                return false;
            v.type = type;
            current->values.push_back(std::move(v));
        } else {
            return false;
        }
    }
    return true;
}

std::string formatHive(const KeyMap& keys) {
    std::string out = kMagic;
    out += '\n';
    for (const auto& [folded, key] : keys) {
        if (!folded.empty()) {
            out += "K ";
            out += escape(key.path);
            out += '\n';
        } else if (key.values.empty()) {
            continue;
        }
        for (const auto& v : key.values) {
            out += "V ";
            out += escape(v.name);
            out += ' ';
            out += std::to_string(v.type);
            out += ' ';
            out += toHex(v.data);
            out += '\n';
        }
    }
    return out;
}

class Hive {
public:
    Hive(const char* fileName, mode_t mode) : fileName_(fileName), mode_(mode) {}

    // Runs f on the hive as it is now.
    template <class F> DWORD read(F&& f) {
        std::lock_guard lock(mutex_);
        DWORD rc = refresh();
        if (rc != ERROR_SUCCESS)
            return rc;
        return f(static_cast<const KeyMap&>(keys_));
    }

    // Runs f on the hive under the writers' lock; when f succeeds and says it changed something, the hive
    // file is replaced atomically.
    template <class F> DWORD write(F&& f) {
        std::lock_guard lock(mutex_);
        const fs::path folder = knownFolderPath(KnownFolder::Registry);
        if (!createFolders(folder, 0755))
            return ERROR_REGISTRY_IO_FAILED;
        const fs::path lockPath = folder / (fileName_ + ".lock");
        int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode_);
        if (lockFd < 0)
            return platform::win32FromErrno(errno);
        struct Unlock {
            int fd;
            ~Unlock() {
                flock(fd, LOCK_UN);
                ::close(fd);
            }
        } unlock{lockFd};
        while (flock(lockFd, LOCK_EX) != 0) {
            if (errno != EINTR)
                return ERROR_REGISTRY_IO_FAILED;
        }
        cacheValid_ = false; // another process may have written since the last read
        DWORD rc = refresh();
        if (rc != ERROR_SUCCESS)
            return rc;
        bool changed = false;
        rc = f(keys_, changed);
        if (changed)
            cacheValid_ = false; // keys_ now holds what may never reach the file
        if (rc != ERROR_SUCCESS || !changed)
            return rc;
        return store(folder);
    }

private:
    fs::path file() const { return knownFolderPath(KnownFolder::Registry) / fileName_; }

    DWORD refresh() {
        const fs::path path = file();
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return ERROR_REGISTRY_IO_FAILED;
            keys_.clear();
            keys_[u""] = Key{};
            cachedPath_ = path;
            cacheValid_ = false;
            return ERROR_SUCCESS;
        }
        if (cacheValid_ && !racy_ && cachedPath_ == path && st.st_ino == ino_ && st.st_size == size_ &&
            st.st_mtim.tv_sec == mtime_.tv_sec && st.st_mtim.tv_nsec == mtime_.tv_nsec)
            return ERROR_SUCCESS;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return ERROR_REGISTRY_IO_FAILED;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!parseHive(text, keys_)) {
            cacheValid_ = false; // keys_ holds part of a damaged file
            return ERROR_REGISTRY_CORRUPT;
        }
        cachedPath_ = path;
        ino_ = st.st_ino;
        size_ = st.st_size;
        mtime_ = st.st_mtim;
        // A file changed within the time stamp's granularity of this read can be replaced again with the same
        // stamp and size (and a reused inode): trust the cache only once the stamp is safely in the past.
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        racy_ = now.tv_sec - st.st_mtim.tv_sec < 2;
        cacheValid_ = true;
        return ERROR_SUCCESS;
    }

    DWORD store(const fs::path& folder) {
        const std::string text = formatHive(keys_);
        const fs::path tmp = folder / (fileName_ + ".tmp." + std::to_string(::getpid()));
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode_);
        if (fd < 0)
            return ERROR_REGISTRY_IO_FAILED;
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ::close(fd);
                ::unlink(tmp.c_str());
                return ERROR_REGISTRY_IO_FAILED;
            }
            done += size_t(n);
        }
        if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(tmp.c_str(), file().c_str()) != 0) {
            ::unlink(tmp.c_str());
            return ERROR_REGISTRY_IO_FAILED;
        }
        cacheValid_ = false;
        return ERROR_SUCCESS;
    }

    std::string fileName_;
    mode_t mode_;
    std::mutex mutex_;
    KeyMap keys_;
    bool cacheValid_ = false;
    bool racy_ = false;
    fs::path cachedPath_;
    ino_t ino_ = 0;
    off_t size_ = 0;
    timespec mtime_{};
};

Hive& hiveOf(RegistryHive h) {
    // The machine hive is readable by every user (as HKLM is); the user's own hive only by that user.
    static Hive machine("HKLM.hive", 0644);
    static Hive user("HKCU.hive", 0600);
    return h == RegistryHive::LocalMachine ? machine : user;
}

const RegistryValue* findValue(const Key& k, std::u16string_view name) {
    const std::u16string f = fold(name);
    for (const auto& v : k.values)
        if (fold(v.name) == f)
            return &v;
    return nullptr;
}

std::u16string joinPath(std::u16string_view a, std::u16string_view b) {
    if (a.empty())
        return std::u16string(b);
    if (b.empty())
        return std::u16string(a);
    return std::u16string(a) + u"\\" + std::u16string(b);
}

std::vector<std::uint8_t> stringData(std::u16string_view s) {
    std::vector<std::uint8_t> d;
    d.reserve((s.size() + 1) * 2);
    for (char16_t c : s) {
        d.push_back(std::uint8_t(c));
        d.push_back(std::uint8_t(c >> 8));
    }
    d.push_back(0);
    d.push_back(0);
    return d;
}

} // namespace

// ---- keys
// ---------------------------------------------------------------------------------------------------

DWORD RegistryKey::open(RegistryHive hive, std::u16string_view subKey, RegistryKey& out) {
    out = RegistryKey();
    std::u16string path;
    if (!normaliseKeyPath(subKey, path))
        return ERROR_INVALID_PARAMETER;
    std::u16string spelt;
    DWORD rc = hiveOf(hive).read([&](const KeyMap& keys) -> DWORD {
        auto it = keys.find(fold(path));
        if (it == keys.end())
            return ERROR_FILE_NOT_FOUND;
        spelt = it->second.path;
        return ERROR_SUCCESS;
    });
    if (rc == ERROR_SUCCESS)
        out = RegistryKey(hive, spelt);
    return rc;
}

DWORD RegistryKey::create(RegistryHive hive, std::u16string_view subKey, RegistryKey& out, bool* created) {
    out = RegistryKey();
    if (created)
        *created = false;
    std::u16string path;
    if (!normaliseKeyPath(subKey, path))
        return ERROR_INVALID_PARAMETER;
    std::u16string spelt;
    DWORD rc = hiveOf(hive).write([&](KeyMap& keys, bool& changed) -> DWORD {
        // Create every missing ancestor, keeping existing spellings.
        std::u16string sofar;
        size_t i = 0;
        while (i < path.size()) {
            size_t j = path.find(u'\\', i);
            if (j == std::u16string::npos)
                j = path.size();
            std::u16string candidate = joinPath(sofar, std::u16string_view(path).substr(i, j - i));
            auto it = keys.find(fold(candidate));
            if (it == keys.end()) {
                keys[fold(candidate)] = Key{candidate, {}};
                changed = true;
                if (created && j == path.size())
                    *created = true;
                sofar = candidate;
            } else {
                sofar = it->second.path;
            }
            i = j + 1;
        }
        spelt = sofar;
        return ERROR_SUCCESS;
    });
    if (rc == ERROR_SUCCESS)
        out = RegistryKey(hive, spelt);
    return rc;
}

DWORD RegistryKey::deleteTree(RegistryHive hive, std::u16string_view subKey) {
    std::u16string path;
    if (!normaliseKeyPath(subKey, path))
        return ERROR_INVALID_PARAMETER;
    if (path.empty())
        return ERROR_ACCESS_DENIED; // the hive's root stays
    return hiveOf(hive).write([&](KeyMap& keys, bool& changed) -> DWORD {
        const std::u16string f = fold(path);
        if (!keys.count(f))
            return ERROR_FILE_NOT_FOUND;
        const std::u16string prefix = f + u"\\";
        for (auto it = keys.begin(); it != keys.end();) {
            if (it->first == f || it->first.compare(0, prefix.size(), prefix) == 0)
                it = keys.erase(it);
            else
                ++it;
        }
        changed = true;
        return ERROR_SUCCESS;
    });
}

DWORD RegistryKey::openSubKey(std::u16string_view name, RegistryKey& out) const {
    if (!open_)
        return ERROR_INVALID_HANDLE;
    return open(hive_, joinPath(path_, name), out);
}

DWORD RegistryKey::createSubKey(std::u16string_view name, RegistryKey& out, bool* created) const {
    if (!open_)
        return ERROR_INVALID_HANDLE;
    return create(hive_, joinPath(path_, name), out, created);
}

// ---- values
// -------------------------------------------------------------------------------------------------

DWORD RegistryKey::queryValue(std::u16string_view name, DWORD* type, std::vector<std::uint8_t>* data) const {
    if (!open_)
        return ERROR_INVALID_HANDLE;
    return hiveOf(hive_).read([&](const KeyMap& keys) -> DWORD {
        auto it = keys.find(fold(path_));
        if (it == keys.end())
            return ERROR_KEY_DELETED;
        const RegistryValue* v = findValue(it->second, name);
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        if (type)
            *type = v->type;
        if (data)
            *data = v->data;
        return ERROR_SUCCESS;
    });
}

DWORD RegistryKey::queryValueInto(std::u16string_view name, DWORD* type, void* buffer, DWORD* size) const {
    std::vector<std::uint8_t> data;
    DWORD rc = queryValue(name, type, &data);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (!size)
        return buffer ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const DWORD room = *size;
    *size = DWORD(data.size());
    if (!buffer)
        return ERROR_SUCCESS;
    if (room < data.size())
        return ERROR_MORE_DATA;
    if (!data.empty())
        std::memcpy(buffer, data.data(), data.size());
    return ERROR_SUCCESS;
}

DWORD RegistryKey::queryDword(std::u16string_view name, DWORD& value) const {
    std::vector<std::uint8_t> d;
    DWORD type = 0;
    DWORD rc = queryValue(name, &type, &d);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (d.size() != 4)
        return ERROR_INVALID_DATA;
    value = DWORD(d[0]) | (DWORD(d[1]) << 8) | (DWORD(d[2]) << 16) | (DWORD(d[3]) << 24);
    return ERROR_SUCCESS;
}

DWORD RegistryKey::queryQword(std::u16string_view name, std::uint64_t& value) const {
    std::vector<std::uint8_t> d;
    DWORD rc = queryValue(name, nullptr, &d);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (d.size() != 8)
        return ERROR_INVALID_DATA;
    value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | d[size_t(i)];
    return ERROR_SUCCESS;
}

DWORD RegistryKey::queryString(std::u16string_view name, std::u16string& value) const {
    std::vector<std::uint8_t> d;
    DWORD type = 0;
    DWORD rc = queryValue(name, &type, &d);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_INVALID_DATA;
    value = registryDataToString(d);
    return ERROR_SUCCESS;
}

DWORD RegistryKey::queryMultiString(std::u16string_view name, std::vector<std::u16string>& value) const {
    std::vector<std::uint8_t> d;
    DWORD type = 0;
    DWORD rc = queryValue(name, &type, &d);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (type != REG_MULTI_SZ)
        return ERROR_INVALID_DATA;
    value = registryDataToMultiString(d);
    return ERROR_SUCCESS;
}

DWORD RegistryKey::setValue(std::u16string_view name, DWORD type, const void* data, std::size_t size) {
    if (!open_)
        return ERROR_INVALID_HANDLE;
    if (name.size() > 16383 || (size > 0 && !data))
        return ERROR_INVALID_PARAMETER;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return hiveOf(hive_).write([&](KeyMap& keys, bool& changed) -> DWORD {
        auto it = keys.find(fold(path_));
        if (it == keys.end())
            return ERROR_KEY_DELETED;
        auto& values = it->second.values;
        const std::u16string f = fold(name);
        auto v = std::find_if(values.begin(), values.end(),
                              [&](const RegistryValue& x) { return fold(x.name) == f; });
        if (v == values.end())
            v = values.insert(values.end(), RegistryValue{std::u16string(name), type, {}});
        v->type = type;
        v->data.assign(bytes, bytes + size);
        changed = true;
        return ERROR_SUCCESS;
    });
}

DWORD RegistryKey::setDword(std::u16string_view name, DWORD value) {
    std::uint8_t d[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                         std::uint8_t(value >> 24)};
    return setValue(name, REG_DWORD, d, 4);
}

DWORD RegistryKey::setQword(std::u16string_view name, std::uint64_t value) {
    std::uint8_t d[8];
    for (int i = 0; i < 8; ++i)
        d[i] = std::uint8_t(value >> (8 * i));
    return setValue(name, REG_QWORD, d, 8);
}

DWORD RegistryKey::setString(std::u16string_view name, std::u16string_view value, DWORD type) {
    auto d = stringData(value);
    return setValue(name, type, d.data(), d.size());
}

DWORD RegistryKey::setMultiString(std::u16string_view name, const std::vector<std::u16string>& values) {
    std::vector<std::uint8_t> d;
    for (const auto& s : values) {
        auto part = stringData(s);
        d.insert(d.end(), part.begin(), part.end());
    }
    d.push_back(0);
    d.push_back(0);
    return setValue(name, REG_MULTI_SZ, d.data(), d.size());
}

DWORD RegistryKey::deleteValue(std::u16string_view name) {
    if (!open_)
        return ERROR_INVALID_HANDLE;
    return hiveOf(hive_).write([&](KeyMap& keys, bool& changed) -> DWORD {
        auto it = keys.find(fold(path_));
        if (it == keys.end())
            return ERROR_KEY_DELETED;
        auto& values = it->second.values;
        const std::u16string f = fold(name);
        auto v = std::find_if(values.begin(), values.end(),
                              [&](const RegistryValue& x) { return fold(x.name) == f; });
        if (v == values.end())
            return ERROR_FILE_NOT_FOUND;
        values.erase(v);
        changed = true;
        return ERROR_SUCCESS;
    });
}

DWORD RegistryKey::enumValues(std::vector<RegistryValue>& out) const {
    if (!open_)
        return ERROR_INVALID_HANDLE;
    return hiveOf(hive_).read([&](const KeyMap& keys) -> DWORD {
        auto it = keys.find(fold(path_));
        if (it == keys.end())
            return ERROR_KEY_DELETED;
        out = it->second.values;
        return ERROR_SUCCESS;
    });
}

DWORD RegistryKey::enumSubKeys(std::vector<std::u16string>& out) const {
    if (!open_)
        return ERROR_INVALID_HANDLE;
    out.clear();
    return hiveOf(hive_).read([&](const KeyMap& keys) -> DWORD {
        const std::u16string f = fold(path_);
        if (!keys.count(f))
            return ERROR_KEY_DELETED;
        const std::u16string prefix = f.empty() ? f : f + u"\\";
        for (auto it = keys.lower_bound(prefix); it != keys.end(); ++it) {
            if (it->first.compare(0, prefix.size(), prefix) != 0)
                break;
            if (it->first.size() == prefix.size())
                continue;
            if (it->first.find(u'\\', prefix.size()) != std::u16string::npos)
                continue;
            out.push_back(
                it->second.path.substr(it->second.path.size() - (it->first.size() - prefix.size())));
        }
        return ERROR_SUCCESS;
    });
}

// ---- helpers
// ------------------------------------------------------------------------------------------------

DWORD parseRegistryPath(std::u16string_view full, RegistryHive& hive, std::u16string& subKey) {
    size_t cut = full.find(u'\\');
    std::u16string root = fold(full.substr(0, cut));
    if (root == u"HKLM" || root == u"HKEY_LOCAL_MACHINE")
        hive = RegistryHive::LocalMachine;
    else if (root == u"HKCU" || root == u"HKEY_CURRENT_USER")
        hive = RegistryHive::CurrentUser;
    else
        return ERROR_INVALID_PARAMETER;
    subKey = cut == std::u16string_view::npos ? std::u16string() : std::u16string(full.substr(cut + 1));
    return ERROR_SUCCESS;
}

std::u16string registryFold(std::u16string_view name) {
    return fold(name);
}

std::u16string registryHiveName(RegistryHive hive) {
    return hive == RegistryHive::LocalMachine ? u"HKEY_LOCAL_MACHINE" : u"HKEY_CURRENT_USER";
}

std::u16string registryDataToString(const std::vector<std::uint8_t>& d) {
    std::u16string s;
    for (size_t i = 0; i + 1 < d.size(); i += 2)
        s.push_back(char16_t(d[i] | (d[i + 1] << 8)));
    while (!s.empty() && s.back() == 0)
        s.pop_back();
    return s;
}

std::vector<std::u16string> registryDataToMultiString(const std::vector<std::uint8_t>& d) {
    std::vector<std::u16string> out;
    std::u16string cur;
    for (size_t i = 0; i + 1 < d.size(); i += 2) {
        char16_t c = char16_t(d[i] | (d[i + 1] << 8));
        if (c == 0) {
            if (cur.empty())
                break;
            out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

} // namespace platform
