// The customer display exports on a fake SDK library: the frames each command leaves in (the worked command
// examples), parameter faults found before anything is sent, screens, macros, registrations with their
// verification queries, and the display gate.

#include "ApiTestModels.h"
#include "DebugLog.h"
#include "DisplayTransaction.h"
#include "KbxVqApi.h"
#include "TempRoot.h"

#include "platform/codepage/CodePage.h"

#include <algorithm>
#include <functional>

using namespace apitest;

namespace {

class DisplayTest : public ApiSessionTest {
protected:
    void SetUp() override {
        ApiSessionTest::SetUp();
        open(1, 3, &full.definition);
    }
    Bytes wire() {
        std::lock_guard held(fake().lock);
        return fake().wire;
    }
    void clearWire() {
        std::lock_guard held(fake().lock);
        fake().wire.clear();
        fake().writes.clear();
    }
    void answer(DWORD result, Bytes bytes) {
        std::lock_guard held(fake().lock);
        fake().answers.push_back({result, std::move(bytes)});
    }
};

const Bytes kSelect1 = frame({0x54, 0x50, 0x52, 0x01});
const Bytes kUpdate0 = frame({0x44, 0x50, 0x55, 0x00});

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(DisplayTest, CollectedCommandsLeaveInTheirFramesWhenTheScreenIsShown) {
    const std::vector<uint8_t> qr = {'A', 'B', 'C'};
    struct Row {
        const char* what; // expectation: the command rows' bytes and parameter places
        std::function<int32_t()> call;
        Bytes payload;
    };
    const Row rows[] = {
        {"text object, map 5 (worked example)",
         [] { return DispSelectTemplateTextObject(1, 5); },
         {0x54, 0x49, 0x53, 0x05}},
        {"colour 0xFF8000 as 0xFE00 (worked example)",
         [] { return DispSetTemplateTextColor(1, 0xFF8000); },
         {0x54, 0x43, 0x4C, 0x00, 0xFE}},
        {"scales 2 x 3 as 0x12 (worked example)",
         [] { return DispSetTemplateTextSize(1, 2, 3); },
         {0x54, 0x53, 0x5A, 0x12}},
        {"alignment as 16 bits",
         [] { return DispSetTemplateTextAlignment(1, 2); },
         {0x54, 0x41, 0x4C, 0x02, 0x00}},
        {"left margin 479",
         [] { return DispSetTemplateTextLeftMargin(1, 479); },
         {0x54, 0x4C, 0x4D, 0xDF, 0x01}},
        {"bold non-zero is 1", [] { return DispSetTemplateTextBold(1, 7); }, {0x54, 0x42, 0x44, 0x01}},
        {"image in template",
         [] { return DispSetTemplateImageData(1, 3, 63); },
         {0x49, 0x4D, 0x52, 0x03, 0x3F}},
        {"barcode data after its command",
         [&] { return DispSetTemplateBarcodeData(1, 2, 3, qr.data()); },
         {0x42, 0x43, 0x57, 0x02, 0x00, 'A', 'B', 'C'}},
        {"QR code: size, level M, mode A, quiet zone '1'",
         [&] { return DispSetTemplateQrCodeData(1, 1, 4, 77, 65, 9, 3, qr.data()); },
         {0x51, 0x52, 0x57, 0x01, 0x04, 0x4D, 0x41, 0x31, 'A', 'B', 'C'}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        clearWire();
        ASSERT_EQ(DispSelectTemplate(1, 1, -1), 0) << "row " << i;
        ASSERT_EQ(rows[i].call(), 0) << "row " << i << ": " << rows[i].what;
        EXPECT_TRUE(wire().empty()) << "row " << i << ": a collected command was sent at once";
        ASSERT_EQ(DispShowTemplate(1, 0), 0) << "row " << i;
        EXPECT_EQ(hex(wire()), hex(concat({kSelect1, frame(rows[i].payload), kUpdate0})))
            << "row " << i << ": " << rows[i].what;
    }
}

TEST_F(DisplayTest, TextIsPrecededByTheCodePageAndCharacterSetCommands) {
    ASSERT_EQ(DispSetCodePage(1, 0), 0);
    ASSERT_EQ(DispSetInternationalCharacter(1, 3), 0);
    ASSERT_EQ(DispSelectTemplate(1, 1, -1), 0);
    ASSERT_EQ(DispSetTemplateTextDataW(1, u"Hi \u00E9"), 0);
    ASSERT_EQ(DispShowTemplate(1, 0), 0);
    // Code page 0 is 437, where e acute is 0x82.
    EXPECT_EQ(hex(wire()),
              hex(concat({kSelect1, frame({0x54, 0x43, 0x50, 0x00}), frame({0x54, 0x49, 0x4E, 0x03}),
                          frame({0x54, 0x58, 0x57, 'H', 'i', ' ', 0x82}), kUpdate0})));
}

TEST_F(DisplayTest, ParameterFaultsAnswerBeforeAnythingIsSent) {
    const std::u16string longText(1021, u'a');
    const std::vector<uint8_t> highByte = {'1', 0x80};
    std::int32_t len = 4;
    char16_t label[4];
    struct Row {
        const char* what;
        std::function<int32_t()> call;
        int32_t expected;
    };
    const Row rows[] = {
        {"template id -255", [] { return DispSelectTemplate(1, -255, -1); }, -90},
        {"template id 128", [] { return DispSelectTemplate(1, 128, -1); }, -90},
        {"slide id 92", [] { return DispSelectTemplate(1, 0, 92); }, -90},
        {"show without a selected template", [] { return DispShowTemplate(1, 0); }, -80},
        {"negative display time", [] { return DispShowTemplate(1, -1); }, -90},
        {"text of 1021 characters", [&] { return DispSetTemplateTextDataW(1, longText.c_str()); }, -90},
        {"barcode byte 0x80", [&] { return DispSetTemplateBarcodeData(1, 0, 2, highByte.data()); }, -90},
        {"scale 5", [] { return DispSetTemplateTextSize(1, 5, 1); }, -90},
        {"macro start with id 5", [] { return DispControlMacroRegistration(1, 5, 0); }, -90},
        {"macro end without id", [] { return DispControlMacroRegistration(1, -1, 1); }, -90},
        {"label of object type 4", [&] { return DispGetObjectLabelW(1, 4, 0, &len, label); }, -90},
        {"code page 15 with model data", [] { return DispSetCodePage(1, 15); }, -90},
        {"character set 13 with model data", [] { return DispSetInternationalCharacter(1, 13); }, -90},
        {"template label with a control character",
         [] { return DispRegisterTemplateW(1, 1, u"a\tb", u"none.xml"); }, -90},
        {"template file missing", [] { return DispRegisterTemplateW(1, 1, u"", u"missing.xml"); }, -220},
        {"empty file name", [] { return DispRegisterTemplateW(1, 1, nullptr, u""); }, -220},
        {"memory area 2", [] { return DispInitializeMemoryArea(1, 2); }, -90},
        {"handle not open", [] { return DispTurnOnScreen(5, 1); }, -60},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(rows[i].call(), rows[i].expected) << "row " << i << ": " << rows[i].what;
        EXPECT_TRUE(wire().empty()) << "row " << i << ": " << rows[i].what << " sent " << hex(wire());
    }
}

TEST_F(DisplayTest, TheDisplayFamilyNeedsItsFeatureAndAnOpenTypeOtherThanTwo) {
    open(2, 3, &bare.definition);
    open(3, 2, &full.definition);
    open(4, 1, nullptr);
    EXPECT_EQ(DispTurnOnScreen(2, 1), -100) << "model without the display";
    EXPECT_EQ(DispTurnOnScreen(3, 1), -100) << "open type 2";
    EXPECT_TRUE(wire().empty());
    // Open type 1 has no model data: the gate passes and the display properties stay.
    EXPECT_EQ(DispSetCodePage(4, 15), 0);
    EXPECT_EQ(DispTurnOnScreen(4, 0), 0);
    EXPECT_EQ(hex(wire()), hex(frame({0x44, 0x50, 0x2D})));
}

TEST_F(DisplayTest, DisplayTimesAreRoundedIntoTheTimedHead) {
    const struct {
        int32_t time;
        BYTE sent;
    } rows[] = {{50, 1}, {100, 1}, {2550, 25}, {30000, 255}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        clearWire();
        ASSERT_EQ(DispSelectTemplate(1, -128, -1), 0) << "row " << i;
        ASSERT_EQ(DispShowTemplate(1, rows[i].time), 0) << "row " << i;
        const Bytes timed = {0x1F, 0x4C, 0x44, 0x31, 0x03, 0x00, 0x00, 0x00, 0x44, 0x50, 0x54};
        EXPECT_EQ(hex(wire()), hex(concat({timed, frame({0x54, 0x50, 0x52, 0x80}),
                                           frame({0x44, 0x50, 0x55, rows[i].sent})})))
            << "row " << i << " (template -128 is byte 128)";
    }
}

TEST_F(DisplayTest, ASlideIsShownInOneWrite) {
    ASSERT_EQ(DispShowSlide(1, 7, 0), 0);
    EXPECT_EQ(hex(wire()),
              hex(concat({frame({0x54, 0x50, 0x52, 0xFF}), frame({0x53, 0x4C, 0x52, 0x07}), kUpdate0})));
    EXPECT_EQ(DispShowSlide(1, 92, 0), -90);
}

TEST_F(DisplayTest, MacroRecordsTwentyStepsAndDiscardsTheTwentyFirst) {
    ASSERT_EQ(DispControlMacroRegistration(1, -1, 0), 0);
    for (int step = 0; step < 20; ++step) {
        ASSERT_EQ(DispSelectTemplate(1, 1, -1), 0) << step;
        ASSERT_EQ(DispShowTemplate(1, 0), 0) << step;
    }
    EXPECT_TRUE(wire().empty()) << "screens of a recording are not sent";
    ASSERT_EQ(DispSelectTemplate(1, 1, -1), 0);
    EXPECT_EQ(DispShowTemplate(1, 0), -190);
    // The recording is gone: ending now sends a macro with a body of one zero byte.
    ASSERT_EQ(DispControlMacroRegistration(1, 5, 1), 0);
    EXPECT_EQ(hex(wire()), hex(frame({0x4D, 0x43, 0x57, 0x05, 0x00})));
}

TEST_F(DisplayTest, AMacroStepCarriesTwoByteLengths) {
    ASSERT_EQ(DispControlMacroRegistration(1, -1, 0), 0);
    ASSERT_EQ(DispSelectTemplate(1, 2, -1), 0);
    ASSERT_EQ(DispShowTemplate(1, 0), 0);
    ASSERT_EQ(DispControlMacroRegistration(1, 9, 1), 0);
    EXPECT_EQ(hex(wire()), hex(frame({0x4D, 0x43, 0x57, 0x09, 0x04, 0x00, 0x54, 0x50, 0x52, 0x02, 0x04, 0x00,
                                      0x44, 0x50, 0x55, 0x00})));
}

TEST_F(DisplayTest, RegisteringATemplateIsVerifiedByTheDisplaysAnswers) {
    kbxtest::TempRoot root;
    const auto file = root.path() / "screen.XML";
    kbxtest::writeFileBytes(file, {'<', 'x', '/', '>'});
    const std::u16string path = platform::utf8ToUtf16(file.string());
    const Bytes sent = frame({0x54, 0x50, 0x57, 0x03, 'L', 'b', 0x00, '<', 'x', '/', '>'});
    const Bytes labelQuery = frame({0x54, 0x50, 0x4E, 0x03});
    const Bytes listQuery = frame({0x54, 0x50, 0x54});
    const Bytes statusQuery = frame({0x49, 0x44, 0x54, 0x01});
    struct Row {
        const char* what;
        std::vector<ScriptedAnswer> answers;
        int32_t expected;
        Bytes queries;
    };
    const Row rows[] = {
        {"label comes back", {{0, {'L', 'b', 0}}}, 0, labelQuery},
        {"empty label, id in the list",
         {{0, {0}}, {0, {0x00, 0x01, 0x03}}},
         0,
         concat({labelQuery, listQuery})},
        {"empty label, id not listed, status empty",
         {{0, {0}}, {0, {0x00, 0x01}}, {0, {}}},
         0,
         concat({labelQuery, listQuery, statusQuery})},
        {"empty label, id not listed, status answered",
         {{0, {0}}, {0, {0x00, 0x01}}, {0, {0x41}}},
         -80,
         concat({labelQuery, listQuery, statusQuery})},
        {"read fault of the label query jumps to the status query",
         {{30, {}}, {0, {}}},
         0,
         concat({labelQuery, statusQuery})},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        clearWire();
        for (const ScriptedAnswer& a : rows[i].answers)
            answer(a.result, a.bytes);
        EXPECT_EQ(DispRegisterTemplateW(1, 3, u"Lb", path.c_str()), rows[i].expected)
            << "row " << i << ": " << rows[i].what;
        EXPECT_EQ(hex(wire()), hex(concat({sent, rows[i].queries}))) << "row " << i << ": " << rows[i].what;
        std::lock_guard held(fake().lock);
        EXPECT_TRUE(fake().answers.empty()) << "row " << i;
        fake().answers.clear();
    }
}

TEST_F(DisplayTest, OptionFontFileMustHaveTheSizeOfItsCodes) {
    kbxtest::TempRoot root;
    // 32..127, 12 x 24 dots: 96 x 2 x 24 bytes.
    const auto good = root.path() / "font.bin", bad = root.path() / "short.bin";
    kbxtest::writeFileBytes(good, Bytes(4608, 0x55));
    kbxtest::writeFileBytes(bad, Bytes(4607, 0x55));
    answer(0, {0x00});
    EXPECT_EQ(DispRegisterOptionFontA(1, 32, 127, 12, 24, good.string().c_str()), 0);
    const Bytes w = wire();
    ASSERT_GE(w.size(), 16u + 4608u);
    EXPECT_EQ(hex(Bytes(w.begin(), w.begin() + 16)), hex({0x1F, 0x4C, 0x44, 0x31, 0x08, 0x12, 0x00, 0x00,
                                                          0x4F, 0x46, 0x57, 0x00, 0x20, 0x7F, 0x18, 0x0C}));
    clearWire();
    EXPECT_EQ(DispRegisterOptionFontA(1, 32, 127, 12, 24, bad.string().c_str()), -1020);
    EXPECT_EQ(DispRegisterOptionFontA(1, 100, 99, 12, 24, good.string().c_str()), -90) << "end below start";
    EXPECT_TRUE(wire().empty());
}

TEST_F(DisplayTest, AnswersAreTranslatedIntoTheCallersBuffers) {
    // Object label, wide: converted from the display code page, length in characters with the zero.
    answer(0, {'A', 'B', 0});
    char16_t label[8] = {};
    int32_t len = 8;
    ASSERT_EQ(DispGetObjectLabelW(1, 2, 4, &len, label), 0);
    EXPECT_EQ(std::u16string(label), u"AB");
    EXPECT_EQ(len, 3);
    // Object label, narrow: the bytes as they came; the length stays when they fit, else the size needed.
    answer(0, {'A', 'B', 0});
    char narrow[8] = {};
    len = 8;
    ASSERT_EQ(DispGetObjectLabelA(1, 1, 4, &len, narrow), 0);
    EXPECT_EQ(std::string(narrow), "AB");
    EXPECT_EQ(len, 8);
    answer(0, {'A', 'B', 'C', 'D', 0});
    len = 2;
    EXPECT_EQ(DispGetObjectLabelA(1, 3, 4, &len, narrow), -260);
    EXPECT_EQ(len, 5);
    // Registered list: each answered id sets its flag byte.
    answer(0, {0x00, 0x02, 0x05});
    uint8_t list[128];
    len = 128;
    ASSERT_EQ(DispGetRegisteredStateList(1, 1, &len, list), 0);
    EXPECT_EQ(len, 128);
    EXPECT_EQ(list[2] + list[5], 2);
    EXPECT_EQ(list[0] + list[1] + list[3], 0);
    len = 91;
    EXPECT_EQ(DispGetRegisteredStateList(1, 2, &len, list), -260);
    EXPECT_EQ(len, 92);
    // Macro list: too small a count asks for 128.
    len = 127;
    EXPECT_EQ(DispGetRegisteredStateList(1, 0, &len, list), -260);
    EXPECT_EQ(len, 128);
    // A chunked answer that fills the answer area (2048 bytes) exactly is too big for it.
    Bytes half(1025, 0x20);
    half[0] = 0xFE;
    answer(0, half);
    half[0] = 0x00;
    answer(0, half);
    uint8_t content[4];
    len = 4;
    EXPECT_EQ(DispGetMacroContent(1, 1, &len, content), -260);
    // A macro longer than the caller's buffer gives the length it needs.
    answer(0, {0xFE, 1, 2});
    answer(0, {0x00, 3, 4, 5});
    len = 4;
    EXPECT_EQ(DispGetMacroContent(1, 1, &len, content), -260);
    EXPECT_EQ(len, 5);
    answer(0, {0xFE, 1, 2});
    answer(0, {0x00, 3});
    len = 4;
    EXPECT_EQ(DispGetMacroContent(1, 1, &len, content), 0);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(hex(Bytes(content, content + 3)), "01 02 03");
    // An execution answer must be 0x40..0x4F.
    answer(0, {0x30});
    EXPECT_EQ(DispGetResponseRequest(1, 1, 3000), -80);
    answer(0, {0x41});
    EXPECT_EQ(DispGetResponseRequest(1, 1, 3000), 0);
}

TEST_F(DisplayTest, TextLimitsAndTheUserDefinedRowOfShiftJis) {
    const std::u16string longest(1020, u'a');
    ASSERT_EQ(DispSelectTemplate(1, 1, -1), 0);
    EXPECT_EQ(DispSetTemplateTextDataW(1, longest.c_str()), 0) << "1020 characters of 1020 bytes";
    // On display code page 1 (932) the characters F040..F09E go out as EC40..EC9E; F07F stays.
    ASSERT_EQ(DispSetCodePage(1, 1), 0);
    ASSERT_EQ(DispSelectTemplate(1, 1, -1), 0);
    ASSERT_EQ(DispSetTemplateTextDataA(1, "\xF0\x40\xF0\x7F\x82\xA0"), 0);
    ASSERT_EQ(DispShowTemplate(1, 0), 0);
    const Bytes text = frame({0x54, 0x58, 0x57, 0xEC, 0x40, 0xF0, 0x7F, 0x82, 0xA0});
    const Bytes w = wire();
    EXPECT_NE(std::search(w.begin(), w.end(), text.begin(), text.end()), w.end()) << hex(w);
}

TEST_F(DisplayTest, TheTimedHeadTakesAtMostThreeCommandBytes) {
    CSession* s = nullptr;
    ASSERT_EQ(ObjectFetch(1, &s), 0u);
    const BYTE four[4] = {0x44, 0x50, 0x54, 0x00};
    EXPECT_EQ(SetDispTimeSpecifyModeCmdToBuf(*s, four, 4), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(DisplayStateOf(*s).timed);
    EXPECT_EQ(DisplayStateOf(*s).templateBuf[0], 0);
}

} // namespace

namespace {

TEST(DisplayLog, EachExportsInLineNamesAllItsParameters) {
    kbxtest::TempRoot root;
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    int32_t length = 4;
    uint8_t list[4] = {};
    uint32_t size = 0;
    char16_t text[4] = {};
    // Handle 8 is not open: each export writes its "[IN]" line and answers -60.
    const struct Row {
        std::function<int32_t()> call;
        const char* line;
    } rows[] = {
        {[&] { return DispSetTemplateQrCodeData(8, 1, 2, 3, 4, 5, 1, list); },
         "[IN] [handle:8, i_mapID:1, i_size:2, i_errcrct:3, i_mode:4, i_quiet:5, i_len:1, "
         "i_data:0x00000001]"},
        {[&] { return DispRegisterImageDataW(8, 3, nullptr, u"a.png"); },
         "[IN] [handle:8, i_imageID:3, i_label:0x00000000, i_fname:0x00000001]"},
        {[&] { return DispRegisterSlideDataA(8, 4, "x", "a.png"); },
         "[IN] [handle:8, i_slideID:4, i_label:0x00000001, i_fname:0x00000001]"},
        {[&] { return DispRegisterOptionFontW(8, 32, 127, 12, 24, u"f.bin"); },
         "[IN] [handle:8, i_startCode:32, i_endCode:127, i_width:12, i_height:24, i_fname:0x00000001]"},
        {[&] { return DispGetRegisteredStateList(8, 1, &length, list); },
         "[IN] [handle:8, i_type:1, io_len:0x00000001, o_list:0x00000001]"},
        {[&] { return DispGetObjectLabelW(8, 1, 2, &length, text); },
         "[IN] [handle:8, i_type:1, i_objectID:2, i_len:0x00000001, o_data:0x00000001]"},
        {[&] { return DispGetMemory(8, 1, &size); }, "[IN] [handle:8, i_area:1, o_size:0x00000001]"},
        {[&] { return DispGetMacroContent(8, 5, &length, nullptr); },
         "[IN] [handle:8, i_macroID:5, io_len:0x00000001, o_data:0x00000000]"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.call(), -60) << r.line;
        const std::string written = log.taken();
        EXPECT_NE(written.find(r.line), std::string::npos) << "no \"" << r.line << "\" in:\n" << written;
    }
}

} // namespace
