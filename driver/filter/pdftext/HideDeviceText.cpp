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

#include <exception>
#include <memory>
#include <set>
#include <vector>

namespace {

// Passes a content stream through unchanged except that each text-showing operator in a device face is
// drawn invisible: "3 Tr" before it, the render mode in force after it. The font and render mode are
// followed through q/Q, as the graphics state keeps them.
class HideDeviceText final : public QPDFObjectHandle::TokenFilter {
public:
    explicit HideDeviceText(std::set<std::string> deviceFonts) : deviceFonts_(std::move(deviceFonts)) {}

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
        } else if (op == "Tr") {
            for (const auto& operand : operands_)
                if (operand.getType() == QPDFTokenizer::tt_integer)
                    state_.mode = operand.getValue();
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

private:
    void flush() {
        for (const auto& operand : operands_)
            writeToken(operand);
        operands_.clear();
    }

    struct State {
        bool device = false;
        std::string mode = "0";
    };
    std::set<std::string> deviceFonts_; // font resource names ("/F1") of device faces
    std::vector<QPDFTokenizer::Token> operands_;
    State state_;
    std::vector<State> saved_;
};

} // namespace

namespace filter {

bool hideDeviceFaceText(const std::string& pdf, const std::function<bool(const std::string&)>& isDeviceFace,
                        std::string& out, std::string& error) {
    out.clear();
    try {
        QPDF doc;
        doc.setSuppressWarnings(true);
        doc.processMemoryFile("job.pdf", pdf.data(), pdf.size());
        // The font resource names of a resource dictionary that stand for device faces.
        const auto deviceFontsOf = [&](QPDFObjectHandle resources) {
            std::set<std::string> names;
            if (!resources.isDictionary() || !resources.getKey("/Font").isDictionary())
                return names;
            QPDFObjectHandle fonts = resources.getKey("/Font");
            for (const std::string& key : fonts.getKeys()) {
                QPDFObjectHandle font = fonts.getKey(key);
                if (font.isDictionary() && font.getKey("/BaseFont").isName() &&
                    isDeviceFace(font.getKey("/BaseFont").getName()))
                    names.insert(key);
            }
            return names;
        };
        bool hidden = false;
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
                form.addTokenFilter(std::make_shared<HideDeviceText>(std::move(formFonts)));
                hidden = true;
            });
            if (pageFonts.empty())
                continue;
            page.addContentTokenFilter(std::make_shared<HideDeviceText>(std::move(pageFonts)));
            hidden = true;
        }
        if (!hidden)
            return false;
        QPDFWriter writer(doc);
        writer.setOutputMemory();
        writer.write();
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
