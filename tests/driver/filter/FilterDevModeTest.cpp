// The job's device mode as the filter builds it, seen by a test rendering plug-in that logs its DevMode
// calls: the user's own settings over the printer's, the job's PageSize as the description's form, all
// through the plug-in's merge.

#include "TempRoot.h"
#include "driver/filter/PageFilter.h"
#include "platform/module/Module.h"
#include "platform/paths/InstalledFolders.h"
#include "platform/printdriver/EngineObjects.h"
#include "platform/printdriver/RendererHost.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/JobRecords.h"
#include "platform/spooler/Spooler.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr const char* kPlugin = "KbxTestRenderPlugin";

// The test plug-in's log lines of a prefix, read through a module handle of our own that keeps the log
// alive between the filter's loads.
class PluginLog {
public:
    PluginLog() {
        module_ = platform::Module::load(
            platform::RendererHost::pluginFolder() / platform::moduleFileName(kPlugin), nullptr, true);
        if (auto f = module_.function<void (*)()>("KbxTestPluginResetLog"))
            f();
    }
    std::vector<std::string> lines(std::string_view prefix) const {
        auto f = module_.function<const char* (*)()>("KbxTestPluginLog");
        std::vector<std::string> out;
        std::istringstream in(f ? f() : "");
        for (std::string line; std::getline(in, line);)
            if (line.starts_with(prefix))
                out.push_back(line);
        return out;
    }

private:
    platform::Module module_;
};

// The test plug-in's device mode: the public part, then its signature and one value.
std::vector<std::uint8_t> pluginDevMode(std::uint8_t value) {
    std::vector<std::uint8_t> dm(kDevModeSize + 8, 0);
    DEVMODEW pub{};
    pub.dmSize = kDevModeSize;
    pub.dmDriverExtra = 8;
    pub.dmOrientation = DMORIENT_PORTRAIT;
    const char16_t form[] = u"Stored form";
    std::memcpy(pub.dmFormName, form, sizeof form);
    std::memcpy(dm.data(), &pub, sizeof pub);
    std::memcpy(dm.data() + kDevModeSize, "PTST", 4);
    dm[kDevModeSize + 4] = value;
    return dm;
}

std::string currentUser() {
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? pw->pw_name : "";
}

class FilterDevMode : public ::testing::Test {
protected:
    void SetUp() override {
        platform::PortInfo port;
        port.portName = u"FILE1:";
        port.monitorName = std::u16string(platform::kLocalPortMonitor);
        port.device = u"/dev/null";
        platform::BuiltinSpooler spooler;
        ASSERT_EQ(spooler.setPort(port), ERROR_SUCCESS);
        platform::DriverInfo driver;
        driver.name = u"DNL KBX576VQ";
        driver.dataFile = u"KbxVq.gpd";
        ASSERT_EQ(platform::addPrinterDriver(driver), ERROR_SUCCESS);
        platform::PrinterInfo printer;
        printer.printerName = u"Label";
        printer.driverName = driver.name;
        printer.portName = port.portName;
        printer.devMode = pluginDevMode(42);
        ASSERT_EQ(spooler.setPrinter(printer), ERROR_SUCCESS);

        pdf = root.path() / "label.pdf";
        QPdfWriter writer(QString::fromStdString(pdf.string()));
        writer.setPageSize(QPageSize(QSizeF(54, 40), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.fillRect(QRectF(100, 100, 200, 100), Qt::black);
    }
    void TearDown() override { platform::setSharedUserKeysOwner(::geteuid()); }

    // Runs the filter over the PDF as cupsd would for the user, with the test plug-in.
    void print(const std::string& user, const std::string& options) {
        filter::FilterRequest request;
        request.queue = "Label";
        request.user = user;
        request.options = options;
        request.pluginName = kPlugin;
        request.inputFd = ::open(pdf.c_str(), O_RDONLY | O_CLOEXEC);
        std::vector<unsigned char> output;
        std::ostringstream err;
        EXPECT_EQ(filter::runFilter(request, output, err), 0) << err.str();
        ::close(request.inputFd);
        EXPECT_FALSE(output.empty());
    }

    kbxtest::TempRoot root;
    std::filesystem::path pdf;
};

// The description's forms of the model (58 and 40 mm wide, 40, 100 and 200 mm long, from 256 in that order)
// by the PPD's names for them.
TEST_F(FilterDevMode, TheJobsPageSizeBecomesTheDescriptionsFormBeforeThePluginsMerge) {
    static const struct {
        const char* options;
        const char* merge;
    } cases[] = {
        {"PageSize=58x100mm", "DevMode 4 form \"58 x 100 mm\" 257 580x1000"},
        {"PageSize=40x58mmRotated", "DevMode 4 form \"58 x 40 mm\" 256 580x400"},
        {"PageSize=40x200mm", "DevMode 4 form \"40 x 200 mm\" 261 400x2000"},
        {"PageSize=A4", "DevMode 4 form \"A4\" 9 2100x2970"},
        {"PageSize=Letter", "DevMode 4 form \"Letter\" 1 2159x2794"},
        {"PageSize=A4.Fullbleed", "DevMode 4 form \"A4\" 9 2100x2970"},
        {"PageSize=58x3276mm.Print52", "DevMode 4 form \"58 mm(52x3276mm)\" 264 580x32760"},
        {"PageSize=58x3276mm.Print50", "DevMode 4 form \"Stored form\" 0 0x0"}, // no preset prints 50 wide
        {"PageSize=77x99mm", "DevMode 4 form \"Stored form\" 0 0x0"}, // no such form: the stored one
        {"PageSize=58x100mmTurned", "DevMode 4 form \"Stored form\" 0 0x0"},
        {"", "DevMode 4 form \"Stored form\" 0 0x0"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        PluginLog log;
        print("", cases[i].options);
        EXPECT_EQ(log.lines("DevMode 4 form"), std::vector<std::string>{cases[i].merge}) << "row " << i;
        // The printer's private part went through the merge.
        EXPECT_EQ(log.lines("EnablePDEV"), std::vector<std::string>{"EnablePDEV Label private 42 hooks 29"})
            << "row " << i;
    }
}

// A job takes its user's own settings when the user has stored some, else the printer's; another user's or
// an unknown user's settings never reach it.
TEST_F(FilterDevMode, AJobTakesItsUsersOwnSettingsOverThePrinters) {
    const std::string me = currentUser();
    ASSERT_FALSE(me.empty());
    {
        PluginLog log;
        print(me, "");
        EXPECT_EQ(log.lines("EnablePDEV"), std::vector<std::string>{"EnablePDEV Label private 42 hooks 29"});
    }
    ASSERT_EQ(platform::setUserDevMode(u"Label", pluginDevMode(55)), ERROR_SUCCESS);
    static const struct {
        std::string user;
        const char* enable;
    } cases[] = {
        {me, "EnablePDEV Label private 55 hooks 29"},
        {"", "EnablePDEV Label private 55 hooks 29"}, // the filter's own user
        {"no-such-user-of-this-machine", "EnablePDEV Label private 42 hooks 29"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        PluginLog log;
        print(cases[i].user, "");
        EXPECT_EQ(log.lines("EnablePDEV"), std::vector<std::string>{cases[i].enable}) << "row " << i;
        platform::setSharedUserKeysOwner(::geteuid());
    }
}

} // namespace
