// The error and step lines the label objects write while the log switch is on: message, log code and the
// class's own source file.

#include "KbxBarcodeLabelObject.h"
#include "KbxGroupLabelObject.h"
#include "KbxImageProcessor.h"
#include "KbxModelLog.h"
#include "LabelModelTestSupport.h"
#include "TempRoot.h"
#include "applog/Kbx6log.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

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
