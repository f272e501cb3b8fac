/*
 * Finds the text of a PDF that is set in the printer's own faces, has it made invisible in the
 * document, and turns it into text runs placed in page pixels. Two checks tell whether a document
 * names such a face or draws text in one; the rewriting is left to a module loaded at run time,
 * and the runs are read page by page through poppler. Everything matches fonts with deviceFaceOf,
 * and an empty face list ends each entry point early. The runs are built in two passes: poppler's
 * text boxes are cut into words of one face, then neighbouring words on a line are joined.
 */
#include "DeviceFontText.h"

#include "pdftext/PdfTextModule.h"

#include "platform/module/Module.h"
#include "platform/paths/InstalledFolders.h"

#include <poppler-document.h>
#include <poppler-font.h>
#include <poppler-page.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace filter {

bool namesDeviceFace(const poppler::document& doc, const std::vector<platform::DeviceFaceInfo>& faces) {
    if (faces.empty())
        return false;
    for (const poppler::font_info& font : doc.fonts())
        if (deviceFaceOf(font.name(), faces))
            return true;
    return false;
}

namespace {

// Whether any of a word's characters is set in a device face.
bool inDeviceFace(const poppler::text_box& box, const std::vector<platform::DeviceFaceInfo>& faces) {
    // Fonts are looked up per character, because one box can change font in the middle; a single
    // match is enough.
    for (std::size_t i = 0; i < box.text().size(); ++i)
        if (deviceFaceOf(box.get_font_name(int(i)), faces))
            return true;
    return false;
}

} // namespace

bool drawsDeviceFaceText(const poppler::document& doc, const std::vector<platform::DeviceFaceInfo>& faces) {
    if (faces.empty())
        return false;
    for (int i = 0; i < doc.pages(); ++i) {
        const std::unique_ptr<poppler::page> page(doc.create_page(i));
        if (!page)
            continue;
        // Without text_list_include_font the boxes carry no font information, and has_font_info
        // would turn every one of them away.
        for (const poppler::text_box& box : page->text_list(poppler::page::text_list_include_font))
            if (box.has_font_info() && inDeviceFace(box, faces))
                return true;
    }
    return false;
}

bool hideDeviceFontText(const std::string& pdf, const std::vector<platform::DeviceFaceInfo>& faces,
                        std::string& out, std::string& error, std::vector<std::string>* notes) {
    out.clear();
    if (faces.empty())
        return false;
    // Loaded once, on first use, and kept to the end of the process.
    static const std::filesystem::path file =
        platform::suiteLibraryFolder() / platform::moduleFileName(kPdfTextModule);
    // Declared before the module because its load writes here. The load runs once per process, so
    // a failure's code is kept for the message of every later call.
    static DWORD loadError = ERROR_SUCCESS;
    static const platform::Module module = platform::Module::load(file, &loadError, true);
    const auto hide = module.function<decltype(&kbxHideDeviceFontTextNoted)>(kHideDeviceFontTextNotedEntry);
    // Null both when the module did not load and when it lacks the entry; the message tells them
    // apart by testing the module itself.
    if (!hide) {
        error = "the module " + file.string() + " cannot be loaded (error " +
                std::to_string(module ? DWORD(ERROR_PROC_NOT_FOUND) : loadError) + ")";
        return false;
    }
    // The module always gets a real list to fill, even if the caller passed no notes. On the
    // earlier returns the caller's notes stay as they were.
    std::vector<std::string> told;
    const bool done = hide(pdf, faces, out, error, told);
    if (notes)
        *notes = std::move(told);
    return done;
}

std::vector<platform::TextRun> deviceFontRuns(const poppler::page& page,
                                              const std::vector<platform::DeviceFaceInfo>& faces, double dpi,
                                              int* turned) {
    std::vector<platform::TextRun> runs;
    // Reset before the early return, so that the caller never reads a count left from another
    // page.
    if (turned)
        *turned = 0;
    if (faces.empty())
        return runs;
    // PDF points are 1/72 inch: at 203 dpi the scale is about 2.82, and a 10 point font becomes 28
    // pixels.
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
        if (box.rotation() != 0) {
            // Where the page turns it (a form placed turned, as CUPS's pdftopdf places a landscape page on
            // portrait paper), the text cannot go to the printer as characters.
            if (turned && inDeviceFace(box, faces))
                ++*turned;
            continue;
        }
        const poppler::ustring text = box.text();
        // A word in more than one font is cut where its font changes.
        std::size_t from = 0;
        // Each pass takes the longest stretch with one face, or with none; stretches without a
        // face are skipped. Since to starts at from + 1, the loop always moves on and no word is
        // empty.
        while (from < text.size()) {
            const platform::DeviceFaceInfo* face = deviceFaceOf(box.get_font_name(int(from)), faces);
            std::size_t to = from + 1;
            while (to < text.size() && deviceFaceOf(box.get_font_name(int(to)), faces) == face)
                ++to;
            if (face) {
                // The stretch's box comes from its first and last characters alone; min and max
                // keep it valid whichever of the two lies further left.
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
        // Sizes are rounded and held to at least 1, so that tiny text does not end up with a zero
        // size or an empty box.
        run.pixelSize = std::max<LONG>(1, LONG(std::lround(w.points * scale)));
        run.face = w.face->id;
        run.cellWidth = std::max<LONG>(1, LONG(std::lround(w.face->cellWidth * cellScale)));
        const QRect box(int(std::lround(w.box.left() * scale)), int(std::lround(w.box.top() * scale)),
                        std::max(1, int(std::lround(w.box.width() * scale))),
                        std::max(1, int(std::lround(w.box.height() * scale))));
        run.box = box;
        // The baseline is put a fifth of the font size above the box's last row: a pixelSize of 28
        // gives 5.6, rounded to 6 pixels up.
        run.origin = QPoint(box.left(), box.bottom() - int(std::lround(run.pixelSize * 0.2)));
        return run;
    };
    // Words of one face on one line, in reading order, become one run; the gap between them becomes as many
    // spaces as character advances fit in it (at least one).
    Word current{};
    // Average character width of the run's first word, in points; joining further words does not
    // change it.
    double advance = 0;
    const auto close = [&] {
        // A current word without a face means no run is open, so the first call, before any word
        // was taken, adds nothing.
        if (current.face)
            runs.push_back(toRun(current));
        current = Word{};
    };
    for (const Word& w : words) {
        const double height = w.box.height();
        // Bottom edges may differ by less than a quarter of the word's height, and the word may
        // overlap the run's end by up to half an advance. One that starts further left, as on a
        // new line, opens a new run.
        const bool sameLine = current.face == w.face &&
                              std::abs(current.box.bottom() - w.box.bottom()) < height / 4 &&
                              w.box.left() >= current.box.right() - advance / 2;
        if (current.face && sameLine) {
            const double gap = w.box.left() - current.box.right();
            // With an advance of 6, a gap of 13 gives 2 spaces, while a gap of 2 rounds to 0 and
            // is raised to 1.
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
    // The loop closes a run only when another begins, so the last one is still open here.
    close();
    return runs;
}

} // namespace filter
