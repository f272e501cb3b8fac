#include "PpdWriter.h"

#include "CommLib/OEMDevmode.h"
#include "platform/printdriver/DeviceOptions.h"
#include "platform/spooler/Spooler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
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

// A text of the preferences as a PPD's option or choice text: printable ASCII without the PPD's separators.
std::string plain(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c >= 0x20 && c < 0x7F && c != '"' && c != ':' && c != '/' ? c : '_';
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

// Adobe's names put the shorter side first and call a wide page rotated.
std::string sizeKeyword(int width, int length) {
    return width <= length ? std::to_string(width) + "x" + std::to_string(length) + "mm"
                           : std::to_string(length) + "x" + std::to_string(width) + "mmRotated";
}

// The label stocks: every paper width of the model in a few lengths.
std::vector<Size> labelSizes(const ModelListEntry& model) {
    std::vector<Size> sizes;
    for (const PaperWidthPair& w : model.definition->device->paperWidths) {
        if (w.paperWidthMm == 0)
            break;
        const double margin = (w.paperWidthMm - w.printableWidthMm) / 2.0;
        for (int length : kLengths)
            sizes.push_back({sizeKeyword(w.paperWidthMm, length),
                             std::to_string(w.paperWidthMm) + " x " + std::to_string(length) + " mm",
                             double(w.paperWidthMm), double(length), margin, margin + w.printableWidthMm});
    }
    return sizes;
}

// The form a preset's form name stands for: "58 mm(54x3276mm)" is a 58 mm roll printed 54 mm wide and at
// most 3276 mm long; the office sizes print on the whole page (the filter reduces them to the roll).
std::optional<Size> presetSize(const std::string& name) {
    struct Office {
        const char* name;
        double width, length;
    };
    static const Office offices[] = {{"A4", 210.0, 297.0}, {"Letter", 215.9, 279.4}};
    for (const Office& o : offices)
        if (name == o.name)
            return Size{std::string(o.name) + ".Fullbleed", o.name, o.width, o.length, 0.0, o.width};
    int width = 0, printable = 0, length = 0;
    int used = 0;
    if (std::sscanf(name.c_str(), "%d mm(%dx%dmm)%n", &width, &printable, &length, &used) != 3 ||
        std::size_t(used) != name.size() || width <= 0 || printable <= 0 || printable > width || length <= 0)
        return std::nullopt;
    const double margin = (width - printable) / 2.0;
    // Presets of one roll differ in their printable width only.
    return Size{sizeKeyword(width, length) + ".Print" + std::to_string(printable),
                name,
                double(width),
                double(length),
                margin,
                margin + printable};
}

// The forms of the model's presets, each once, by the names the model table gives them.
std::vector<Size> presetSizes(const ModelListEntry& model) {
    std::vector<Size> sizes;
    if (!model.definition->paper)
        return sizes;
    for (const PaperEntry& paper : model.definition->paper->papers) {
        if (paper.paperId == -1 || !paper.name || !*paper.name)
            continue;
        const std::string name = ascii(paper.name);
        if (std::any_of(sizes.begin(), sizes.end(), [&](const Size& s) { return s.text == name; }))
            continue;
        if (std::optional<Size> size = presetSize(name))
            sizes.push_back(*size);
    }
    return sizes;
}

// The maker's label stocks, by their product names (the name the driver finds each stock's positioning feed
// by): width across the head and length in millimetres. Liner-free rolls are continuous; they are offered in
// labels of 100 mm.
struct LabelStock {
    const char* name;
    double width, length;
};
constexpr LabelStock kLabelStocks[] = {
    {"KBX-92M,-92MS 35mm(38x11mm)", 38, 11},     {"KBX-4TM,-7TM Address(28x89mm)", 28, 89},
    {"KBX-BTM Address(28x89mm)", 28, 89},        {"KBX-73746 DAT(10x71mm)", 10, 71},
    {"KBX-ETM Diskette(54x70mm)", 54, 70},       {"KBX-8QVM File Folder(14x87mm)", 14, 87},
    {"KBX-VG Folder/Binder(38x190mm)", 38, 190}, {"KBX-VP Folder/Binder(54x190mm)", 54, 190},
    {"KBX-NPM Jewellery(54x32mm)", 54, 32},      {"KBX-7TMJ Large(36x89mm)", 36, 89},
    {"KBX-HTM Multipurpose(28x51mm)", 28, 51},   {"KBX-GT,-GX Name(54x70mm)", 54, 70},
    {"KBX-TBM Retail Label(37x37mm)", 37, 37},   {"KBX-TBGK Return Label(16x51mm)", 16, 51},
    {"KBX-TEY Round Label(54x54mm)", 54, 54},    {"KBX-BC Security(54x25.4mm)", 54, 25.4},
    {"KBX-DTM Shipping(54x101mm)", 54, 101},     {"KBX-LBM VHS Face(46x78mm)", 46, 78},
    {"KBX-LDM VHS Spine(19x147mm)", 19, 147},    {"KBX-C426 Receipt(57x150mm)", 57, 150},
    {"KBX-IUC Zip Disk(51x60mm)", 51, 60},       {"KBX-Liner-free25(58mm)", 58, 100},
    {"KBX-Liner-free86(40mm)", 40, 100},         {"KBX-BM-D8681Q(40x46mm)", 40, 46},
    {"KBX-BM-D8675Q(40x28mm)", 40, 28},
};

// The stocks a model's paper takes (none wider than its widest paper), printed on the head's printable width
// of that paper width, or of its widest paper, centred.
std::vector<Size> stockSizes(const ModelListEntry& model) {
    std::vector<Size> sizes;
    int widest = 0, widestPrintable = 0;
    for (const PaperWidthPair& w : model.definition->device->paperWidths) {
        if (w.paperWidthMm == 0)
            break;
        if (w.paperWidthMm > widest) {
            widest = w.paperWidthMm;
            widestPrintable = w.printableWidthMm;
        }
    }
    for (const LabelStock& stock : kLabelStocks) {
        if (stock.width > widest)
            continue;
        double printable = std::min<double>(stock.width, widestPrintable);
        for (const PaperWidthPair& w : model.definition->device->paperWidths) {
            if (w.paperWidthMm == 0)
                break;
            if (double(w.paperWidthMm) == stock.width)
                printable = w.printableWidthMm;
        }
        const double margin = (stock.width - printable) / 2.0;
        platform::FormInfo form;
        form.name = std::u16string(stock.name, stock.name + std::strlen(stock.name));
        form.width = std::int32_t(std::lround(stock.width * 1000));
        form.height = std::int32_t(std::lround(stock.length * 1000));
        form.left = std::int32_t(std::lround(margin * 1000));
        form.right = std::int32_t(std::lround((margin + printable) * 1000));
        const std::string name = platform::ppdSizeNameOfStock(form);
        sizes.push_back({name, stock.name, stock.width, stock.length, margin, margin + printable});
    }
    return sizes;
}

// The label widths first (the first is the default), then the presets' forms not already among them, then the
// maker's label stocks.
std::vector<Size> paperSizes(const ModelListEntry& model) {
    std::vector<Size> sizes = labelSizes(model);
    for (Size& s : presetSizes(model))
        if (std::none_of(sizes.begin(), sizes.end(), [&](const Size& o) { return o.text == s.text; }))
            sizes.push_back(std::move(s));
    for (Size& s : stockSizes(model))
        sizes.push_back(std::move(s));
    return sizes;
}

// The paper sources (the device mode's source number, the PPD's InputSlot keyword, the name) and the colour
// modes (the rendering plug-in's callback id, the KbxColorMode keyword and name).
struct Choice {
    int id;
    const char* keyword;
    const char* name;
};
constexpr Choice kPaperSources[] = {{7, "Auto", "Automatically Select"}, {257, "Roll", "Roll Paper"}};
constexpr Choice kColorModes[] = {{1, "Monochrome", "Monochrome"}, {2, "Photo", "Photo"}};

// "%d" of a preferences' text filled in ("QRM Barcode%d", "%d%%").
std::string formatted(std::string text, int number) {
    if (const std::size_t at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, std::to_string(number));
    if (const std::size_t at = text.find("%%"); at != std::string::npos)
        text.replace(at, 2, "%");
    return text;
}

// A dialog's field label as a word: "HRI", the spaces, the escaped tab and the colon after it left off.
std::string detailText(const std::string& label) {
    std::string out = label.substr(0, label.find_first_of("\\\t:"));
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

struct OptionChoice {
    int value;
    std::string text;
};

// The choices of a driver's option that the model takes: each value, set in the model's default device mode,
// survives the device mode's repair.
template <class Text>
std::vector<OptionChoice> deviceChoices(const platform::DeviceOption& o, const ModelDefinition& model,
                                        const Text& text) {
    std::vector<OptionChoice> all;
    const auto named = [&](int value) -> std::optional<std::string> {
        for (const platform::DeviceOptionChoice& c : o.choices)
            if (c.value == value && c.textId != 0)
                return text(c.textId);
        return std::nullopt;
    };
    const auto fromList = [&](const auto& list) {
        for (const auto& entry : list) {
            const int value = entry.value == 0xFFFF ? -1 : int(entry.value);
            all.push_back({value, named(value).value_or(ascii(entry.labelEn))});
        }
    };
    switch (o.list) {
    case platform::DeviceOptionList::Named:
        for (const platform::DeviceOptionChoice& c : o.choices)
            all.push_back({c.value, text(c.textId)});
        break;
    case platform::DeviceOptionList::Percent:
        for (int v = o.max; v >= o.min; v -= 5)
            all.push_back({v, formatted(text(91), v)});
        break;
    case platform::DeviceOptionList::Reductions:
        fromList(model.paper->fitList);
        break;
    case platform::DeviceOptionList::CharSets:
        if (model.option->charTables)
            fromList(model.option->charTables->internationalCharSets);
        break;
    case platform::DeviceOptionList::CodePages:
        if (model.option->charTables)
            fromList(model.option->charTables->codePages);
        break;
    }
    std::vector<OptionChoice> taken;
    for (const OptionChoice& c : all) {
        OEMDevmode part;
        SetDefaultOEMDevmode(part, model);
        auto bytes = part.bytes();
        platform::setDeviceOptionValue(o, bytes, c.value);
        std::optional<OEMDevmode> set = OEMDevmode::read(bytes);
        if (!set)
            continue;
        MakeOEMDevmodeValid(*set, model);
        if (platform::deviceOptionValue(o, set->bytes()) == c.value)
            taken.push_back(c);
    }
    return taken;
}

} // namespace

std::string ppdFileName(const std::u16string& driverName) {
    std::string name = ascii(driverName);
    if (const std::size_t space = name.rfind(' '); space != std::string::npos)
        name = name.substr(space + 1);
    return name + ".ppd";
}

std::string ppdText(const ModelListEntry& model, const std::map<unsigned, std::string>& texts) {
    const auto text = [&](unsigned id) {
        const auto found = texts.find(id);
        return found == texts.end() ? std::to_string(id) : found->second;
    };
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
    // The filter makes the copies, each its own document with the cuts its device mode asks for; CUPS's
    // pdftopdf comes first, so that page ranges, number-up, scaling and orientation are CUPS's.
    line("*cupsManualCopies: False");
    line("*cupsFilter2: \"application/vnd.cups-pdf application/vnd.kabrix-vq 0 kbxvq-filter\"");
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
    line("*OpenUI *InputSlot/Paper Source: PickOne");
    line("*OrderDependency: 25 AnySetup *InputSlot");
    line(std::string("*DefaultInputSlot: ") + kPaperSources[0].keyword);
    for (const Choice& c : kPaperSources)
        line(std::string("*InputSlot ") + c.keyword + "/" + c.name + ": \"\"");
    line("*CloseUI: *InputSlot");
    line("*OpenUI *KbxColorMode/Colour Mode: PickOne");
    line("*OrderDependency: 30 AnySetup *KbxColorMode");
    line(std::string("*DefaultKbxColorMode: ") + kColorModes[0].keyword);
    for (const Choice& c : kColorModes)
        line(std::string("*KbxColorMode ") + c.keyword + "/" + c.name + ": \"\"");
    line("*CloseUI: *KbxColorMode");
    // The driver's own settings, with the preferences' texts, their defaults the model's default device mode.
    OEMDevmode defaults;
    SetDefaultOEMDevmode(defaults, *model.definition);
    const auto own = defaults.bytes();
    int order = 40;
    for (const platform::DeviceOption& o : platform::kDeviceOptions) {
        const std::vector<OptionChoice> choices = deviceChoices(o, *model.definition, text);
        const int chosen = platform::deviceOptionValue(o, own);
        const auto isDefault = [&](const OptionChoice& c) { return c.value == chosen; };
        // A setting the model lacks (no cutter, no watermark) leaves one choice or none.
        if (choices.size() < 2 || std::none_of(choices.begin(), choices.end(), isDefault))
            continue;
        std::string name = formatted(o.textId ? text(o.textId) : o.text, o.number);
        if (o.detailId)
            name += " " + detailText(text(o.detailId));
        line(std::string("*OpenUI *") + o.keyword + "/" + plain(name) + ": PickOne");
        line("*OrderDependency: " + std::to_string(order++) + " AnySetup *" + o.keyword);
        line(std::string("*Default") + o.keyword + ": " + platform::deviceChoiceKeyword(o, chosen));
        for (const OptionChoice& c : choices)
            line(std::string("*") + o.keyword + " " + platform::deviceChoiceKeyword(o, c.value) + "/" +
                 plain(c.text) + ": \"\"");
        line(std::string("*CloseUI: *") + o.keyword);
    }
    line("*DefaultFont: Courier");
    line("*Font Courier: Standard \"(002.004S)\" Standard ROM");
    return p;
}

std::string gpdText(std::span<const ModelListEntry> models, const std::string& version,
                    const std::string& deviceFaces) {
    std::string d;
    auto line = [&](const std::string& l) { d += l + "\n"; };
    auto micrometres = [](double mm) { return std::to_string(long(mm * 1000.0 + 0.5)); };
    const std::string first = models.empty() ? std::string() : ascii(models.front().driverName);
    line("*% The printer description of " + first +
         ": resolution, forms, paper sources, colour modes and device faces.");
    line("*GPDFileVersion: \"" + version + "\"");
    line("*ModelName: \"" + first + "\"");
    line("*Resolution: " + std::to_string(kDpi));
    // *Form: "name" width height left top right bottom, in thousandths of a millimetre. Every model's forms
    // are here, since the presets of any model must find their form by name.
    std::vector<std::string> written;
    for (const ModelListEntry& model : models)
        for (const Size& s : paperSizes(model)) {
            if (std::find(written.begin(), written.end(), s.text) != written.end())
                continue;
            written.push_back(s.text);
            line("*Form: \"" + s.text + "\" " + micrometres(s.width) + " " + micrometres(s.length) + " " +
                 micrometres(s.left) + " 0 " + micrometres(s.right) + " " + micrometres(s.length));
        }
    // *PaperSource: "name" number, the first the default; *ColorMode: "name" callback id (of the rendering
    // plug-in's command callback), the first the default.
    for (const Choice& c : kPaperSources)
        line(std::string("*PaperSource: \"") + c.name + "\" " + std::to_string(c.id));
    for (const Choice& c : kColorModes)
        line(std::string("*ColorMode: \"") + c.name + "\" " + std::to_string(c.id));
    // *DeviceFace: id "family" PostScriptName cellWidth cellHeight bold (cells in dots at the resolution).
    std::istringstream faces(deviceFaces);
    for (std::string l; std::getline(faces, l);) {
        if (l.empty() || l[0] == '#')
            continue;
        std::vector<std::string> f;
        std::istringstream fields(l);
        for (std::string v; std::getline(fields, v, '\t');)
            f.push_back(v);
        if (f.size() == 6)
            line("*DeviceFace: " + f[0] + " \"" + f[1] + "\" " + f[2] + " " + f[3] + " " + f[4] + " " + f[5]);
    }
    return d;
}

} // namespace ppd
