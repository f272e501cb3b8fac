#pragma once
// Helpers of the label-type and settings tests: a private root with the product version and language set,
// the folders of the design application under it, label-type packages built from their stored layout, and
// little-endian byte builders.

#include "KbxFileTestSupport.h"
#include "Models/Common/win/KbxFileManager.h"
#include "TempRoot.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace settingstest {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

inline void put8(Bytes& out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
}
inline void put16(Bytes& out, unsigned v) {
    put8(out, v);
    put8(out, v >> 8);
}
inline void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
inline void putAscii(Bytes& out, std::string_view text) {
    for (char c : text)
        out.push_back(static_cast<std::uint8_t>(c));
}
// UTF-16LE text in a zero-padded field of size bytes.
inline void putField(Bytes& out, std::u16string_view text, std::size_t size) {
    std::size_t n = 0;
    for (char16_t c : text) {
        put16(out, c);
        n += 2;
    }
    out.insert(out.end(), size - n, 0);
}
// A stored wide string: byte count, then UTF-16LE.
inline void putWide(Bytes& out, std::u16string_view text) {
    put32(out, static_cast<std::uint32_t>(text.size() * 2));
    for (char16_t c : text)
        put16(out, c);
}
inline void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// The 16-byte head of the preference, recent-list and return-address files.
inline Bytes kxcHead(std::uint32_t kind) {
    Bytes out{'K', 'X', 'C', '0', 0x01, 0x00, 0x00, 0x01};
    put32(out, kind);
    put32(out, 0);
    return out;
}

struct Density {
    std::u16string country;
    int offsets[3];
};
struct Device {
    std::u16string pattern;
    unsigned reverseFeed;
    unsigned forwardFeed;
    std::vector<Density> entries;
};
struct LabelDataSpec {
    unsigned number = 1, category = 0, width = 331, length = 1051;
    unsigned margins[4] = {6, 6, 12, 12};
    unsigned turned = 0;
    std::vector<Device> devices;
};

// LabelData.bin from its layout: "DXK.", the fixed fields, the device records.
inline Bytes labelDataBytes(const LabelDataSpec& s) {
    Bytes out;
    putAscii(out, "DXK.");
    put8(out, s.number);
    put8(out, s.category);
    put16(out, s.width);
    put16(out, s.length);
    for (unsigned m : s.margins)
        put8(out, m);
    put8(out, s.turned);
    put16(out, 0); // reserved
    put8(out, static_cast<unsigned>(s.devices.size()));
    for (const Device& d : s.devices) {
        putField(out, d.pattern, 64);
        put8(out, static_cast<unsigned>(d.entries.size()));
        put8(out, d.reverseFeed);
        put8(out, d.forwardFeed);
        put16(out, 0);
        for (const Density& e : d.entries) {
            putField(out, e.country, 8);
            for (int o : e.offsets)
                put8(out, static_cast<unsigned>(o) & 0xFF);
        }
    }
    return out;
}

// LabelName.txt: byte order mark, eleven lines ended by CR CR LF.
inline Bytes labelNameBytes(const std::vector<std::string>& lines) {
    Bytes out{0xEF, 0xBB, 0xBF};
    for (const auto& line : lines) {
        putAscii(out, line);
        out.insert(out.end(), {0x0D, 0x0D, 0x0A});
    }
    return out;
}

inline std::vector<std::string> elevenLines(const std::string& name, const std::string& media) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 11; ++i) {
        std::string line = name;
        if (i != 1)
            line.append("-").append(std::to_string(i));
        line.append(";").append(media).append(";1.1\" x 3.5\";28mm x 89mm");
        lines.push_back(std::move(line));
    }
    return lines;
}

inline void writeFile(const fs::path& file, const Bytes& bytes) {
    fs::create_directories(file.parent_path());
    kbxtest::writeFileBytes(file, bytes);
}

// Packs members (name -> bytes) as KXD_Contents\name into archive (made with the model's own packer).
inline bool makePackage(const fs::path& archive, const std::map<std::string, Bytes>& members) {
    const fs::path stage = archive.parent_path() / (".stage-" + archive.filename().string()) / "KXD_Contents";
    fs::remove_all(stage.parent_path());
    for (const auto& [name, bytes] : members)
        writeFile(stage / name, bytes);
    fs::create_directories(stage);
    fs::create_directories(archive.parent_path());
    const bool packed = packFolder(kbxfiletest::win(stage), kbxfiletest::win(archive), "");
    fs::remove_all(stage.parent_path());
    return packed;
}

// A package with a first record of the given category and names of the given media code.
inline std::map<std::string, Bytes> simplePackage(const std::string& media, unsigned category = 0) {
    LabelDataSpec spec;
    spec.category = category;
    spec.devices = {{u"DEFAULT", 0, 5, {{u"US", {0, -10, -20}}}}};
    return {{"LabelData.bin", labelDataBytes(spec)},
            {"LabelName.txt", labelNameBytes(elevenLines("N", media))}};
}

// The folders of the design application under the test root.
struct Folders {
    fs::path root;
    fs::path settings() const { return root / "AppData" / "Roaming" / "DNL Kabrix Didovav"; }
    fs::path documents() const { return root / "Documents" / "Kabrix Didovav"; }
    fs::path commonData() const { return root / "ProgramData" / "DNL" / "Kabrix Didovav" / "Kabrix Didovav"; }
    fs::path commonDocuments() const {
        return root / "ProgramData" / "DNL" / "Kabrix Didovav" / "Documents" / "Kabrix Didovav";
    }
    fs::path work() const { return root / "Temp" / "Kabrix Didovav"; }
};

// A private root with a product version and a language of its own.
class SettingsRoot {
public:
    explicit SettingsRoot(const char* version = "2.0.0", const char* language = "en_US")
        : version_("KBX_PRODUCT_VERSION", version), lang_("KBX_LANG", language) {}
    Folders folders() const { return Folders{root_.path()}; }
    const fs::path& path() const { return root_.path(); }

private:
    kbxtest::TempRoot root_;
    kbxfiletest::ScopedEnv version_;
    kbxfiletest::ScopedEnv lang_;
};

inline std::string text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets a file's modification time to a whole second (now + offset seconds).
inline void touch(const fs::path& file, int offsetSeconds) {
    const auto now = std::chrono::time_point_cast<std::chrono::seconds>(fs::file_time_type::clock::now());
    fs::last_write_time(file, now + std::chrono::seconds(offsetSeconds));
}

} // namespace settingstest
