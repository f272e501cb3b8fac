// libFuzzer target over the registry's hive file: the input is the user's hive as another process (or a
// damaged disk) left it. Checked besides the sanitizers' own findings: once the hive reads, a write of one
// value keeps every key and value that was read, as it was.

#include "FuzzSupport.h"

#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"

#include <map>

namespace fs = std::filesystem;
using platform::RegistryHive;
using platform::RegistryKey;

namespace {

using kbxfuzz::Bytes;
using kbxfuzz::require;

// The one value the target writes itself. An input hive may already hold a value of this name, so
// dropMark takes it out of both snapshots.
constexpr char16_t kMark[] = u"FuzzMark";

struct Seen {
    std::vector<platform::RegistryValue> values;
};
// Folded key path -> what the key holds, as reached from the root.
using Snapshot = std::map<std::u16string, Seen>;

fs::path hiveFile() {
    return platform::knownFolderPath(platform::KnownFolder::Registry) / "HKCU.hive";
}

// Keeps the listed values for the comparison and runs each typed read over them. Only queryValue
// must succeed; the typed reads may refuse a value of another type, so their results are ignored.
void readValues(const RegistryKey& key, Seen& seen) {
    if (key.enumValues(seen.values) != ERROR_SUCCESS)
        return;
    for (const auto& v : seen.values) {
        // Declared inside the loop so that size is 4, the room in the small buffer, again for each
        // value.
        DWORD type = 0, dword = 0, size = 4;
        std::vector<std::uint8_t> data;
        require(key.queryValue(v.name, &type, &data) == ERROR_SUCCESS, "a listed value does not read");
        std::uint8_t small[4];
        key.queryValueInto(v.name, &type, small, &size);
        key.queryDword(v.name, dword);
        std::uint64_t qword = 0;
        key.queryQword(v.name, qword);
        std::u16string text;
        key.queryString(v.name, text);
        std::vector<std::u16string> texts;
        key.queryMultiString(v.name, texts);
    }
}

// Every key reachable from the root (bounded), with its values; false when the hive does not read.
bool walk(Snapshot& out) {
    RegistryKey root;
    if (RegistryKey::open(RegistryHive::CurrentUser, u"", root) != ERROR_SUCCESS)
        return false;
    // A list of pending keys instead of recursion, so a deeply nested hive cannot exhaust the call
    // stack.
    std::vector<RegistryKey> pending{root};
    while (!pending.empty() && out.size() < 256) {
        RegistryKey key = pending.back();
        pending.pop_back();
        // The entry is made before anything is read, so a key whose values do not list still
        // counts in the comparison.
        Seen& seen = out[platform::registryFold(key.path())];
        readValues(key, seen);
        std::vector<std::u16string> names;
        // Only this key's children are skipped; the walk still succeeds, since it fails only when
        // the root does not open.
        if (key.enumSubKeys(names) != ERROR_SUCCESS)
            continue;
        for (const auto& name : names) {
            RegistryKey child;
            // The limit is on the parent's path, so a child's own path may be longer than 1024.
            if (key.openSubKey(name, child) == ERROR_SUCCESS && key.path().size() < 1024)
                pending.push_back(child);
        }
    }
    return true;
}

void dropMark(Snapshot& snapshot) {
    auto& values = snapshot[u""].values;
    // Names are compared folded, so a mark spelled in another case in the input goes too.
    std::erase_if(values, [](const platform::RegistryValue& v) {
        return platform::registryFold(v.name) == platform::registryFold(kMark);
    });
}

// Equal sizes plus every path of a found in b means the same set of keys. Values are compared by
// index, so a changed order also counts as a difference.
bool sameValues(const Snapshot& a, const Snapshot& b) {
    if (a.size() != b.size())
        return false;
    for (const auto& [path, seen] : a) {
        const auto it = b.find(path);
        if (it == b.end() || it->second.values.size() != seen.values.size())
            return false;
        for (std::size_t i = 0; i < seen.values.size(); ++i) {
            const auto &x = seen.values[i], &y = it->second.values[i];
            if (x.name != y.name || x.type != y.type || x.data != y.data)
                return false;
        }
    }
    return true;
}

void writeSeeds(const fs::path& folder) {
    RegistryKey key, sub;
    require(RegistryKey::create(RegistryHive::CurrentUser, u"Software\\DNL\\Kabrix Didovav", key) == 0,
            "no seed key");
    key.setDword(u"Version", 3);
    key.setString(u"Path", u"C:\\Program Files\\Kabrix \u00e9");
    key.setMultiString(u"List", {u"one", u"two"});
    key.setQword(u"", 0x1122334455667788ull);
    const std::uint8_t blob[] = {0, 1, 0x25, 0xff};
    key.setValue(u"Blob 100%", platform::REG_BINARY, blob, sizeof blob);
    require(key.createSubKey(u"Settings\\Window", sub) == 0, "no seed sub-key");
    // A value with no data at all, given as a null pointer and length 0.
    sub.setValue(u"Empty", platform::REG_BINARY, nullptr, 0);
    kbxfuzz::writeSeed(folder, "software.hive", kbxfuzz::readFile(hiveFile()));
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kbxfuzz::writeFile(hiveFile(), data, size);
    Snapshot before;
    if (!walk(before))
        return 0;
    RegistryKey root;
    require(RegistryKey::open(RegistryHive::CurrentUser, u"", root) == ERROR_SUCCESS, "the root went");
    // A refused write ends the run without a failure; the checks below are about writes reported
    // as done.
    if (root.setDword(kMark, 1) != ERROR_SUCCESS)
        return 0;
    DWORD mark = 0;
    require(root.queryDword(kMark, mark) == ERROR_SUCCESS && mark == 1, "a written value does not read");
    Snapshot after;
    require(walk(after), "a written hive does not read");
    // Without this an input lacking the mark would have one root value fewer before than after,
    // and sameValues would fail.
    dropMark(before);
    dropMark(after);
    require(sameValues(before, after), "a write changed what the hive held");
    return 0;
}
