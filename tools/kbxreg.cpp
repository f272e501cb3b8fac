// kbxreg: the registry layer's command-line tool, shaped like the Windows "reg" tool.
//   kbxreg query  KEY [/v NAME | /ve] [/s]
//   kbxreg add    KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]
//   kbxreg delete KEY [/v NAME | /ve | /va] [/f]
//   kbxreg /? | -h | --help
//   kbxreg --version
// KEY starts with HKLM, HKCU, HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER. Exit code 0 on success, 1 on failure.

#include "platform/codepage/CodePage.h"
#include "platform/registry/Registry.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/Hex.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// The parsed command line. hasValue is kept apart from value because an empty name is a real
// choice, the key's default value: "/ve" sets hasValue with an empty value, while no option at all
// means the key itself. hasData likewise tells an empty "/d" from none. The separator starts as
// two characters, a backslash and a zero.
struct Args {
    std::string verb;
    std::string key;
    bool hasValue = false;
    std::string value;
    bool allValues = false;
    bool recurse = false;
    std::string type = "REG_SZ";
    bool hasData = false;
    std::string data;
    bool force = false;
    std::string separator = "\\0";
};

const char kUsage[] =
    "usage:\n"
    "  kbxreg query KEY [/v NAME | /ve] [/s]\n"
    "  kbxreg add KEY [/v NAME | /ve] [/t REG_SZ|REG_EXPAND_SZ|REG_MULTI_SZ|REG_DWORD|REG_QWORD|"
    "REG_BINARY|REG_NONE] [/d DATA] [/s SEPARATOR] [/f]\n"
    "  kbxreg delete KEY [/v NAME | /ve | /va] [/f]\n"
    "  kbxreg /? | -h | --help\n"
    "  kbxreg --version\n"
    "KEY starts with HKLM, HKCU, HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER. Numbers are decimal, or "
    "hexadecimal\n"
    "after 0x.\n";

// Misuse prints the text on standard error and fails with 1; the help options in main() print the
// same text on standard output and succeed.
int usage() {
    std::cerr << kUsage;
    return 1;
}

bool isHelp(const char* arg) {
    const std::string a = arg;
    return a == "/?" || a == "-?" || a == "-h" || a == "--help" || a == "/h";
}

// Needs at least a verb and a key and returns false for main() to print the usage. Which verbs
// exist is not checked here; main() finds that out after the key has been resolved.
bool parse(int argc, char** argv, Args& a) {
    if (argc < 3)
        return false;
    a.verb = argv[1];
    // The verb is lowered before the options are read, because the meaning of /s depends on it.
    for (auto& c : a.verb)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    a.key = argv[2];
    for (int i = 3; i < argc; ++i) {
        // The lowered copy serves for matching alone; values and the error message use the
        // argument as it was typed.
        std::string o = argv[i];
        for (auto& c : o)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // Takes the following argument as a value and moves i past it, so a value that looks like
        // an option, such as "/d /f", is stored and not interpreted. Returns false when the line
        // ends first.
        auto next = [&](std::string& dst) {
            if (i + 1 >= argc)
                return false;
            dst = argv[++i];
            return true;
        };
        if (o == "/v" || o == "-v") {
            a.hasValue = true;
            if (!next(a.value))
                return false;
        } else if (o == "/ve" || o == "-ve") {
            // Clears a name set by an earlier /v, so of "/v NAME /ve" the default value is what
            // remains.
            a.hasValue = true;
            a.value.clear();
        } else if (o == "/va" || o == "-va") {
            a.allValues = true;
        } else if (o == "/t" || o == "-t") {
            if (!next(a.type))
                return false;
            for (auto& c : a.type)
                c = char(std::toupper(static_cast<unsigned char>(c)));
        } else if (o == "/d" || o == "-d") {
            a.hasData = true;
            if (!next(a.data))
                return false;
        } else if (o == "/s" || o == "-s") {
            // For "add" this is the separator of REG_MULTI_SZ data and takes a value; for the
            // other verbs it is a plain switch that asks for recursion.
            if (a.verb == "add") {
                if (!next(a.separator))
                    return false;
            } else {
                a.recurse = true;
            }
        } else if (o == "/f" || o == "-f") {
            a.force = true;
        } else {
            std::cerr << "kbxreg: unknown option " << argv[i] << "\n";
            return false;
        }
    }
    return true;
}

const char* typeName(DWORD t) {
    switch (t) {
    case REG_SZ:
        return "REG_SZ";
    case REG_EXPAND_SZ:
        return "REG_EXPAND_SZ";
    case REG_BINARY:
        return "REG_BINARY";
    case REG_DWORD:
        return "REG_DWORD";
    case REG_MULTI_SZ:
        return "REG_MULTI_SZ";
    case REG_QWORD:
        return "REG_QWORD";
    case REG_NONE:
        return "REG_NONE";
    default:
        return "REG_UNKNOWN";
    }
}

// Gives the text that query prints for a value's data. Numbers come out in hexadecimal, so a
// REG_DWORD of 16 reads "0x10".
std::string formatData(const RegistryValue& v) {
    char buf[32];
    // The size is tested along with the type because the data need not fit its type: a REG_DWORD
    // that is not four bytes long falls through to the plain hexadecimal dump at the end.
    if (v.type == REG_DWORD && v.data.size() == 4) {
        std::snprintf(buf, sizeof buf, "0x%x", getU32(v.data, 0));
        return buf;
    }
    if (v.type == REG_QWORD && v.data.size() == 8) {
        std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(getU64(v.data, 0)));
        return buf;
    }
    if (v.type == REG_SZ || v.type == REG_EXPAND_SZ)
        return utf16ToUtf8(registryDataToString(v.data));
    // Joins the strings with a visible backslash and zero, the same two characters that add splits
    // at by default, so two strings a and b print as "a\0b".
    if (v.type == REG_MULTI_SZ) {
        std::string r;
        for (const auto& s : registryDataToMultiString(v.data)) {
            if (!r.empty())
                r += "\\0";
            r += utf16ToUtf8(s);
        }
        return r;
    }
    return toHex(v.data, HexCase::Upper);
}

// Prints the key's full name, its values and a blank line, then its subkeys. With recurse each
// subkey is printed the same way, depth first; without it just the full names of the direct
// subkeys follow.
void printKey(const RegistryKey& key, const Args& a, bool recurse) {
    std::cout << utf16ToUtf8(registryHiveName(key.hive()));
    if (!key.path().empty())
        std::cout << "\\" << utf16ToUtf8(key.path());
    std::cout << "\n";
    std::vector<RegistryValue> values;
    key.enumValues(values);
    for (const auto& v : values) {
        std::string name = v.name.empty() ? "(Default)" : utf16ToUtf8(v.name);
        std::cout << "    " << name << "    " << typeName(v.type) << "    " << formatData(v) << "\n";
    }
    std::vector<std::u16string> subs;
    key.enumSubKeys(subs);
    std::cout << "\n";
    for (const auto& s : subs) {
        RegistryKey sub;
        // A subkey that cannot be opened is left out, and the listing goes on with the next one.
        if (key.openSubKey(s, sub) != ERROR_SUCCESS)
            continue;
        if (recurse) {
            printKey(sub, a, true);
        } else {
            std::cout << utf16ToUtf8(registryHiveName(sub.hive())) << "\\" << utf16ToUtf8(sub.path()) << "\n";
        }
    }
}

bool confirm(const std::string& question) {
    // With input from a pipe or a script nobody can answer, so the command is refused at once
    // instead of reading the script's input as a reply.
    if (!isatty(STDIN_FILENO)) {
        std::cerr << "kbxreg: " << question << " needs /f when not run from a terminal\n";
        return false;
    }
    std::cout << question << " (Yes/No)? " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    // The first letter decides, so "y" and "Yes" agree. An empty line or the end of input leaves
    // the answer empty and counts as no.
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// Decimal, or hexadecimal after 0x, as reg reads numbers (never octal: "010" is ten); no blanks or sign,
// which strtoull would take, wrapping " -1" round to the largest number.
bool parseNumber(const std::string& s, unsigned long long limit, unsigned long long& out) {
    // Asks for more than two characters, so a bare "0x" is treated as decimal and then refused
    // because of its x.
    const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const std::string digits = hex ? s.substr(2) : s;
    const auto isDigit = [hex](unsigned char c) {
        return hex ? std::isxdigit(c) != 0 : std::isdigit(c) != 0;
    };
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        return false;
    char* end = nullptr;
    // strtoull reports overflow through errno and does not clear it on success, so it is reset
    // first. 18446744073709551616 fails that way, while 4294967296 converts well and is refused
    // for a REG_DWORD by the limit.
    errno = 0;
    out = std::strtoull(digits.c_str(), &end, hex ? 16 : 10);
    return errno == 0 && end && *end == 0 && out <= limit;
}

int fail(DWORD rc, const char* what) {
    std::cerr << "kbxreg: " << what << " (error " << rc << ")\n";
    return 1;
}

// Without /v or /ve it prints the whole key; otherwise it prints the one value. A missing key or
// value is an error with status 1.
int runQuery(const Args& a, RegistryHive hive, const std::u16string& sub) {
    RegistryKey key;
    DWORD rc = RegistryKey::open(hive, sub, key);
    if (rc != ERROR_SUCCESS)
        return fail(rc, "the key was not found");
    if (!a.hasValue) {
        printKey(key, a, a.recurse);
        return 0;
    }
    RegistryValue v;
    rc = key.queryValue(utf8ToUtf16(a.value), &v.type, &v.data);
    if (rc != ERROR_SUCCESS)
        return fail(rc, "the value was not found");
    // queryValue() fills in the type and data but not the name, so the values are listed to find
    // the entry whose folded name matches. The output then shows the stored spelling and not the
    // one typed.
    std::vector<RegistryValue> all; // for the name as it is spelt
    key.enumValues(all);
    for (const auto& x : all)
        if (x.data == v.data && x.type == v.type &&
            registryFold(x.name) == registryFold(utf8ToUtf16(a.value)))
            v.name = x.name;
    std::cout << utf16ToUtf8(registryHiveName(key.hive()));
    if (!key.path().empty())
        std::cout << "\\" << utf16ToUtf8(key.path());
    std::cout << "\n    " << (v.name.empty() ? std::string("(Default)") : utf16ToUtf8(v.name)) << "    "
              << typeName(v.type) << "    " << formatData(v) << "\n\n";
    return 0;
}

int runAdd(const Args& a, RegistryHive hive, const std::u16string& sub) {
    // The data is checked before anything is created, so that a refused command leaves the registry as it
    // was.
    const std::u16string name = utf8ToUtf16(a.value);
    const std::string& d = a.data;
    // Holds the write until the key has been created. The lambdas refer to name and d, which live
    // as long as this function, but copy type, parts, x and bytes, since those belong to inner
    // blocks that have ended by the time store is called.
    std::function<DWORD(RegistryKey&)> store;
    if (a.type == "REG_SZ" || a.type == "REG_EXPAND_SZ") {
        const DWORD type = a.type == "REG_SZ" ? REG_SZ : REG_EXPAND_SZ;
        store = [&, type](RegistryKey& key) { return key.setString(name, utf8ToUtf16(d), type); };
    } else if (a.type == "REG_MULTI_SZ") {
        // An empty separator would be found at i itself and add nothing to it, so the loop below
        // would not end.
        if (a.separator.empty())
            return fail(ERROR_INVALID_PARAMETER, "the separator must not be empty");
        std::vector<std::u16string> parts;
        size_t i = 0;
        // With the default separator "a\0b" gives a at 0, moves i to 3, gives b, and stops as i
        // passes the end. The test allows i to equal the size, so a trailing separator adds an
        // empty last string. Empty data gives an empty list.
        while (!d.empty() && i <= d.size()) {
            size_t j = d.find(a.separator, i);
            if (j == std::string::npos)
                j = d.size();
            parts.push_back(utf8ToUtf16(d.substr(i, j - i)));
            i = j + a.separator.size();
        }
        store = [&, parts](RegistryKey& key) { return key.setMultiString(name, parts); };
    } else if (a.type == "REG_DWORD") {
        unsigned long long x = 0;
        // Without data the number is taken as 0, as it is for REG_QWORD below.
        if (!parseNumber(d.empty() ? "0" : d, 0xFFFFFFFFull, x))
            return fail(ERROR_INVALID_PARAMETER, "REG_DWORD data must be a number from 0 to 4294967295");
        store = [&, x](RegistryKey& key) { return key.setDword(name, DWORD(x)); };
    } else if (a.type == "REG_QWORD") {
        unsigned long long x = 0;
        if (!parseNumber(d.empty() ? "0" : d, ~0ull, x))
            return fail(ERROR_INVALID_PARAMETER, "REG_QWORD data must be a number");
        store = [&, x](RegistryKey& key) { return key.setQword(name, x); };
    } else if (a.type == "REG_BINARY" || a.type == "REG_NONE") {
        std::vector<std::uint8_t> bytes;
        if (!fromHex(std::string_view(d), bytes))
            return fail(ERROR_INVALID_PARAMETER, "binary data must be pairs of hexadecimal digits");
        const DWORD type = a.type == "REG_BINARY" ? REG_BINARY : REG_NONE;
        store = [&, type, bytes](RegistryKey& key) {
            return key.setValue(name, type, bytes.data(), bytes.size());
        };
    } else {
        return fail(ERROR_INVALID_PARAMETER, "unknown value type");
    }
    RegistryKey key;
    DWORD rc = RegistryKey::create(hive, sub, key);
    if (rc != ERROR_SUCCESS)
        return fail(rc, "the key could not be created");
    // With no value name and no data the command was just to create the key. With /d alone it goes
    // on, and the empty name stores the default value.
    if (!a.hasValue && !a.hasData)
        return 0;
    // /f skips both the lookup and the question. Answering no returns 1 and leaves the value as it
    // was, though the key has been created by then.
    if (!a.force && key.queryValue(name, nullptr, nullptr) == ERROR_SUCCESS &&
        !confirm("Value " + (a.value.empty() ? std::string("(Default)") : a.value) + " exists, overwrite it"))
        return 1;
    rc = store(key);
    if (rc != ERROR_SUCCESS)
        return fail(rc, "the value could not be written");
    return 0;
}

// Deletes one value, all values or the whole key. The key is opened first, so a missing one is
// reported before any question is asked. A value named by /v or /ve goes before /va when both are
// given.
int runDelete(const Args& a, RegistryHive hive, const std::u16string& sub) {
    RegistryKey key;
    DWORD rc = RegistryKey::open(hive, sub, key);
    if (rc != ERROR_SUCCESS)
        return fail(rc, "the key was not found");
    if (a.hasValue) {
        if (!a.force && !confirm("Delete the registry value " + (a.value.empty() ? "(Default)" : a.value)))
            return 1;
        rc = key.deleteValue(utf8ToUtf16(a.value));
        return rc == ERROR_SUCCESS ? 0 : fail(rc, "the value could not be deleted");
    }
    if (a.allValues) {
        if (!a.force && !confirm("Delete all values under the registry key " + a.key))
            return 1;
        // The names are collected before the first deletion, so removing values cannot disturb the
        // enumeration. The first failure ends the loop, with the earlier values already gone.
        // Subkeys are not touched.
        std::vector<RegistryValue> values;
        key.enumValues(values);
        for (const auto& v : values)
            if ((rc = key.deleteValue(v.name)) != ERROR_SUCCESS)
                return fail(rc, "a value could not be deleted");
        return 0;
    }
    if (!a.force && !confirm("Permanently delete the registry key " + a.key))
        return 1;
    // The tree is removed by hive and path; the key opened above is not used for it.
    rc = RegistryKey::deleteTree(hive, sub);
    return rc == ERROR_SUCCESS ? 0 : fail(rc, "the key could not be deleted");
}

} // namespace

int main(int argc, char** argv) {
    // Version and help are handled before parse(), which would refuse a line with fewer than two
    // arguments.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "kbxreg " << KBX_PROJECT_VERSION << "\n";
        return 0;
    }
    // "kbxreg /?" and "kbxreg add /?" alike.
    if ((argc >= 2 && isHelp(argv[1])) || (argc == 3 && isHelp(argv[2]))) {
        std::cout << kUsage;
        return 0;
    }
    Args a;
    if (!parse(argc, argv, a))
        return usage();
    // Has no value until parseRegistryPath() succeeds, so its result must be tested before hive is
    // passed on.
    RegistryHive hive;
    std::u16string sub;
    if (parseRegistryPath(utf8ToUtf16(a.key), hive, sub) != ERROR_SUCCESS) {
        std::cerr << "kbxreg: the key must start with HKLM or HKCU\n";
        return 1;
    }
    if (a.verb == "query")
        return runQuery(a, hive, sub);
    if (a.verb == "add")
        return runAdd(a, hive, sub);
    if (a.verb == "delete")
        return runDelete(a, hive, sub);
    // An unknown verb ends here. The key was resolved first, so a line with a bad key and a bad
    // verb is reported for its key.
    return usage();
}
