// Labels typed in the printer's device faces as the usual Linux programs write them: cairo (GTK, Inkscape,
// Firefox; the faces found through fontconfig), reportlab, and Chromium's Skia (a committed print of
// pdfs/label.html). Each prints its text as the printer's own characters and barcodes, with the page's
// other ink; text the filter cannot take out (turned on the page) prints as an image with a warning. And the
// maker's label stocks, chosen from the PPD, print their positioning feeds.

#include "DeviceFontFiles.h"
#include "PageBarcodes.h"
#include "TempRoot.h"
#include "driver/filter/PageFilter.h"
#include "emulator/EmulatorDevice.h"
#include "platform/spooler/BuiltinSpooler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace {

const std::filesystem::path kPdfs = KBX_FILTER_TEST_PDFS;

// The queue "Label" as a printer of the driver's model in the spooler layer.
void addLabelPrinter(const kbxtest::TempRoot& root) {
    platform::PortInfo port;
    port.portName = u"FILE1:";
    port.monitorName = std::u16string(platform::kLocalPortMonitor);
    port.device = (root.path() / "port.prn").u16string();
    ASSERT_EQ(platform::BuiltinSpooler().setPort(port), ERROR_SUCCESS);
    platform::DriverInfo driver;
    driver.name = u"DNL KBX576VQ";
    driver.dataFile = u"KbxVq.gpd";
    ASSERT_EQ(platform::addPrinterDriver(driver), ERROR_SUCCESS);
    platform::PrinterInfo printer;
    printer.printerName = u"Label";
    printer.driverName = driver.name;
    printer.portName = port.portName;
    ASSERT_EQ(platform::BuiltinSpooler().setPrinter(printer), ERROR_SUCCESS);
}

struct Filtered {
    int result = -1;
    std::string err;
    std::vector<unsigned char> out;
};

Filtered filterPdf(const std::filesystem::path& pdf, const std::string& options = "") {
    Filtered f;
    filter::FilterRequest request;
    request.queue = "Label";
    request.title = "label";
    request.options = options;
    request.inputFd = ::open(pdf.c_str(), O_RDONLY | O_CLOEXEC);
    std::ostringstream err;
    f.result = filter::runFilter(request, f.out, err);
    ::close(request.inputFd);
    f.err = err.str();
    return f;
}

bool holds(const std::vector<unsigned char>& stream, const std::string& text) {
    return std::search(stream.begin(), stream.end(), text.begin(), text.end()) != stream.end();
}

// The label of pdfs/make-device-font-pdfs.py as a program writes it; empty with a reason when the program is
// not installed.
std::filesystem::path labelBy(const std::string& producer, const kbxtest::TempRoot& root, std::string& why) {
    if (producer == "chromium")
        return kPdfs / "chromium-device-faces.pdf";
    const auto fonts = kbxtest::builtBinFolder().parent_path() / "fonts";
    const auto config = root.path() / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>"
                             "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include><dir>"
                          << fonts.string() << "</dir><cachedir>" << (root.path() / "fc").string()
                          << "</cachedir></fontconfig>\n";
    const auto pdf = root.path() / (producer + ".pdf");
    const std::string command = "FONTCONFIG_FILE='" + config.string() + "' /usr/bin/python3 '" +
                                (kPdfs / "make-device-font-pdfs.py").string() + "' " + producer + " '" +
                                pdf.string() + "' '" + fonts.string() + "' 2>'" +
                                (root.path() / "python.err").string() + "'";
    const int status = std::system(command.c_str());
    if (status != 0) {
        const auto e = kbxtest::readFileBytes(root.path() / "python.err");
        why = producer + " cannot write the label: " + std::string(e.begin(), e.end());
        return {};
    }
    return pdf;
}

TEST(ProducerPdf, DeviceFaceTextFromCairoReportlabAndChromiumPrintsAsThePrintersOwn) {
    for (const std::string producer : {"cairo", "reportlab", "chromium"}) {
        SCOPED_TRACE(producer);
        kbxtest::TempRoot root;
        addLabelPrinter(root);
        std::string why;
        const auto pdf = labelBy(producer, root, why);
        if (pdf.empty()) {
            ADD_FAILURE() << why << "(install python3-cairo and python3-reportlab, see packages.txt)";
            continue;
        }
        const Filtered f = filterPdf(pdf);
        ASSERT_EQ(f.result, 0) << f.err;
        EXPECT_EQ(f.err.find("WARNING"), std::string::npos) << f.err;
        EXPECT_TRUE(holds(f.out, "HELLO 42")) << "the text did not reach the printer as characters";
        kbxfixture::EmulatorDevice printer(kbxfixture::EmulatorDevice::Options{});
        const auto labels = printer.print(f.out);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0].notes, "");
        std::vector<std::string> codes;
        for (const auto& [format, text] : kbxtest::barcodesOn(labels[0].image))
            codes.push_back(text);
        EXPECT_EQ(codes, std::vector<std::string>{"KBX-2024"}) << "the barcode font's text as a barcode";
        // The page's own ink prints with it: the 30 x 5 mm box.
        int dark = 0;
        for (int y = 0; y < labels[0].image.height; ++y)
            for (int x = 0; x < labels[0].image.width; ++x)
                dark += labels[0].image.black(x, y) ? 1 : 0;
        EXPECT_GT(dark, 240 * 40 * 8 / 10);
    }
}

TEST(ProducerPdf, TurnedDeviceTextPrintsAsAnImageAndTheLogSaysWhy) {
    ASSERT_TRUE(kbxtest::loadDeviceFonts({"KbxVqFontA.ttf"}));
    kbxtest::TempRoot root;
    addLabelPrinter(root);
    const auto pdf = root.path() / "turned.pdf";
    kbxtest::writeTypedPdf(pdf,
                           {{"KbxVq Font A", "UPRIGHT", {5, 10}}, {"KbxVq Font A", "TURNED", {20, 45}, -90}});
    const Filtered f = filterPdf(pdf);
    ASSERT_EQ(f.result, 0) << f.err;
    EXPECT_NE(f.err.find("WARNING: Text in printer fonts that is turned on the page prints as an image"),
              std::string::npos)
        << f.err;
    EXPECT_TRUE(holds(f.out, "UPRIGHT"));
    EXPECT_FALSE(holds(f.out, "TURNED")) << "turned text is drawn, not sent as characters";
}

// A label stock chosen by its PPD size name prints the feed that positions its labels, after the feed before
// print (5 dots): the PPD, the filter and the plug-in name the stock alike.
TEST(LabelStock, AStockFromThePpdPrintsItsPositioningFeed) {
    kbxtest::TempRoot root;
    addLabelPrinter(root);
    const auto forms =
        platform::readDescriptionForms(kbxtest::builtBinFolder() / "driver" / "3" / "KbxVq.gpd");
    const auto ppd = kbxtest::readFileBytes(kbxtest::builtBinFolder().parent_path() / "ppd" / "KBX576VQ.ppd");
    const std::string ppdText(ppd.begin(), ppd.end());
    const struct {
        const char16_t* stock;
        unsigned char feed;
    } cases[] = {{u"KBX-92M,-92MS 35mm(38x11mm)", 19},
                 {u"KBX-8QVM File Folder(14x87mm)", 11},
                 {u"KBX-C426 Receipt(57x150mm)", 15},
                 {u"KBX-BM-D8675Q(40x28mm)", 3}};
    for (const auto& c : cases) {
        const auto form =
            std::find_if(forms.begin(), forms.end(), [&](const auto& f) { return f.name == c.stock; });
        ASSERT_NE(form, forms.end()) << "the description lacks a stock";
        const std::string keyword = platform::ppdSizeNameOfStock(*form);
        SCOPED_TRACE(keyword);
        EXPECT_NE(ppdText.find("*PageSize " + keyword + "/" +
                               std::string(c.stock, c.stock + form->name.size()) + ":"),
                  std::string::npos);
        const Filtered f = filterPdf(kPdfs / "chromium-device-faces.pdf", "PageSize=" + keyword);
        ASSERT_EQ(f.result, 0) << f.err;
        const std::vector<unsigned char> feed = {0x1B, 0x4A, static_cast<unsigned char>(5 + c.feed)};
        EXPECT_NE(std::search(f.out.begin(), f.out.end(), feed.begin(), feed.end()), f.out.end());
    }
    const Filtered plain = filterPdf(kPdfs / "chromium-device-faces.pdf", "PageSize=58x100mm");
    ASSERT_EQ(plain.result, 0) << plain.err;
    const std::vector<unsigned char> feed = {0x1B, 0x4A, 5};
    EXPECT_NE(std::search(plain.out.begin(), plain.out.end(), feed.begin(), feed.end()), plain.out.end())
        << "a roll of no stock feeds only before print";
}

} // namespace
