// KbxVqPdfText: the filter's rewriting of a PDF whose text is set in device faces (see DeviceFontText.h),
// through qpdf. The filter loads this module only for a document that names a device face, so that the
// other jobs do not load qpdf. Compiled as C++17 (HideDeviceText.h says why); the module's entry point is
// in PdfTextModule.cpp.

#include "HideDeviceText.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <cstdlib>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Passes a content stream through unchanged except that each text-showing operator in a device face is
// drawn invisible: "3 Tr" before it, the render mode in force after it. The font, the render mode and whether
// the text is turned (the printer prints its characters upright only) are followed through q/Q, as the
// graphics state keeps them; turned text in a device face stays as it is drawn, and is counted.
class HideDeviceText final : public QPDFObjectHandle::TokenFilter {
public:
    // turned: the stream is drawn in a turned or slanted space (a form whose matrix turns it).
    explicit HideDeviceText(std::set<std::string> deviceFonts, bool turned = false)
        : deviceFonts_(std::move(deviceFonts)) {
        state_.turnedSpace = turned;
    }

    void handleToken(const QPDFTokenizer::Token& token) override {
        if (token.getType() != QPDFTokenizer::tt_word) {
            operands_.push_back(token);
            return;
        }
        const std::string& op = token.getValue();
        if (op == "q") {
            saved_.push_back(state_);
        } else if (op == "Q") {
            if (!saved_.empty()) {
                state_ = saved_.back();
                saved_.pop_back();
            }
        } else if (op == "Tf") {
            for (const auto& operand : operands_)
                if (operand.getType() == QPDFTokenizer::tt_name)
                    state_.device = deviceFonts_.count(operand.getValue()) != 0;
        } else if (op == "cm" || op == "Tm") {
            // a b c d e f: the text is turned or slanted when b or c is not 0.
            std::vector<double> m;
            for (const auto& operand : operands_)
                if (operand.getType() == QPDFTokenizer::tt_integer ||
                    operand.getType() == QPDFTokenizer::tt_real)
                    m.push_back(std::atof(operand.getValue().c_str()));
            const bool turned = m.size() == 6 && (std::abs(m[1]) > 1e-6 || std::abs(m[2]) > 1e-6);
            if (op == "cm")
                state_.turnedSpace = state_.turnedSpace || turned;
            else
                state_.turnedText = turned;
        } else if (op == "BT") {
            state_.turnedText = false;
        } else if (op == "Tr") {
            for (const auto& operand : operands_)
                if (operand.getType() == QPDFTokenizer::tt_integer)
                    state_.mode = operand.getValue();
        } else if ((op == "Tj" || op == "TJ" || op == "'" || op == "\"") && state_.device &&
                   state_.mode != "3" && (state_.turnedSpace || state_.turnedText)) {
            ++turnedRuns_;
        } else if ((op == "Tj" || op == "TJ" || op == "'" || op == "\"") && state_.device &&
                   state_.mode != "3") {
            write(" 3 Tr ");
            flush();
            writeToken(token);
            write(" " + state_.mode + " Tr");
            return;
        }
        flush();
        writeToken(token);
    }

    void handleEOF() override { flush(); }

    // Text operators in a device face left as they are because the text is turned.
    int turnedRuns() const { return turnedRuns_; }

private:
    void flush() {
        for (const auto& operand : operands_)
            writeToken(operand);
        operands_.clear();
    }

    struct State {
        bool device = false;
        std::string mode = "0";
        bool turnedSpace = false; // the CTM turns or slants
        bool turnedText = false;  // the text matrix does
    };
    std::set<std::string> deviceFonts_; // font resource names ("/F1") of device faces
    std::vector<QPDFTokenizer::Token> operands_;
    State state_;
    std::vector<State> saved_;
    int turnedRuns_ = 0;
};

// Every name a font dictionary gives its font: its BaseFont, and for a composite font its descendant's, and
// the descriptors' FontName and FontFamily.
// Whether a form's /Matrix [a b c d e f] turns or slants its content (b or c not 0).
bool turnsItsSpace(QPDFObjectHandle form) {
    QPDFObjectHandle m = form.getDict().getKey("/Matrix");
    if (!m.isArray() || m.getArrayNItems() != 6)
        return false;
    for (int i : {1, 2}) {
        double v = 0;
        if (!m.getArrayItem(i).getValueAsNumber(v))
            return false;
        if (std::abs(v) > 1e-6)
            return true;
    }
    return false;
}

std::vector<std::string> namesOf(QPDFObjectHandle font) {
    std::vector<std::string> names;
    const auto add = [&](QPDFObjectHandle dict) {
        if (!dict.isDictionary())
            return;
        if (dict.getKey("/BaseFont").isName())
            names.push_back(dict.getKey("/BaseFont").getName());
        QPDFObjectHandle descriptor = dict.getKey("/FontDescriptor");
        if (descriptor.isDictionary()) {
            if (descriptor.getKey("/FontName").isName())
                names.push_back(descriptor.getKey("/FontName").getName());
            if (descriptor.getKey("/FontFamily").isString())
                names.push_back(descriptor.getKey("/FontFamily").getUTF8Value());
        }
    };
    add(font);
    QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
    if (descendants.isArray() && descendants.getArrayNItems() > 0)
        add(descendants.getArrayItem(0));
    return names;
}

// Why the text of a device-face font cannot be taken out of the page, or empty when it can: its characters
// must be known (a composite font needs its character map) and run across the page.
std::string whyNotTaken(QPDFObjectHandle font) {
    if (font.getKey("/Subtype").isName() && font.getKey("/Subtype").getName() == "/Type0") {
        if (!font.getKey("/ToUnicode").isStream())
            return "the document gives no characters for its glyphs (no ToUnicode map)";
        const std::string encoding =
            font.getKey("/Encoding").isName() ? font.getKey("/Encoding").getName() : std::string();
        if (encoding.size() >= 2 && encoding.compare(encoding.size() - 2, 2, "-V") == 0)
            return "it is written vertically";
    }
    return {};
}

} // namespace

namespace filter {

bool hideDeviceFaceText(const std::string& pdf, const DeviceFaceLookup& deviceFace, std::string& out,
                        std::string& error, std::vector<std::string>& notes) {
    out.clear();
    notes.clear();
    try {
        QPDF doc;
        doc.setSuppressWarnings(true);
        doc.processMemoryFile("job.pdf", pdf.data(), pdf.size());
        std::set<QPDFObjGen> told; // a font shared by pages is told of once
        // The font resource names of a resource dictionary that stand for device faces. Each such font is
        // named by its face's PostScript name in the copy, so that its text is found under that name whatever
        // the program called the font.
        const auto deviceFontsOf = [&](QPDFObjectHandle resources) {
            std::set<std::string> names;
            if (!resources.isDictionary() || !resources.getKey("/Font").isDictionary())
                return names;
            QPDFObjectHandle fonts = resources.getKey("/Font");
            for (const std::string& key : fonts.getKeys()) {
                QPDFObjectHandle font = fonts.getKey(key);
                if (!font.isDictionary())
                    continue;
                DeviceFaceMatch face;
                for (const std::string& name : namesOf(font))
                    if (!(face = deviceFace(name)).postScriptName.empty())
                        break;
                if (face.postScriptName.empty())
                    continue;
                const std::string& shown = face.shown;
                if (const std::string why = whyNotTaken(font); !why.empty()) {
                    if (told.insert(font.getObjGen()).second)
                        notes.push_back("Text in the printer font " + shown + " prints as an image: " + why);
                    continue;
                }
                const QPDFObjectHandle psName = QPDFObjectHandle::newName("/" + face.postScriptName);
                font.replaceKey("/BaseFont", psName);
                QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
                if (descendants.isArray() && descendants.getArrayNItems() > 0 &&
                    descendants.getArrayItem(0).isDictionary())
                    descendants.getArrayItem(0).replaceKey("/BaseFont", psName);
                names.insert(key);
            }
            return names;
        };
        bool hidden = false;
        std::vector<std::shared_ptr<HideDeviceText>> filters;
        std::set<QPDFObjGen> forms; // a form drawn by several pages is filtered once
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(doc).getAllPages()) {
            std::set<std::string> pageFonts = deviceFontsOf(page.getAttribute("/Resources", false));
            // Forms without resources of their own use the page's.
            page.forEachFormXObject(true, [&](QPDFObjectHandle& form, QPDFObjectHandle&, const std::string&) {
                if (!forms.insert(form.getObjGen()).second)
                    return;
                QPDFObjectHandle own = form.getDict().getKey("/Resources");
                std::set<std::string> formFonts = own.isDictionary() ? deviceFontsOf(own) : pageFonts;
                if (formFonts.empty())
                    return;
                filters.push_back(
                    std::make_shared<HideDeviceText>(std::move(formFonts), turnsItsSpace(form)));
                form.addTokenFilter(filters.back());
                hidden = true;
            });
            if (pageFonts.empty())
                continue;
            filters.push_back(std::make_shared<HideDeviceText>(std::move(pageFonts)));
            page.addContentTokenFilter(filters.back());
            hidden = true;
        }
        if (!hidden)
            return false;
        QPDFWriter writer(doc);
        writer.setOutputMemory();
        writer.write();
        int turned = 0;
        for (const auto& f : filters)
            turned += f->turnedRuns();
        if (turned > 0)
            notes.push_back(kTurnedDeviceTextNote);
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        out.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        out.clear();
        return false;
    }
}

} // namespace filter
