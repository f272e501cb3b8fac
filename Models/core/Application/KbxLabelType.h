#pragma once
// Label types (paper types): one label stock per label-type package ("%u.kxd", a zip archive of the folder
// KXD_Contents), unpacked into a work folder of its own while it is loaded. The settings manager owns the
// list of loaded label types; the free functions below work on that list.

#include "Models/Common/KbxSerializer.h"
#include "Models/Common/ReplaceWideString.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One country's density offsets: percent offsets from 100 for the content kinds 0, 1 and 2.
struct DensityEntry {
    // Stored: 8 bytes of country text (UTF-16LE, zero-padded), then the three offsets.
    static constexpr std::uint32_t kStoredSize = 8 + 3;

    OwnedWideString country; // at most 4 characters; null when empty
    std::array<std::int8_t, 3> offsets{};

    friend bool operator==(const DensityEntry&, const DensityEntry&) = default;
};

// The record of one printer group.
struct DeviceDensityRecord {
    // Stored: 64 bytes of pattern text, entry count, reverse feed, forward feed, reserved uint16, entries.
    static constexpr std::uint32_t kHeadSize = 64 + 1 + 1 + 1 + 2;

    OwnedWideString pattern; // at most 32 characters; null when empty
    std::uint8_t entryCount = 0;
    std::uint8_t reverseFeed = 0;
    std::uint8_t forwardFeed = 0;
    std::uint16_t reserved = 0;
    std::vector<DensityEntry> entries;

    friend bool operator==(const DeviceDensityRecord&, const DeviceDensityRecord&) = default;
};

// One printer family's record (LabelData.bin, LabelData1.bin).
struct LabelTypeData {
    // "DXK." and the fields up to the device count.
    static constexpr std::uint32_t kHeadSize = 4 + 1 + 1 + 2 + 2 + 4 + 1 + 2 + 1;

    std::uint8_t number = 0;
    std::uint8_t category = 0;
    std::uint16_t width = 0;  // dots of 1/300 inch
    std::uint16_t length = 0; // dots of 1/300 inch
    std::uint8_t marginA = 0; // the label's m3
    std::uint8_t marginB = 0; // m4
    std::uint8_t marginC = 0; // m2
    std::uint8_t marginD = 0; // m1
    std::uint8_t turned = 0;
    std::array<std::uint8_t, 2> reserved{};
    std::uint8_t deviceCount = 0;
    std::vector<DeviceDensityRecord> devices;

    friend bool operator==(const LabelTypeData&, const LabelTypeData&) = default;
};

class KBXLabelType {
public:
    static constexpr std::array<std::uint8_t, 4> kDataMagic{0x44, 0x58, 0x4B, 0x2E}; // "DXK."

    std::u16string workFolder; // empty while no package is loaded
    // The description files (LabelName.txt, LabelData.bin, LabelData1.bin) the package held: a label of this
    // type carries each of them.
    std::vector<std::u16string> descriptionFiles;
    OwnedWideString fileName;
    OwnedWideString picturePath;
    OwnedWideString thumbnailPath;
    std::uint32_t labelTypeId = 0;
    OwnedWideString name;
    OwnedWideString mediaCode;
    OwnedWideString sizeTextMm;
    OwnedWideString sizeTextInch;
    OwnedWideString displayTextMm;   // media code " [" name "] (" size in millimetres ")"
    OwnedWideString displayTextInch; // the same with the size in inches
    LabelTypeData currentData;
    std::vector<LabelTypeData> dataEntries; // 0: first printer family, 1: current family
    std::uint32_t selectedEntry = 0;

    KBXLabelType() = default;
    KBXLabelType(const KBXLabelType&) = delete;
    KBXLabelType& operator=(const KBXLabelType&) = delete;
    ~KBXLabelType();

    // Reads PaperType\fileName of the settings folder, unpacked once into the user's cache of label types
    // (a folder named after the package's name, size and modification time, reused while they stay), or,
    // without a cache, into a new work folder. 0; 0x1002 when a package is already loaded or there is no
    // work folder; 0x1000 when the package does not unpack (the work folder then stays set until
    // closeKXDFile).
    std::uint32_t loadKXDFile(const char16_t* packageFileName);
    // Reads LabelName.txt: the line of the language index (the English line for index 0 or a missing line).
    std::uint32_t loadLabelName(std::int32_t languageIndex);
    // Reads KXD_Contents\member into the current data; on any failure the current data stays as it was.
    std::uint32_t loadLabelData(const char16_t* member);
    // Removes the work folder (a cached one stays for the next start) and releases the texts.
    void closeKXDFile();

private:
    bool cached_ = false; // the work folder is the cache's
};

// Reading of one device record and one density entry ("serialize" in name only: they read).
std::uint32_t serializeDensityOffsetData(Serializer& reader, DeviceDensityRecord& out);
std::uint32_t serializeTblDensityData(Serializer& reader, DensityEntry& out);

// The number of a package name with the pattern "%u.kxd" (digits, then ".kxd"); 0 when it does not match.
std::uint32_t labelTypeIdOfFileName(std::u16string_view name);

// Whether the file is an installable package: named with five digits and ".kxd" (10000 to 99999), and
// unpacking into a private folder gives a LabelData.bin that starts with "DXK.". The folder is removed.
bool checkLabelTypePackage(const char16_t* path);

// Keeps the list in ascending media-code order with one label type per media code (a later one replaces).
void insertLabelType(std::vector<std::shared_ptr<KBXLabelType>>& list,
                     std::shared_ptr<KBXLabelType> labelType);
