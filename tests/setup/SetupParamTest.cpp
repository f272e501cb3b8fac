// The setup program's command line: options, quoted values, setup information paths, the parameter check
// against the package and the machine, and the colon rule of port names.

#include "CSetupParam.h"
#include "SetupTexts.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks in three steps how a command line becomes setup parameters: parsing text into mode bits,
// model, port and path, checking model and port against a package and a machine, and storing a
// port name. The tests are tables run row by row, each row with a new CSetupParam so that nothing
// carries over. Messages go to a process-wide hook, which a Boxes object holds for its lifetime
// and which records their texts instead.
struct Boxes {
    Boxes() {
        setup::SetMessageBoxHook([this](const std::u16string& text) { shown.push_back(text); });
    }
    // The hook captured this object's address, so it is cleared before the list it writes to is
    // destroyed.
    ~Boxes() { setup::SetMessageBoxHook({}); }
    std::vector<std::u16string> shown;
};

TEST(SetupCommandLine, OptionsValuesAndPaths) {
    kbxtest::TempRoot root;
    const fs::path inf = root.path() / "pkg.inf";
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // row that names it is parsed; the missing.inf row shows that an absent file fails.
    std::ofstream(inf) << "[Version]\n";
    const std::string infText = inf.string();
    struct Case {
        std::u16string line;
        bool ok;
        // The options' bits are joined: /s gives 0x10, /m 0x20 and /p 0x40, so all three make
        // 0x70. /r and /c alone give 0x14 and 0x18, which already include the 0x10 of /s.
        DWORD bits;
        const char16_t* model; // null: unset
        const char16_t* port;
        bool path;
        const char16_t* box; // the start of the message shown, or null
    } const cases[] = {
        {u"", true, 0, nullptr, nullptr, false, nullptr},
        {u"/d", true, 0x02, nullptr, nullptr, false, nullptr},
        {u"/D /S", true, 0x12, nullptr, nullptr, false, nullptr},
        {u"/r", true, 0x14, nullptr, nullptr, false, nullptr},
        // An empty quoted value ends the command line: what follows it is not read.
        {u"/s \"\"", true, 0x10, nullptr, nullptr, false, nullptr},
        {u"/s \"\" /m \"DNL KBX576VQ\" /x", true, 0x10, nullptr, nullptr, false, nullptr},
        // ... but a name that is pending is missing.
        {u"/s /m \"\"", false, 0x30, nullptr, nullptr, false, nullptr},
        {u"/c", true, 0x18, nullptr, nullptr, false, nullptr},
        {u"/s /m \"DNL KBX576VQ\" /p IP_10.0.0.1", true, 0x70, u"DNL KBX576VQ", u"IP_10.0.0.1", false,
         nullptr},
        // A quoted token is a value, never an option.
        {u"/m \"/d\"", true, 0x20, u"/d", nullptr, false, nullptr},
        // A name is missing: the parse fails without a message.
        {u"/m", false, 0x20, nullptr, nullptr, false, nullptr},
        {u"/m /x", false, 0x20, nullptr, nullptr, false, nullptr},
        // An option while a name is pending takes over: the model stays unset.
        {u"/m /p COM3", true, 0x60, nullptr, u"COM3", false, nullptr},
        {u"/x", false, 0, nullptr, nullptr, false, u"Unknown command line parameter [/x]!!"},
        {u"\"" + std::u16string(infText.begin(), infText.end()) + u"\"", true, 0, nullptr, nullptr, true,
         nullptr},
        {u"/s missing.inf", false, 0x10, nullptr, nullptr, false, u"Fails to detect the specified inf file."},
        // ".inf" is looked for with its case.
        {u"PKG.INF", false, 0, nullptr, nullptr, false, u"Unknown command line parameter [PKG.INF]!!"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Boxes boxes;
        setup::CSetupParam param;
        EXPECT_EQ(param.GetCmdParam(c.line), c.ok) << "row " << i;
        // Compared for failing rows too: "/m /x" is refused, yet the 0x20 of /m stays set.
        EXPECT_EQ(param.modeBits, c.bits) << "row " << i;
        EXPECT_EQ(param.modelName.has_value(), c.model != nullptr) << "row " << i;
        // A failed EXPECT above does not stop the row, so this keeps an unset optional from being
        // dereferenced.
        if (c.model && param.modelName) {
            EXPECT_EQ(*param.modelName, c.model) << "row " << i;
        }
        EXPECT_EQ(param.portName.has_value(), c.port != nullptr) << "row " << i;
        if (c.port && param.portName) {
            EXPECT_EQ(*param.portName, c.port) << "row " << i; // no colon while parsing
        }
        EXPECT_EQ(!param.infFileName.empty(), c.path) << "row " << i;
        if (c.box) {
            // ASSERT leaves the test here, since shown[0] below needs an entry.
            ASSERT_EQ(boxes.shown.size(), 1u) << "row " << i;
            EXPECT_TRUE(boxes.shown[0].starts_with(c.box)) << "row " << i;
        } else {
            EXPECT_TRUE(boxes.shown.empty()) << "row " << i;
        }
    }
}

TEST(SetupCommandLine, TheParameterCheckAgainstPackageAndMachine) {
    // The expected messages are English, so the language is fixed instead of following the
    // machine.
    setup::SetJapaneseTexts(0);
    setup::SetupInfo info;
    // Models and ports are filled in by hand, so the outcome depends on no real package or port
    // list.
    info.driver = std::make_unique<setup::InfInfo>();
    info.driver->models = {u"DNL KBX576VQ"};
    info.host = std::make_unique<setup::HostInfo>();
    info.host->ports = {u"COM3", u"IP_10.0.0.1"};
    struct Case {
        std::optional<std::u16string> model, port;
        // 0x10, the bit /s sets, suppresses the message only; the check still returns false.
        DWORD silent;
        bool ok;
        // Here the whole text must match, not just its start.
        const char16_t* box;
    } const cases[] = {
        {u"dnl kbx576vq", u"ip_10.0.0.1", 0, true, nullptr}, // both compared without case
        {u"DNL KBX576VQ", u"COM3", 0, true, nullptr},
        {u"DNL OTHER", std::nullopt, 0, false,
         u"The input of driver model name is invalid.\n\n\"DNL OTHER\" "},
        {u"DNL OTHER", std::nullopt, 0x10, false, nullptr},
        {std::nullopt, u"COM3", 0, false, u"Invalid parameter. \r\nTarget driver model is not specified."},
        {std::nullopt, u"COM3", 0x10, false, nullptr},
        {u"DNL KBX576VQ", u"USB001", 0, false, u"Specified port name is invalid.\n\n\"USB001\" "},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Boxes boxes;
        setup::CSetupParam param;
        // The fields are set directly, without SetPortName, so the port is compared exactly as the
        // row spells it.
        param.modelName = cases[i].model;
        param.portName = cases[i].port;
        EXPECT_EQ(param.CmdParamCheck(cases[i].silent, info), cases[i].ok) << "row " << i;
        if (cases[i].box)
            EXPECT_EQ(boxes.shown, std::vector<std::u16string>{cases[i].box}) << "row " << i;
        else
            EXPECT_TRUE(boxes.shown.empty()) << "row " << i;
    }
    // The loop uses EXPECT only, so a failing row cannot skip this reset.
    setup::SetJapaneseTexts(-1);
}

TEST(SetupCommandLine, ComPortsGetTheirColonForBluetoothAndSerialOnly) {
    struct Case {
        // Kinds 1 and 4 add a missing colon to a COM name in either case; 2, 8 and 0 leave it as
        // given.
        DWORD kind;
        const char16_t* given;
        const char16_t* stored;
    } const cases[] = {
        {1, u"COM3", u"COM3:"},
        {4, u"com7", u"com7:"},
        {4, u"COM3:", u"COM3:"},
        {2, u"COM3", u"COM3"},
        {8, u"COM3", u"COM3"},
        {0, u"COM3", u"COM3"},
        {4, u"IP_1.2.3.4", u"IP_1.2.3.4"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        setup::CSetupParam param;
        // The kind must be set before SetPortName, which decides on the colon by it: "com7"
        // becomes "com7:" under 4.
        param.interfaceType = cases[i].kind;
        const std::u16string given = cases[i].given;
        EXPECT_TRUE(param.SetPortName(&given)) << "row " << i;
        // The "-" matches no row, so a port left unset shows up as a mismatch.
        EXPECT_EQ(param.portName.value_or(u"-"), cases[i].stored) << "row " << i;
    }
    setup::CSetupParam param;
    const std::u16string empty;
    // An empty name is refused and leaves the port unset, not set to an empty string.
    EXPECT_FALSE(param.SetPortName(&empty));
    EXPECT_FALSE(param.portName.has_value());
}

} // namespace
