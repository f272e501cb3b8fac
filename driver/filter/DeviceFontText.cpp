#include "DeviceFontText.h"

#include <poppler-page.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <memory>
#include <set>

namespace filter {
namespace {

// A subset font's name starts with six capitals and a plus sign; a composite font's may end with its
// encoding.
std::string baseFontName(std::string name) {
    if (!name.empty() && name.front() == '/')
        name.erase(0, 1);
    if (name.size() > 7 && name[6] == '+' &&
        std::all_of(name.begin(), name.begin() + 6, [](unsigned char c) { return std::isupper(c); }))
        name.erase(0, 7);
    for (const char* suffix : {"-Identity-H", "-Identity-V"})
        if (name.ends_with(suffix))
            name.resize(name.size() - std::char_traits<char>::length(suffix));
    return name;
}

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

const platform::DeviceFaceInfo* deviceFaceOf(const std::string& pdfFontName,
                                             const std::vector<platform::DeviceFaceInfo>& faces) {
    const std::string name = baseFontName(pdfFontName);
    for (const platform::DeviceFaceInfo& face : faces)
        if (face.postScriptName == name)
            return &face;
    return nullptr;
}

bool hideDeviceFontText(const std::string& pdf, const std::vector<platform::DeviceFaceInfo>& faces,
                        std::string& out, std::string& error) {
    out.clear();
    if (faces.empty())
        return false;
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
                    deviceFaceOf(font.getKey("/BaseFont").getName(), faces))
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

std::vector<platform::TextRun>
deviceFontRuns(const poppler::page& page, const std::vector<platform::DeviceFaceInfo>& faces, double dpi) {
    std::vector<platform::TextRun> runs;
    if (faces.empty())
        return runs;
    const double scale = dpi / 72.0;
    // The description's cells are dots at the head's 203 dpi.
    const double cellScale = dpi / 203.0;
    struct Word {
        const platform::DeviceFaceInfo* face;
        std::u16string text;
        poppler::rectf box; // points, from the page's top left
        double points = 0;  // the font's size
    };
    std::vector<Word> words;
    for (const poppler::text_box& box : page.text_list(poppler::page::text_list_include_font)) {
        if (!box.has_font_info())
            continue;
        const poppler::ustring text = box.text();
        // A word in more than one font is cut where its font changes.
        std::size_t from = 0;
        while (from < text.size()) {
            const platform::DeviceFaceInfo* face = deviceFaceOf(box.get_font_name(int(from)), faces);
            std::size_t to = from + 1;
            while (to < text.size() && deviceFaceOf(box.get_font_name(int(to)), faces) == face)
                ++to;
            if (face) {
                const poppler::rectf first = box.char_bbox(from), last = box.char_bbox(to - 1);
                const double left = std::min(first.left(), last.left());
                const double right = std::max(first.right(), last.right());
                const double top = std::min(first.top(), last.top());
                const double bottom = std::max(first.bottom(), last.bottom());
                words.push_back(
                    {face,
                     std::u16string(text.begin() + std::ptrdiff_t(from), text.begin() + std::ptrdiff_t(to)),
                     poppler::rectf(left, top, right - left, bottom - top), box.get_font_size()});
            }
            from = to;
        }
    }
    const auto toRun = [&](const Word& w) {
        platform::TextRun run;
        run.text = w.text;
        run.family = QString::fromStdU16String(w.face->family);
        run.pixelSize = std::max<LONG>(1, LONG(std::lround(w.points * scale)));
        run.face = w.face->id;
        run.cellWidth = std::max<LONG>(1, LONG(std::lround(w.face->cellWidth * cellScale)));
        const QRect box(int(std::lround(w.box.left() * scale)), int(std::lround(w.box.top() * scale)),
                        std::max(1, int(std::lround(w.box.width() * scale))),
                        std::max(1, int(std::lround(w.box.height() * scale))));
        run.box = box;
        run.origin = QPoint(box.left(), box.bottom() - int(std::lround(run.pixelSize * 0.2)));
        return run;
    };
    // Words of one face on one line, in reading order, become one run; the gap between them becomes as many
    // spaces as character advances fit in it (at least one).
    Word current{};
    double advance = 0;
    const auto close = [&] {
        if (current.face)
            runs.push_back(toRun(current));
        current = Word{};
    };
    for (const Word& w : words) {
        const double height = w.box.height();
        const bool sameLine = current.face == w.face &&
                              std::abs(current.box.bottom() - w.box.bottom()) < height / 4 &&
                              w.box.left() >= current.box.right() - advance / 2;
        if (current.face && sameLine) {
            const double gap = w.box.left() - current.box.right();
            const int spaces = advance > 0 ? std::max(1, int(std::lround(gap / advance))) : 1;
            current.text.append(std::size_t(spaces), u' ');
            current.text += w.text;
            const double right = w.box.right();
            const double top = std::min(current.box.top(), w.box.top());
            const double bottom = std::max(current.box.bottom(), w.box.bottom());
            current.box = poppler::rectf(current.box.left(), top, right - current.box.left(), bottom - top);
        } else {
            close();
            current = w;
            advance = w.text.empty() ? 0 : w.box.width() / double(w.text.size());
        }
    }
    close();
    return runs;
}

} // namespace filter
