#include "PpdWriter.h"

#include <cstdio>
#include <vector>

namespace ppd {
namespace {

constexpr int kDpi = 203;
// Label lengths offered for every paper width, in millimetres.
constexpr int kLengths[] = {40, 100, 200};

std::string ascii(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += c >= 0x20 && c < 0x7F && c != '"' ? char(c) : '_';
    return out;
}

std::string points(double mm) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", mm * 72.0 / 25.4);
    return buffer;
}

struct Size {
    std::string name;
    std::string text;
    double width, length, left, right;
};

std::vector<Size> paperSizes(const ModelListEntry& model) {
    std::vector<Size> sizes;
    for (const PaperWidthPair& w : model.definition->device->paperWidths) {
        if (w.paperWidthMm == 0)
            break;
        const double margin = (w.paperWidthMm - w.printableWidthMm) / 2.0;
        for (int length : kLengths)
            // Adobe's names put the shorter side first and call a wide page rotated.
            sizes.push_back(
                {w.paperWidthMm <= length
                     ? std::to_string(w.paperWidthMm) + "x" + std::to_string(length) + "mm"
                     : std::to_string(length) + "x" + std::to_string(w.paperWidthMm) + "mmRotated",
                 std::to_string(w.paperWidthMm) + " x " + std::to_string(length) + " mm",
                 double(w.paperWidthMm), double(length), margin, margin + w.printableWidthMm});
    }
    return sizes;
}

} // namespace

std::string ppdFileName(const std::u16string& driverName) {
    std::string name = ascii(driverName);
    if (const std::size_t space = name.rfind(' '); space != std::string::npos)
        name = name.substr(space + 1);
    return name + ".ppd";
}

std::string ppdText(const ModelListEntry& model) {
    const std::string nick = ascii(model.driverName);
    const std::string file = ppdFileName(model.driverName);
    const std::vector<Size> sizes = paperSizes(model);
    std::string p;
    auto line = [&](const std::string& l) { p += l + "\n"; };
    line("*PPD-Adobe: \"4.3\"");
    line("*FormatVersion: \"4.3\"");
    line("*FileVersion: \"1.0.0\"");
    line("*LanguageVersion: English");
    line("*LanguageEncoding: ISOLatin1");
    line("*PCFileName: \"" + file + "\"");
    line("*Manufacturer: \"DNL\"");
    line("*Product: \"(" + nick + ")\"");
    line("*ModelName: \"" + nick + "\"");
    line("*ShortNickName: \"" + nick + "\"");
    line("*NickName: \"" + nick + "\"");
    line("*PSVersion: \"(3010.000) 0\"");
    line("*LanguageLevel: \"3\"");
    line("*ColorDevice: False");
    line("*DefaultColorSpace: Gray");
    line("*FileSystem: False");
    line("*Throughput: \"1\"");
    line("*LandscapeOrientation: Plus90");
    line("*TTRasterizer: Type42");
    line("*cupsVersion: 2.4");
    line("*cupsManualCopies: True");
    line("*cupsFilter2: \"application/pdf application/vnd.kabrix-vq 0 kbxvq-filter\"");
    line("*cupsFilter2: \"application/vnd.cups-raster application/vnd.kabrix-vq 0 kbxvq-filter\"");
    line("*cupsLanguages: \"en\"");
    for (const char* key : {"PageSize", "PageRegion"}) {
        line(std::string("*OpenUI *") + key + (std::string(key) == "PageSize" ? "/Media Size" : "") +
             ": PickOne");
        line(std::string("*OrderDependency: 10 AnySetup *") + key);
        line(std::string("*Default") + key + ": " + sizes.front().name);
        for (const Size& s : sizes)
            line(std::string("*") + key + " " + s.name + "/" + s.text + ": \"<</PageSize[" + points(s.width) +
                 " " + points(s.length) + "]/ImagingBBox null>>setpagedevice\"");
        line(std::string("*CloseUI: *") + key);
    }
    line("*DefaultImageableArea: " + sizes.front().name);
    for (const Size& s : sizes)
        line("*ImageableArea " + s.name + "/" + s.text + ": \"" + points(s.left) + " 0 " + points(s.right) +
             " " + points(s.length) + "\"");
    line("*DefaultPaperDimension: " + sizes.front().name);
    for (const Size& s : sizes)
        line("*PaperDimension " + s.name + "/" + s.text + ": \"" + points(s.width) + " " + points(s.length) +
             "\"");
    line("*OpenUI *Resolution/Resolution: PickOne");
    line("*OrderDependency: 20 AnySetup *Resolution");
    line("*DefaultResolution: " + std::to_string(kDpi) + "dpi");
    line("*Resolution " + std::to_string(kDpi) + "dpi/" + std::to_string(kDpi) + " dpi: \"<</HWResolution[" +
         std::to_string(kDpi) + " " + std::to_string(kDpi) + "]>>setpagedevice\"");
    line("*CloseUI: *Resolution");
    line("*OpenUI *KbxColorMode/Colour Mode: PickOne");
    line("*OrderDependency: 30 AnySetup *KbxColorMode");
    line("*DefaultKbxColorMode: Monochrome");
    line("*KbxColorMode Monochrome/Monochrome: \"\"");
    line("*KbxColorMode Photo/Photo: \"\"");
    line("*CloseUI: *KbxColorMode");
    line("*DefaultFont: Courier");
    line("*Font Courier: Standard \"(002.004S)\" Standard ROM");
    return p;
}

std::string gpdText(const ModelListEntry& model, const std::string& version) {
    std::string d;
    auto line = [&](const std::string& l) { d += l + "\n"; };
    auto micrometres = [](double mm) { return std::to_string(long(mm * 1000.0 + 0.5)); };
    line("*% The printer description of " + ascii(model.driverName) + ": resolution and forms.");
    line("*GPDFileVersion: \"" + version + "\"");
    line("*ModelName: \"" + ascii(model.driverName) + "\"");
    line("*Resolution: " + std::to_string(kDpi));
    // *Form: "name" width height left top right bottom, in thousandths of a millimetre.
    for (const Size& s : paperSizes(model))
        line("*Form: \"" + s.text + "\" " + micrometres(s.width) + " " + micrometres(s.length) + " " +
             micrometres(s.left) + " 0 " + micrometres(s.right) + " " + micrometres(s.length));
    return d;
}

} // namespace ppd
