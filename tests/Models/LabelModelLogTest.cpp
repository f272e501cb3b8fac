// The error and step lines the label objects write while the log switch is on: message, log code and the
// class's own source file.

#include "KbxFileTestSupport.h"
#include "LabelModelTestSupport.h"
#include "Models/Common/KbxImageProcessor.h"
#include "Models/Common/KbxModelLog.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/Common/win/ZipWriter.h"
#include "Models/core/Application/KbxRecent.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/Label/LabelObject/KbxBarcodeLabelObject.h"
#include "Models/core/Label/LabelObject/KbxGroupLabelObject.h"
#include "TempRoot.h"
#include "applog/Kbx6log.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

using namespace labeltest;

namespace {

// The logging library picks its folder when it is loaded, under the root the process started with; the
// test reads what it appends there.
class LabelModelLogTest : public LabelModelTest {
protected:
    void SetUp() override {
        LabelModelTest::SetUp();
        // Outside a test root the log would land in the user's own folders.
        if (!std::getenv("KBX_ROOT"))
            GTEST_SKIP() << "KBX_ROOT not set";
        folder = platform::toNativePath(u"C:\\DNL\\Kabrix Didovav\\Logs");
        KbxOutputLog_APP_DBG(u"start of test", 1, 1);
        if (std::filesystem::is_directory(folder))
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                sizesBefore[entry.path()] = entry.file_size();
        OutputLogSwitch = 1;
    }
    void TearDown() override {
        OutputLogSwitch = 0;
        LabelModelTest::TearDown();
    }

    // What the test appended to the log files, as UTF-8 text, after writing out what is buffered.
    std::string appendedLogs() const {
        KbxOutputLog_APP_DBG(u"end of test", 1, 1);
        std::string out;
        if (!std::filesystem::is_directory(folder))
            return out;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file())
                continue;
            const auto bytes = kbxtest::readFileBytes(entry.path());
            const auto before = sizesBefore.find(entry.path());
            std::u16string text;
            for (std::size_t i = before == sizesBefore.end() ? 2 : before->second; i + 1 < bytes.size();
                 i += 2)
                text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
            out += platform::utf16ToUtf8(text);
        }
        return out;
    }

    // Whether one error line carries both the message and the log code ("<message> [<code>:<extra>]"); a code
    // given with ":" names the start of the extra text too.
    static bool hasErrorLine(const std::string& logs, const std::string& message, const std::string& code) {
        std::istringstream lines(logs);
        std::string line;
        while (std::getline(lines, line))
            if (line.find("[APP:ERR] " + message + " [" + code +
                          (code.find(':') == std::string::npos ? ":" : "")) != std::string::npos)
                return true;
        return false;
    }

    std::filesystem::path folder;
    std::map<std::filesystem::path, std::uintmax_t> sizesBefore;
};

TEST_F(LabelModelLogTest, FailuresNameTheirMessageCodeAndSource) {
    EXPECT_FALSE(makeObject(8));
    RefPtr<LabelObject> group = makeObject(LabelObjectKind::Group);
    EXPECT_EQ(dynamic_cast<GroupLabelObject*>(group.get())->removeObjectAt(0), 0x1000u);
    Bytes stored = storedForm(*group);
    stored[stored.size() - 4] = 1; // one child, which the data does not hold
    EXPECT_FALSE(loadFromMemory(stored));
    makeObject(LabelObjectKind::Barcode);

    const std::string logs = appendedLogs();
    struct Row {
        const char* source;
        const char* text;
    } rows[] = {
        {"no creator for kind 8", "[1009] Failed to Create Label Object"},
        {"its log code", "0x20001011"},
        {"the creation source file", "KbxLabelObjectDidovav.cpp"},
        {"an empty entry at the index", "[1014] Failed to Delete Group of Label Object"},
        {"a child that cannot be read", "[3004] Failed to Read Serialize Data"},
        {"the group's source file", "KbxGroupLabelObject.cpp"},
        {"the read log code", "0x20003004"},
        {"the barcode's user default step", "Get User Default of Barcode Property:Call"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_NE(logs.find(rows[i].text), std::string::npos)
            << "row " << i << " (" << rows[i].source << ")\n"
            << logs;
}

// A colour bitmap's header of a few bytes can announce a picture of a hundred megabytes; the picture is
// refused as not 8 bits per pixel from its header, without being decoded (the decoder would refuse a picture
// this large, which logs a decoding failure instead).
TEST_F(LabelModelLogTest, AColourPictureIsRefusedFromItsHeaderBeforeItIsDecoded) {
    const std::filesystem::path file = platform::toNativePath(u"C:\\Pictures\\tall.bmp");
    std::filesystem::create_directories(file.parent_path());
    // 14-byte file header, 40-byte information header: 4 x 10000000 pixels of 24 bits, then 6 bytes of
    // pixels.
    const std::vector<unsigned char> header = {'B', 'M', 60, 0, 0, 0, 0, 0,    0,    0,    54, 0, 0, 0,  40,
                                               0,   0,   0,  4, 0, 0, 0, 0x80, 0x96, 0x98, 0,  1, 0, 24, 0,
                                               0,   0,   0,  0, 0, 0, 0, 0,    0,    0,    0,  0, 0, 0,  0,
                                               0,   0,   0,  0, 0, 0, 0, 0,    0,    1,    2,  3, 4, 5,  6};
    kbxtest::writeFileBytes(file, header);
    const std::u16string path = u"C:\\Pictures\\tall.bmp";
    const char16_t* text = path.c_str();
    auto record = std::make_shared<tagKBXGrayImageData>();
    EXPECT_EQ(KbxImageProcessor::getImageBMP(&text, &record), 0x1002u);
    EXPECT_EQ(record->pixels, nullptr);
    const std::string logs = appendedLogs();
    EXPECT_NE(logs.find("0x20003709"), std::string::npos) << "refused as not 8 bits per pixel\n" << logs;
    EXPECT_EQ(logs.find("0x20003703"), std::string::npos) << "no decoding was tried\n" << logs;
}

} // namespace

namespace {

// The worked examples' failures, each with the message and the log code its line must carry.
TEST_F(LabelModelLogTest, WorkedExamplesWriteTheirMessageAndCode) {
    namespace fs = std::filesystem;
    const fs::path work = platform::toNativePath(u"C:\\LogTest");
    fs::create_directories(work);
    const std::u16string workText = kbxfiletest::win(work);
    LabelManager* labels = LabelManager::GetInstance();
    ASSERT_NE(labels, nullptr);
    kbxfiletest::writeText(work / "Label.bin", "KXC0\x01\x01");
    // An archive holding a second top-level entry beside Contents.
    auto twoTopLevelEntries = [&] {
        ZipWriter writer;
        ASSERT_TRUE(writer.create(work / "two.kx"));
        ASSERT_TRUE(writer.addFile(u"Contents\\Label.bin", work / "Label.bin"));
        ASSERT_TRUE(writer.addFile(u"Other.txt", work / "Label.bin"));
        ASSERT_TRUE(writer.commit("KX."));
    };
    struct Row {
        const char* source;
        std::function<void()> act;
        const char* message;
        const char* code;
    };
    const Row rows[] = {
        {"serializer: moving 16 bytes on a memory reader with 12 left",
         [] {
             const std::uint8_t bytes[12] = {};
             auto reader = Serializer::memoryReader(bytes, sizeof bytes);
             EXPECT_EQ(reader.movePosition(16), 0x1001u);
         },
         "[1006] Failed to Move Serialize Data", "0x20001013"},
        {"label file: two top-level entries",
         [&] {
             twoTopLevelEntries();
             EXPECT_EQ(labels->openLabel((workText + u"\\two.kx").c_str(), false, nullptr, nullptr), nullptr);
         },
         "[3035] Failed to Open Label ", "0x20003109"},
        {"label file: no such file",
         [&] {
             EXPECT_EQ(labels->openLabel((workText + u"\\none.kx").c_str(), false, nullptr, nullptr),
                       nullptr);
         },
         "[3035] Failed to Open Label ", "0x20003101"},
        {"label file: saving over a file without overwrite",
         [&] { EXPECT_EQ(labels->saveLabel((workText + u"\\Label.bin").c_str(), false, 1001), 0x1007u); },
         "[3006] Failed to Save Label", "0x20003102"},
        {"label manager: closing the current label",
         [&] {
             Label* label = labels->getCurrentLabel();
             EXPECT_EQ(labels->closeLabel(&label), 0x1000u);
         },
         "[3005] Failed to Close Label", "0x20001014"},
        {"label manager: deleting a missing file",
         [&] { EXPECT_EQ(labels->deleteLabelFile((workText + u"\\none.kx").c_str()), 0x1006u); },
         "[3007] Failed to Delete Label", "0x20003101"},
        {"group: adding nothing",
         [] {
             RefPtr<LabelObject> group = makeObject(LabelObjectKind::Group);
             EXPECT_EQ(dynamic_cast<GroupLabelObject&>(*group).addObject(nullptr, true), 0x1000u);
         },
         "[1012] Failed to Add Group of Label Object", "0x20001040"},
        {"archive: an entry name with a zero byte is logged whole, the zero escaped",
         [&] {
             kbxfiletest::writeText(work / "Contents" / "aXb.bin", "data");
             ASSERT_TRUE(packFolder(workText + u"\\Contents", workText + u"\\zero.kx", "KX."));
             std::string bytes = kbxfiletest::readText(work / "zero.kx");
             for (std::size_t at = bytes.find("aXb.bin"); at != std::string::npos; at = bytes.find("aXb.bin"))
                 bytes[at + 1] = '\0';
             kbxfiletest::writeText(work / "zero.kx", bytes);
             EXPECT_FALSE(extractArchive(workText + u"\\zero.kx", workText + u"\\zeroOut"));
         },
         "[3035] Failed to Open Label ", "0x20003106:Refused Archive Entry = Contents\\a\\x00b.bin"},
        {"recent record: reading the data of a new record",
         [] {
             RecentLabel record;
             const std::uint8_t* data = nullptr;
             std::uint32_t size = 0, width = 0, height = 0;
             std::int32_t value = 0;
             EXPECT_EQ(record.getData(&data, &size, &width, &height, &value), 0x1000u);
         },
         "[1017] Failed to Read Data", "0x20001040"},
    };
    for (const Row& row : rows)
        row.act();
    const std::string logs = appendedLogs();
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_TRUE(hasErrorLine(logs, rows[i].message, rows[i].code))
            << "row " << i << " (" << rows[i].source << "): " << rows[i].message << " " << rows[i].code
            << "\n"
            << logs;
    LabelManager::DestroyInstance();
}

} // namespace
