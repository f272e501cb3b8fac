// CEditInputWnd, window, caret and input: the text copy and its indexes, the mapping between window pixels
// and positions under zoom and shrink-to-fit, caret keys, typed and composed characters, the mouse, painting
// and the layout pass with its shrink warning.

#include "app/frame/CEditInputWnd.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "app/frame/FrameDocument.h"
#include "app/frame/MessageBoxes.h"
#include "app/render/CWinTextLabelObject.h"
#include "app/render/StyledTextParagraphs.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr char16_t kReturn = 13, kBackspace = 8, kTab = 9, kSpace = 32;
constexpr int kShrinkWarningString = 15900;
// Every attribute group of a run, the character set included.
constexpr std::uint32_t kEveryGroup = 0xFFF;

// While the renderer works on a line, its closing return is out of sight: the renderer knows lines without
// one. The character stays in the buffer; the count and the last run shrink by one and are put back.
class ReturnHidden {
public:
    // Hiding needs a last run of at least one character to shrink; otherwise nothing changes and
    // hid() stays false. The paragraph is held by reference and must outlive the guard, and it
    // must still have a last run when the destructor gives the character back.
    explicit ReturnHidden(TextParagraph& p) : p_(p) {
        if (p.count > 0 && p.text[p.count - 1] == kReturn && !p.runs.empty() && p.runs.back()->length > 0) {
            --p.count;
            --p.runs.back()->length;
            hid_ = true;
        }
    }
    ~ReturnHidden() {
        if (hid_) {
            ++p_.count;
            ++p_.runs.back()->length;
        }
    }
    ReturnHidden(const ReturnHidden&) = delete;
    ReturnHidden& operator=(const ReturnHidden&) = delete;
    bool hid() const { return hid_; }

private:
    TextParagraph& p_;
    bool hid_ = false;
};

// The layout of the application: the edited object's renderer, measuring on a small screen canvas.
class RendererLayout : public InPlaceTextLayout {
public:
    // The one-pixel canvas is for measuring and font lookup only; draw() paints on the canvas its
    // caller passes.
    explicit RendererLayout(CTextRenderer* renderer) : renderer_(renderer), dc_(1, 1, CDC::Depth::Color) {}
    void measure(TextParagraph& paragraph, const RECT& box) override {
        if (!renderer_)
            return;
        const ReturnHidden hidden(paragraph);
        renderer_->MeasureText(paragraph, &dc_, box, 0);
        // While the return is hidden, count is the return's own index: for "ab" plus return it is
        // 2, so box 2 becomes a zero-width box at the right edge of b. Caret placement reads this
        // box when the caret stands before the return.
        if (hidden.hid()) {
            // The return takes no room: an empty box where the line ends.
            const std::uint32_t at = paragraph.count;
            // A line holding nothing but its return has no neighbour to copy from, so the box
            // stands at the left edge with the height of the line.
            TextCharBox end{0, 0, 0, paragraph.lineHeight()};
            if (at > 0)
                end = TextCharBox{paragraph.boxes[at - 1].right, paragraph.boxes[at - 1].top,
                                  paragraph.boxes[at - 1].right, paragraph.boxes[at - 1].bottom};
            paragraph.boxes[at] = end;
        }
    }
    void fit(TextParagraphList& paragraphs, int width, int height) override {
        if (!renderer_)
            return;
        // The guards are held by pointer because ReturnHidden can be neither copied nor moved.
        // They stay alive until the end of the method, so count still leaves out the return in the
        // loop below and indexes its box.
        std::vector<std::unique_ptr<ReturnHidden>> hidden;
        for (auto& p : paragraphs)
            hidden.push_back(std::make_unique<ReturnHidden>(*p));
        renderer_->FitTextToBox(&dc_, paragraphs, width, height, 0);
        for (std::size_t k = 0; k < paragraphs.size(); ++k)
            if (hidden[k]->hid() && paragraphs[k]->count > 0) {
                const TextCharBox& last = paragraphs[k]->boxes[paragraphs[k]->count - 1];
                paragraphs[k]->boxes[paragraphs[k]->count] =
                    TextCharBox{last.right, last.top, last.right, last.bottom};
            }
    }
    void completeFont(TextRun& run) override { BuildFontInfo(&dc_, &run); }
    int lineHeight(const TextRun& run) override {
        LOGFONTW font = run.logFont;
        // Points become pixels at 96 dpi, and the minus sign asks GDI for the character height
        // rather than the cell height: 12 points give 12 * 96 / 72 = 16, so lfHeight is -16.
        font.lfHeight = -LONG(std::lround(run.fontSize * 96.0 / 72.0));
        const HFONT handle = CreateFontIndirectW(font);
        return handle ? int(std::ceil(handle->metrics().height())) : 12;
    }
    void draw(TextParagraph& paragraph, CDC& dc, const RECT& box, int selectionStart,
              int selectionLength) override {
        if (!renderer_)
            return;
        // The selection is cut to the visible characters. With "ab" and its return all selected,
        // the length 3 becomes min(3, 2 - 0) = 2.
        const ReturnHidden hidden(paragraph);
        renderer_->DrawText(paragraph, &dc, box, selectionStart,
                            std::min(selectionLength, int(paragraph.count) - selectionStart), 0);
    }

private:
    CTextRenderer* renderer_;
    CDC dc_;
};

// A run with a marker font is a field link's placeholder; the typing run has markerFont cleared so
// that typed text never becomes one.
bool isFieldRun(const TextRun* run) {
    return run && run->markerFont != 0;
}

} // namespace

// Gives every paragraph but the last a closing return, unless it has one already. The caret and
// join code below tells a finished line from the last one by this character.
void inplace::addReturns(TextParagraphList& paragraphs) {
    for (std::size_t k = 0; k + 1 < paragraphs.size(); ++k) {
        TextParagraph& p = *paragraphs[k];
        if (p.count == 0 || p.text[p.count - 1] != kReturn)
            p.InsertChar(kReturn, p.count);
    }
}

// Works on copies, so the editor's own paragraphs keep their returns. A paragraph that can't be
// cloned is left out of the result.
TextParagraphList inplace::withoutReturns(const TextParagraphList& paragraphs) {
    TextParagraphList out;
    for (const auto& p : paragraphs) {
        std::unique_ptr<TextParagraph> copy = CloneParagraph(*p);
        if (!copy)
            continue;
        if (copy->count > 0 && copy->text[copy->count - 1] == kReturn) {
            // The run is copied before the deletion, because removing a lone return can leave the
            // paragraph without runs. The copy is then put back with length 0, so that an empty
            // line keeps its font and alignment.
            std::unique_ptr<TextRun> last = copy->runs.empty() ? nullptr : copy->runs.back()->clone();
            copy->DeleteText(copy->count - 1, 1);
            if (copy->runs.empty() && last)
                copy->SetRunAttribute(*last, 0, 0);
        }
        out.push_back(std::move(copy));
    }
    return out;
}

std::unique_ptr<InPlaceTextLayout> makeRendererLayout(CTextRenderer* renderer) {
    return std::make_unique<RendererLayout>(renderer);
}

CEditInputWnd::CEditInputWnd(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::number(inplace::kWindowId));
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setMouseTracking(true); // the cursor follows the pointer over a selected field-link mark
    setAutoFillBackground(false);
    setAcceptDrops(true);
    hide();
    registerCommands();
}

CEditInputWnd::~CEditInputWnd() = default;

// Dropping the cached layout makes the next layout() call use the new maker.
void CEditInputWnd::setLayoutForTests(std::function<std::unique_ptr<InPlaceTextLayout>()> make) {
    makeLayout_ = std::move(make);
    layout_.reset();
}

// The layout is made on first use and kept. It holds the edited object as a plain pointer, which
// is why BeginEdit and EndEdit reset it whenever the object changes.
InPlaceTextLayout& CEditInputWnd::layout() {
    if (!layout_)
        layout_ = makeLayout_ ? makeLayout_() : makeRendererLayout(m_pObject);
    return *layout_;
}

// ---- indexes

std::uint32_t CEditInputWnd::paragraphStart(std::size_t k) const {
    // Indexes run over the whole text, and each paragraph takes count + 1 of them: its characters,
    // the return included, and one separator. With "ab" plus return followed by "cd", the counts
    // are 3 and 2, the first starts at 0 and the second at 4.
    std::uint32_t s = 0;
    for (std::size_t j = 0; j < k && j < m_paragraphs.size(); ++j)
        s += m_paragraphs[j]->count + 1;
    return s;
}

// The index just behind a paragraph's characters still belongs to that paragraph, and an index
// past the text is clamped to the end of the last one. In the "ab", "cd" text, 3 gives paragraph 0
// with local 3, 4 gives paragraph 1 with local 0, and 99 gives paragraph 1 with local 2.
CEditInputWnd::Located CEditInputWnd::locate(std::uint32_t index) const {
    std::uint32_t s = 0;
    for (std::size_t k = 0; k < m_paragraphs.size(); ++k) {
        const std::uint32_t n = m_paragraphs[k]->count;
        if (index <= s + n)
            return {k, index - s, s};
        if (k + 1 == m_paragraphs.size())
            return {k, n, s};
        s += n + 1;
    }
    return {};
}

bool CEditInputWnd::endsWithReturn(std::size_t k) const {
    if (k >= m_paragraphs.size())
        return false;
    const TextParagraph& p = *m_paragraphs[k];
    return p.count > 0 && p.text[p.count - 1] == kReturn;
}

std::uint32_t CEditInputWnd::TotalLength() const {
    if (m_paragraphs.empty())
        return 0;
    // One separator stands between two paragraphs and none after the last, so counts of 3 and 2
    // give 1 + 3 + 2 = 6, the last caret position.
    std::uint32_t total = std::uint32_t(m_paragraphs.size()) - 1;
    for (const auto& p : m_paragraphs)
        total += p->count;
    return total;
}

std::uint32_t CEditInputWnd::skipAfterReturn(std::uint32_t index, bool forward) const {
    if (m_paragraphs.empty())
        return index;
    const Located at = locate(index);
    // The place behind a closing return is no caret position, since the caret would look the same
    // at the start of the next line. In the "ab", "cd" text index 3 becomes 4 when moving forward
    // and 2 when moving back.
    if (at.local == m_paragraphs[at.paragraph]->count && endsWithReturn(at.paragraph))
        return forward ? index + 1 : index - 1;
    return index;
}

std::uint32_t CEditInputWnd::selectionStart() const {
    // The selection runs from m_nSelPoint to m_nSelPoint + m_nSelExtent, and the extent may be
    // negative. Point 6 with extent -2 starts at 4 and has length 2.
    return m_nSelExtent < 0 ? m_nSelPoint - std::uint32_t(-m_nSelExtent) : m_nSelPoint;
}

std::uint32_t CEditInputWnd::selectionLength() const {
    return std::uint32_t(std::abs(m_nSelExtent));
}

std::u16string CEditInputWnd::plainText() const {
    std::u16string text;
    for (const auto& p : m_paragraphs)
        text.append(p->chars());
    return text;
}

// ---- units

float CEditInputWnd::shrinkFactor() const {
    // In fit mode the smallest run scale counts for the whole text: runs at 0.8 and 0.6 give 0.6.
    // No runs, or a scale of 0 or less, give 1, so callers can divide by the result.
    if (!m_bShrinkToFit)
        return m_fBaseScale;
    float f = 0;
    bool first = true;
    for (const auto& p : m_paragraphs)
        for (const auto& run : p->runs) {
            f = first ? run->runScale : std::min(f, run->runScale);
            first = false;
        }
    return first || f <= 0 ? 1.0f : f;
}

RECT CEditInputWnd::textBox() const {
    // The box is in unscaled text units, so both zoom and shrink factor are divided out. A window
    // 300 pixels wide at zoom 1.5 gives 200, and with factor 0.5 it gives 400; painting multiplies
    // by 1.5 * 0.5 and is back at 300.
    RECT box{0, 0, LONG(float(width()) / m_fZoom), LONG(float(height()) / m_fZoom)};
    if (m_bShrinkToFit) {
        const float f = shrinkFactor();
        box = RECT{LONG(float(box.left) / f), LONG(float(box.top) / f), LONG(float(box.right) / f),
                   LONG(float(box.bottom) / f)};
    }
    return box;
}

void CEditInputWnd::measure(TextParagraph& paragraph) {
    layout().measure(paragraph, textBox());
}

void CEditInputWnd::measureUnlessFit(TextParagraph& paragraph) {
    // In fit mode one changed paragraph can alter the scale of all the others, so the whole text
    // is fitted again instead of this one alone.
    if (m_bShrinkToFit)
        UpdateLayout();
    else
        measure(paragraph);
}

void CEditInputWnd::RemeasureAll() {
    if (m_bShrinkToFit) {
        UpdateLayout();
        return;
    }
    for (auto& p : m_paragraphs)
        measure(*p);
}

QPoint CEditInputWnd::CharIndexToPoint(std::uint32_t index, bool trailing) {
    if (m_paragraphs.empty())
        return {};
    // A trailing caret stands at the right edge of the character before it, so the search goes one
    // index back. A line with only its return is left as it is: stepping back would land on the
    // line above.
    if (trailing && index > 0) {
        const Located at = locate(index);
        const TextParagraph& p = *m_paragraphs[at.paragraph];
        if (!(p.count == 1 && p.text[0] == kReturn && at.local == 0))
            --index;
    }
    const float f = shrinkFactor();
    const RECT box = textBox();
    int top = box.top;
    std::uint32_t s = 0;
    int x = 0, y = 0;
    bool found = false;
    for (std::size_t k = 0; k < m_paragraphs.size() && !found; ++k) {
        const TextParagraph& p = *m_paragraphs[k];
        std::uint32_t local = 0;
        if (index >= s && index < s + p.count) {
            local = index - s;
            found = true;
        } else if (index == s + p.count && endsWithReturn(k)) {
            // The index behind the return has no box of its own and uses the return's.
            local = p.count - 1;
            found = true;
        }
        if (found) {
            x = trailing ? p.boxes[local].right : p.boxes[local].left;
            y = top + p.boxes[local].top;
            break;
        }
        s += p.count + 1;
        // The last paragraph's height is not added, so that top is still its upper edge when the
        // search ends without a hit.
        if (k + 1 < m_paragraphs.size())
            top += p.height;
    }
    if (!found) {
        // Reached at the end of the text. With characters the caret stands at the right edge of
        // the last one; an empty last line has no boxes, so its alignment decides: the middle of
        // the box, just inside the right edge, or 0.
        const TextParagraph& last = *m_paragraphs.back();
        if (last.count > 0) {
            x = last.boxes[last.count - 1].right;
            y = top + last.boxes[last.count - 1].top;
        } else {
            y = top;
            const std::uint32_t align =
                last.runs.empty() ? 0 : last.runs.front()->format & textformat::kHorizontalMask;
            x = align == textformat::kCentre  ? (box.left + box.right) / 2
                : align == textformat::kRight ? box.right - 1
                                              : 0;
        }
    }
    // m_nTextOffsetY is already in shrunk units, so it is divided by the factor that scale
    // multiplies in again. An offset of 30 at factor 0.5 becomes 60 here and ends as 30 times the
    // zoom.
    const float offset = float(m_nTextOffsetY) / (m_bShrinkToFit ? f : 1.0f);
    const float scale = m_fZoom * (m_bShrinkToFit ? f : 1.0f);
    return QPoint(int(std::lround(float(x) * scale)), int(std::lround((float(y) + offset) * scale)));
}

std::uint32_t CEditInputWnd::PointToCharIndex(QPoint point) {
    // Finds the character under the point, unlike PointToCaretIndex, which finds the nearest gap.
    // The scaling is that of CharIndexToPoint in reverse. A point above or below all lines gives
    // 0, the same as the first character.
    const float f = shrinkFactor();
    const float scale = m_fZoom * (m_bShrinkToFit ? f : 1.0f);
    const float offset = float(m_nTextOffsetY) / (m_bShrinkToFit ? f : 1.0f);
    const int x = int(float(point.x()) / scale), y = int(float(point.y()) / scale - offset);
    int top = 0;
    std::uint32_t s = 0;
    for (const auto& p : m_paragraphs) {
        if (y >= top && y < top + p->height)
            return s + p->HitTestChar(POINT{x, y - top}, nullptr, true);
        top += p->height;
        s += p->count + 1;
    }
    return 0;
}

std::uint32_t CEditInputWnd::PointToCaretIndex(QPoint point, bool* trailing) {
    if (trailing)
        *trailing = false;
    if (m_paragraphs.empty())
        return 0;
    const float f = shrinkFactor();
    const float scale = m_fZoom * (m_bShrinkToFit ? f : 1.0f);
    const float offset = float(m_nTextOffsetY) / (m_bShrinkToFit ? f : 1.0f);
    const int x = int(float(point.x()) / scale);
    int y = int(float(point.y()) / scale - offset);
    int blockHeight = 0;
    for (const auto& p : m_paragraphs)
        blockHeight += p->height;
    // The first pass uses the real height. When no line holds it, y is moved into the first or
    // last line and the second pass finds the column there, so a click beside the text block still
    // places the caret.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int top = 0;
        std::uint32_t s = 0;
        for (std::size_t k = 0; k < m_paragraphs.size(); ++k) {
            const TextParagraph& p = *m_paragraphs[k];
            if (y >= top && y < top + p.height) {
                int atEnd = 0;
                std::uint32_t index = s + p.HitTestChar(POINT{x, y - top}, &atEnd, false);
                if (trailing)
                    *trailing = atEnd != 0;
                // A click to the right of a line would land behind its return; the step back puts
                // the caret before it, on the same line.
                return skipAfterReturn(index, false);
            }
            top += p.height;
            s += p.count + 1;
        }
        if (attempt > 0)
            break;
        // Above the shifted block: the first line's middle; below it: the last line's middle.
        if (y < 0) {
            const TextParagraph& first = *m_paragraphs.front();
            y = first.count > 0 ? (first.boxes[0].bottom - first.boxes[0].top) / 2 : first.height / 2;
        } else if (y >= blockHeight) {
            const TextParagraph& last = *m_paragraphs.back();
            const int half = last.count > 0
                                 ? (last.boxes[last.count - 1].bottom - last.boxes[last.count - 1].top) / 2
                                 : last.height / 2;
            // Taking off at least 1 keeps y inside the block even when the half height is 0. A
            // block 40 high with a last line of 20 gives 30.
            y = blockHeight - std::max(1, half);
        } else {
            break;
        }
    }
    return 0;
}

// ---- caret

void CEditInputWnd::placeCaret() {
    // Only the drawn position follows here. Callers measure the text first, since the point is
    // read from the character boxes.
    caretPoint_ = CharIndexToPoint(m_nCaret, false);
    update();
}

void CEditInputWnd::notifyFormat() {
    if (onFormatChanged)
        onFormatChanged();
}

void CEditInputWnd::UpdateTypingRun() {
    if (m_paragraphs.empty())
        return;
    const Located at = locate(m_nCaret);
    TextParagraph& p = *m_paragraphs[at.paragraph];
    // Typing goes on in the format of the character to the left of the caret; at the start of a
    // paragraph the first run is used.
    const TextRun* run = p.FindRunAt(at.local > 0 ? at.local - 1 : 0);
    if (!run)
        return;
    m_pTypingRun = run->clone();
    // The copy describes text still to be typed: it has no length, and the marks of a field link
    // or serial run are cleared so that new characters don't join one.
    m_pTypingRun->length = 0;
    m_pTypingRun->markerFont = 0;
    m_pTypingRun->serialRun = 0;
    m_pTypingRun->logFont.lfWidth = 0;
}

void CEditInputWnd::UpdateCaret() {
    if (m_paragraphs.empty())
        return;
    // The caret is as high as its line on screen, and at least one pixel. A line of 20 at zoom 1.5
    // gives 30, and a run scale of 0.5 in fit mode makes it 15; only the runs of this paragraph
    // are looked at.
    const Located at = locate(m_nCaret);
    const TextParagraph& p = *m_paragraphs[at.paragraph];
    float height = float(p.lineHeight()) * m_fZoom * m_fBaseScale;
    float runScale = 1.0f;
    if (m_bShrinkToFit) {
        for (const auto& run : p.runs)
            runScale = std::min(runScale, run->runScale);
        height = std::trunc(height) * runScale;
    }
    m_nCaretHeight = std::max(1, int(height));
    m_nCaretWidth = 1;
    // In overwrite mode the caret covers the character that the next one replaces. At the end of
    // the paragraph there is none, and the caret stays one pixel wide.
    if (m_bOverwrite && p.count > 0 && at.local < p.count) {
        const TextCharBox& b = p.boxes[at.local];
        m_nCaretWidth =
            std::max(1, int(float(b.right - b.left) * m_fZoom * (m_bShrinkToFit ? runScale : 1.0f)));
    }
    caretShown_ = true;
    update();
}

// ---- edit start and layout

void CEditInputWnd::BeginEdit(LabelObject* object, int otherFieldLinks) {
    // The warning is disarmed until the end of this method, so that the first fit of the loaded
    // text doesn't raise it.
    m_nOtherFieldLinks = otherFieldLinks;
    m_bShrinkWarnArmed = 0;
    m_fBaseScale = 1.0f;
    m_bOverwrite = 0;
    m_nFieldDrag = 0;
    if (!m_pPendingHistory)
        m_pPendingHistory = std::make_unique<CCommandHistory>(1);
    // An object of another kind leaves m_pObject null and the text empty, and the editing methods
    // then return early. The shared reference keeps the object alive while the plain pointer is in
    // use.
    m_pObject = dynamic_cast<CWinTextLabelObject*>(object);
    keepObject_ = RefPtr<LabelObject>::share(m_pObject ? object : nullptr);
    // The old layout still points to the previous object's renderer and must go before anything is
    // measured.
    layout_.reset();
    m_paragraphs.clear();
    if (!m_pObject)
        return;
    m_bWarnShrinkMessage = m_pObject->fitCheckRequests[0];
    m_bWarnShrinkOther = m_pObject->fitCheckRequests[1];
    const TextProperty* property = m_pObject->kindProperty();
    m_bShrinkToFit = property && property->textControl == 0 ? 1 : 0;
    const std::uint32_t fit = m_bShrinkToFit ? textformat::kShrinkToFit : textformat::kWrap;
    // The model's text holds each field link as its placeholder in a run of its own: the editor shows the
    // placeholders, never the values of a shown record.
    BuildStyledParagraphs(
        m_pObject->text,
        [&](const KBXStringAttribute& a, char16_t first) {
            std::unique_ptr<TextRun> run = completedRunOfAttribute(a, first, fit);
            if (run)
                layout().completeFont(*run);
            return run;
        },
        m_paragraphs);
    // The returns must be in place before measuring, because measuring also sets the box of each
    // return. In fit mode the measuring is left to UpdateLayout below.
    inplace::addReturns(m_paragraphs);
    if (!m_bShrinkToFit)
        for (auto& p : m_paragraphs)
            measure(*p);
    m_nCaret = m_nSelPoint = 0;
    m_nSelExtent = 0;
    m_nTextOffsetY = 0;
    if (!m_paragraphs.empty() && !m_paragraphs.front()->runs.empty()) {
        UpdateTypingRun();
    } else {
        // An empty text has no run to copy, so the typing run comes from the property's font, with
        // the fit bits replaced by those of this edit.
        m_pTypingRun = std::make_unique<TextRun>();
        CWinTextLabelObject::GetFontInfo(property, nullptr, m_pTypingRun.get());
        m_pTypingRun->format = (m_pTypingRun->format & ~textformat::kFitMask) | fit;
        layout().completeFont(*m_pTypingRun);
    }
    if (!m_pTypingRun)
        m_pTypingRun = std::make_unique<TextRun>();
    m_nCaretHeight = std::max(1, layout().lineHeight(*m_pTypingRun));
    // The text always holds at least one paragraph while an object is edited, so that the caret
    // has a line to stand on. The empty one carries the typing run, which gives it format and
    // height.
    if (m_paragraphs.empty()) {
        auto p = std::make_unique<TextParagraph>();
        p->SetRunAttribute(*m_pTypingRun, 0, 0);
        if (!m_bShrinkToFit)
            measure(*p);
        m_paragraphs.push_back(std::move(p));
    }
    UpdateLayout();
    UpdateCaret();
    placeCaret();
    notifyFormat();
    if (m_bShrinkToFit)
        m_bShrinkWarnArmed = 1;
}

void CEditInputWnd::UpdateLayout() {
    if (!m_pObject)
        return;
    // The reserved height is taken off the room for the text whatever its sign; the sign matters
    // only for painting the strip.
    const float band = std::fabs(m_pObject->reservedHeight);
    if (m_bShrinkToFit) {
        auto factors = [this] {
            std::vector<float> all;
            for (const auto& p : m_paragraphs)
                for (const auto& run : p->runs)
                    all.push_back(run->runScale);
            return all;
        };
        // The scales are collected only while one of the two requests is open, since nothing else
        // uses them.
        const bool compare = m_bWarnShrinkMessage == 1 || m_bWarnShrinkOther == 1;
        const std::vector<float> before = compare ? factors() : std::vector<float>{};
        layout().fit(m_paragraphs, int(float(width()) / m_fZoom), int(float(height()) / m_fZoom - band));
        const std::vector<float> after = compare ? factors() : std::vector<float>{};
        // Scales are compared run by run, so a pass with a different number of runs is not counted
        // as changed. The second test catches a text whose first paragraph has a single character
        // and is already scaled.
        const bool changed = !before.empty() && before.size() == after.size() && before != after;
        const bool reduced = std::any_of(after.begin(), after.end(), [](float v) { return v != 1.0f; }) &&
                             !m_paragraphs.empty() && m_paragraphs.front()->count == 1;
        if (m_bShrinkWarnArmed == 1 && (changed || reduced)) {
            kbxlog::debug(u"Get Value of Setting Dialog:Call");
            const AppSettingManager* settings = AppSettingManager::GetInstance();
            const bool option = shrinkWarningOption
                                    ? shrinkWarningOption()
                                    : settings && settings->userSettings.shrinkWarningMessage != 0;
            if (option && m_bWarnShrinkMessage == 1) {
                // Cleared first: the box's own events may lay the text out again.
                m_bWarnShrinkMessage = 0;
                ShowMessageById(kShrinkWarningString, this, mb::ICONWARNING);
                // The message box took the focus, and typing has to go on here.
                setFocus();
            }
        }
    }
    // The first run with middle or bottom alignment decides for the whole text; without one the
    // text starts at the top.
    std::uint32_t vertical = 0;
    for (const auto& p : m_paragraphs) {
        for (const auto& run : p->runs) {
            const std::uint32_t v = run->format & textformat::kVerticalMask;
            if (v == textformat::kMiddle || v == textformat::kBottom) {
                vertical = v;
                break;
            }
        }
        if (vertical)
            break;
    }
    m_nTextOffsetY = 0;
    if (vertical) {
        int total = 0;
        for (const auto& p : m_paragraphs)
            total += p->height;
        // Example: 150 pixels at zoom 1.5 are 100 units; lines of 80 in all at factor 0.5 take 40,
        // which leaves 60. Middle then shifts by 30 and bottom by 60. Text that fills or overflows
        // the box keeps offset 0, so its beginning stays visible.
        const int free = int(float(height()) / m_fZoom - band) - int(float(total) * shrinkFactor());
        if (free > 0)
            m_nTextOffsetY = vertical == textformat::kMiddle ? free / 2 : free;
    }
}

// ---- keyboard

void CEditInputWnd::OnKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (m_paragraphs.empty())
        return;
    const int oldExtent = m_nSelExtent;
    const std::uint32_t oldCaret = m_nCaret;
    const bool shift = modifiers.testFlag(Qt::ShiftModifier), ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool empty = TotalLength() == 0;
    auto moveTo = [&](std::uint32_t index) {
        // The direction of the move decides which side of a return the caret lands on, so Right
        // goes from 2 to 4 in the "ab", "cd" text and Left goes from 4 to 2.
        index = skipAfterReturn(index, index > m_nCaret);
        const std::uint32_t old = m_nCaret;
        m_nCaret = index;
        UpdateTypingRun();
        m_nSelPoint = m_nCaret;
        // With Shift the far end of the selection, point plus extent, stays where it was.
        // Shift+Left from 5 gives point 4 and extent 1; Shift+Right from 5 gives point 6 and
        // extent -1. This relies on m_nSelPoint being the old caret.
        m_nSelExtent = shift ? m_nSelExtent + int(old) - int(m_nCaret) : 0;
        placeCaret();
        notifyFormat();
        UpdateCaret();
    };
    switch (key) {
    case Qt::Key_Left:
        if (!empty)
            moveTo(m_nCaret > 0 ? m_nCaret - 1 : 0);
        break;
    case Qt::Key_Right:
        if (!empty)
            moveTo(std::min(m_nCaret + 1, TotalLength()));
        break;
    case Qt::Key_Home:
        if (!empty)
            moveTo(ctrl ? 0 : locate(m_nCaret).start);
        break;
    case Qt::Key_End:
        if (!empty) {
            if (ctrl) {
                moveTo(TotalLength());
            } else {
                const Located at = locate(m_nCaret);
                const std::uint32_t n = m_paragraphs[at.paragraph]->count;
                // End stops before the closing return, not behind it.
                moveTo(at.start + (endsWithReturn(at.paragraph) ? n - 1 : n));
            }
        }
        break;
    case Qt::Key_Up:
        if (!empty) {
            // Refreshes m_nCaretHeight for the caret's line, since the step up is measured with
            // it.
            UpdateCaret();
            const QPoint at = CharIndexToPoint(m_nCaret, false);
            // The target is one pixel inside the line above: from y 40 with height 20 it is 21. In
            // the first line it is the window's top left corner, so Up goes to the start of that
            // line.
            const QPoint target =
                at.y() - m_nCaretHeight < 0 ? QPoint(0, 0) : QPoint(at.x(), at.y() - m_nCaretHeight + 1);
            MoveCaretToPoint(shift, target);
            notifyFormat();
        }
        break;
    case Qt::Key_Down:
        if (!empty) {
            UpdateCaret();
            const QPoint at = CharIndexToPoint(m_nCaret, false);
            QPoint target(at.x(), at.y() + m_nCaretHeight + 2);
            // Probes for a line below: from y 20 with height 20 the probe is at 41. If it finds
            // the caret's own index or 0, there is nowhere to go down to, and the caret moves to
            // the end of the text.
            const std::uint32_t below = PointToCaretIndex(target - QPoint(0, 1), nullptr);
            if (below == m_nCaret || below == 0)
                target = CharIndexToPoint(TotalLength(), ctrl) + QPoint(0, 1);
            MoveCaretToPoint(shift, target);
            notifyFormat();
        }
        break;
    case Qt::Key_Insert:
        m_bOverwrite = m_bOverwrite ? 0 : 1;
        UpdateCaret();
        update();
        break;
    default:
        break;
    }
    if (m_bOverwrite || m_bShrinkToFit)
        UpdateCaret();
    if (m_nSelExtent != oldExtent || (m_bOverwrite && m_nCaret != oldCaret))
        update();
}

void CEditInputWnd::MoveCaretToPoint(bool extend, QPoint point) {
    const std::uint32_t old = m_nCaret;
    bool trailing = false;
    m_nCaret = PointToCaretIndex(point, &trailing);
    // The trailing flag is used only for drawing: the same index can be shown behind the previous
    // character instead of before the next.
    caretPoint_ = CharIndexToPoint(m_nCaret, trailing);
    UpdateTypingRun();
    UpdateCaret();
    m_nSelPoint = m_nCaret;
    m_nSelExtent = extend ? m_nSelExtent + int(old) - int(m_nCaret) : 0;
    update();
}

void CEditInputWnd::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    const int key = event->key();
    // These two combinations are swallowed, so they neither delete a single character nor reach
    // the parent.
    if (ctrl && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        event->accept();
        return;
    }
    if (key == Qt::Key_Delete && !event->modifiers().testFlag(Qt::ShiftModifier)) {
        OnEditDelete();
        event->accept();
        return;
    }
    switch (key) {
    case Qt::Key_Escape:
        event->accept();
        // The window doesn't end the edit itself; the owner does so through this callback.
        if (onEndRequested)
            onEndRequested();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Insert:
        OnKeyDown(key, event->modifiers());
        event->accept();
        return;
    case Qt::Key_Backspace:
        OnChar(kBackspace);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnChar(kReturn);
        event->accept();
        return;
    case Qt::Key_Tab:
        OnChar(kTab);
        event->accept();
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Characters typed with Ctrl held are left to the base class, so that shortcuts don't insert
    // text.
    if (!text.isEmpty() && !ctrl) {
        // One UTF-16 unit goes in at a time, so a character outside the basic plane makes two
        // OnChar calls.
        for (QChar c : text)
            OnChar(c.unicode());
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Composed text arrives committed: every character goes through typing, as a typed one does.
void CEditInputWnd::inputMethodEvent(QInputMethodEvent* event) {
    // Only the committed string is read; text still being composed is not shown in the editor.
    for (QChar c : event->commitString())
        OnChar(c.unicode());
    event->accept();
}

QVariant CEditInputWnd::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImCursorRectangle:
        // Tells the input method where the caret is, in widget pixels, so that its candidate
        // window can open there.
        return QRect(caretPoint_, QSize(m_nCaretWidth, m_nCaretHeight));
    case Qt::ImFont:
        if (m_pTypingRun) {
            QFont font(QString::fromUtf16(m_pTypingRun->logFont.lfFaceName));
            font.setPointSize(int(m_pTypingRun->fontSize));
            return font;
        }
        return QWidget::inputMethodQuery(query);
    case Qt::ImEnabled:
        return true;
    default:
        return QWidget::inputMethodQuery(query);
    }
}

// ---- characters

void CEditInputWnd::OnChar(char16_t ch) {
    if (!m_pObject || m_paragraphs.empty())
        return;
    if (ch == kTab)
        ch = kSpace;
    // The snapshot must be taken before the first change, as it holds the state that undo goes
    // back to. Without one the character is dropped, so no edit happens that can't be undone.
    RefPtr<CCommand> snapshot = GetPendingSnapshot();
    if (!snapshot)
        return;
    Located at = locate(m_nCaret);
    // Typing replaces the selection. The deletion can move the caret and remove paragraphs, so the
    // location is looked up again afterwards.
    if (m_nSelExtent != 0 && ch != kBackspace) {
        HandleControlChar(kBackspace);
        at = locate(m_nCaret);
    }
    if (m_bOverwrite && m_paragraphs[at.paragraph]->count > 0) {
        if (ch == kBackspace) {
            HandleControlChar(kBackspace);
            ch = 0;
        } else if (m_nCaret < TotalLength()) {
            // Selects the one character after the caret, so that the deletion removes what the new
            // one replaces: caret 3 gives point 4 and extent -1, which covers index 3.
            m_nSelPoint = m_nCaret + 1;
            m_nSelExtent = -1;
            HandleControlChar(kBackspace);
            at = locate(m_nCaret);
        }
    }
    if (ch == kBackspace || ch == kReturn)
        HandleControlChar(ch);
    else if (ch != 0)
        InsertCharAt(ch, at.paragraph, at.local);
    update();
    addPending(snapshot.get());
}

void CEditInputWnd::addPending(CCommand* snapshot) {
    if (!m_pPendingHistory || !snapshot)
        return;
    // Outside the editor's own events (a command, a caller of its own) the step is a group of its own.
    m_pPendingHistory->BeginGroup();
    // Added only after the edit is done. Inside an event the group stays open here, and event()
    // closes it once the handler returns.
    m_pPendingHistory->AddCommand(snapshot);
    if (inEvent_ == 0)
        m_pPendingHistory->EndGroup();
}

void CEditInputWnd::InsertCharAt(char16_t ch, std::size_t paragraph, std::uint32_t local) {
    if (paragraph >= m_paragraphs.size())
        return;
    TextParagraph& p = *m_paragraphs[paragraph];
    if (!p.InsertChar(ch, local))
        return;
    const TextRun* holding = p.FindRunAt(local);
    if (m_pTypingRun) {
        // The new character sits in the run next to it and takes the typing run's format only
        // where that differs: a comparison without all the bits of kEveryGroup means a difference.
        // A field link's run is replaced in any case, so that text typed beside a mark doesn't
        // become part of it.
        const std::uint32_t mask = CompareTextAttributes(holding, m_pTypingRun.get()).first;
        if ((mask & kEveryGroup) != kEveryGroup || isFieldRun(holding))
            p.SetRunAttribute(*m_pTypingRun, local, 1);
    }
    // Measured before UpdateLayout, which adds up the line heights for the vertical offset. In fit
    // mode UpdateLayout measures everything itself.
    if (!m_bShrinkToFit)
        measure(p);
    ++m_nCaret;
    UpdateLayout();
    UpdateTypingRun();
    UpdateCaret();
    placeCaret();
}

void CEditInputWnd::HandleControlChar(char16_t ch) {
    if (m_paragraphs.empty())
        return;
    if (ch == kReturn) {
        const Located at = locate(m_nCaret);
        // The return goes in first and the paragraph is then split behind it. "abcd" with the
        // caret at 2 becomes "ab" plus return, and "cd".
        InsertCharAt(kReturn, at.paragraph, at.local);
        TextParagraph& p = *m_paragraphs[at.paragraph];
        std::unique_ptr<TextParagraph> tail = CloneParagraph(p);
        if (!tail)
            return;
        tail->DeleteText(0, at.local + 1);
        // Return at the end of a line leaves nothing for the new one, so it gets an empty run in
        // the format of the return. The run is read from p before p is cut.
        if (tail->count == 0) {
            tail->runs.clear();
            if (const TextRun* run = p.FindRunAt(at.local))
                tail->SetRunAttribute(*run, 0, 0);
        }
        p.DeleteText(at.local + 1, p.count - (at.local + 1));
        m_paragraphs.insert(m_paragraphs.begin() + std::ptrdiff_t(at.paragraph + 1), std::move(tail));
        if (m_bShrinkToFit) {
            UpdateLayout();
        } else {
            measure(*m_paragraphs[at.paragraph]);
            measure(*m_paragraphs[at.paragraph + 1]);
        }
        // InsertCharAt has moved the caret past the return; this step passes the separator too. In
        // the "abcd" example it goes from 2 to 3 to 4, the start of the new line.
        ++m_nCaret;
        UpdateTypingRun();
        UpdateCaret();
        placeCaret();
        UpdateLayout();
        return;
    }
    if (ch != kBackspace) {
        UpdateLayout();
        return;
    }
    const Located at = locate(m_nCaret);
    // On an empty line the character to delete is the return of the line above, two indexes back:
    // one for the separator and one for the return. With "ab" plus return and an empty line, caret
    // 4 becomes 2.
    if (m_paragraphs[at.paragraph]->count == 0 && m_nCaret != 0) {
        m_nSelExtent += 1;
        m_nCaret -= 2;
        m_nSelPoint = m_nCaret;
        if (m_nSelExtent != 0)
            DeleteSelection();
    } else if (m_nSelExtent != 0) {
        DeleteSelection();
    } else if (m_nCaret != 0) {
        // At the start of a line the step back also skips the place behind the return: from 4 in
        // the "ab", "cd" text it goes to 3 and then to 2, the return itself. Deleting it joins the
        // lines.
        m_nSelPoint = m_nCaret = skipAfterReturn(m_nCaret - 1, false);
        m_nSelExtent = 1;
        DeleteSelection();
    }
    UpdateTypingRun();
}

void CEditInputWnd::DeleteSelection() {
    if (m_paragraphs.empty())
        return;
    {
        // The format is taken before anything is deleted, so that a text emptied completely goes
        // on in the font it had.
        const Located at = locate(m_nCaret);
        if (const TextRun* run = m_paragraphs[at.paragraph]->FindRunAt(at.local)) {
            m_pTypingRun = run->clone();
            m_pTypingRun->length = 0;
            m_pTypingRun->markerFont = 0;
            m_pTypingRun->serialRun = 0;
        }
    }
    // Turns a backward selection round, so that the loop only has to go forward: point 6 with
    // extent -4 becomes point 2 with extent 4.
    if (m_nSelExtent < 0) {
        m_nSelPoint -= std::uint32_t(-m_nSelExtent);
        m_nSelExtent = -m_nSelExtent;
    }
    int remaining = m_nSelExtent;
    std::uint32_t index = m_nSelPoint;
    Located at = locate(index);
    // A start behind a return is moved onto it, as that place holds no character to delete.
    if (at.local == m_paragraphs[at.paragraph]->count && endsWithReturn(at.paragraph) && at.local > 0) {
        --index;
        m_nSelPoint = index;
        at = locate(index);
    }
    std::vector<TextParagraph*> touched;
    TextParagraph* lastVisited = nullptr;
    while (remaining > 0 && !m_paragraphs.empty()) {
        TextParagraph* p = m_paragraphs[at.paragraph].get();
        // Each round deletes from one paragraph and then takes off its characters and one
        // separator. Deleting indexes 1 to 5 of the "ab", "cd" text first takes b and the return,
        // leaving 4 - 2 - 1 = 1, and then c.
        const std::uint32_t take = std::min<std::uint32_t>(std::uint32_t(remaining), p->count - at.local);
        p->DeleteText(at.local, take);
        lastVisited = p;
        // An emptied paragraph is removed, and the next one moves to its start, so index stays
        // right without a change. Otherwise index goes on to the start of the following paragraph.
        if (p->count == 0) {
            m_paragraphs.erase(m_paragraphs.begin() + std::ptrdiff_t(at.paragraph));
            lastVisited = nullptr;
        } else {
            touched.push_back(p);
            index = at.start + p->count + 1;
        }
        remaining = std::max(0, remaining - int(take) - 1);
        if (m_paragraphs.empty())
            break;
        at = locate(index);
        if (remaining > 0 && at.paragraph < m_paragraphs.size() && m_paragraphs[at.paragraph].get() == p &&
            at.local >= p->count)
            break; // the last paragraph: nothing follows
    }
    // Join a paragraph that lost its closing carriage return with the one after it.
    for (std::size_t k = 0; k < m_paragraphs.size();) {
        TextParagraph* p = m_paragraphs[k].get();
        if (p->count == 0 && p == lastVisited && m_paragraphs.size() > 1) {
            m_paragraphs.erase(m_paragraphs.begin() + std::ptrdiff_t(k));
            continue;
        }
        if (k > 0) {
            TextParagraph* before = m_paragraphs[k - 1].get();
            // A paragraph without a closing return may only be the last one. Where the deletion
            // took the return, the next paragraph's text and runs are appended: "a" and "d" become
            // "ad". The loop then looks at the same position again, since another paragraph has
            // moved there.
            if (before->count > 0 && before->text[before->count - 1] != kReturn) {
                std::vector<const TextRun*> runs;
                for (const auto& r : p->runs)
                    runs.push_back(r.get());
                before->InsertText(p->text.data(), p->count, before->count, runs);
                touched.push_back(before);
                // The pointer is taken out of the list before the paragraph it points to is
                // destroyed.
                std::erase(touched, p);
                m_paragraphs.erase(m_paragraphs.begin() + std::ptrdiff_t(k));
                continue;
            }
        }
        ++k;
    }
    // Restores two rules: the list is never empty, and a line follows the last return, so that the
    // caret can stand below it.
    if (m_paragraphs.empty() || endsWithReturn(m_paragraphs.size() - 1)) {
        auto p = std::make_unique<TextParagraph>();
        if (m_pTypingRun)
            p->SetRunAttribute(*m_pTypingRun, 0, 0);
        touched.push_back(p.get());
        m_paragraphs.push_back(std::move(p));
    }
    UpdateLayout();
    // Only paragraphs that changed and are still in the list are measured. The second UpdateLayout
    // is needed because the new heights move the vertical offset.
    if (!m_bShrinkToFit)
        for (TextParagraph* p : touched)
            if (std::any_of(m_paragraphs.begin(), m_paragraphs.end(),
                            [p](const auto& q) { return q.get() == p; }))
                measure(*p);
    UpdateLayout();
    m_nSelExtent = 0;
    // The caret goes to where the deleted text began, clamped because the text may now end
    // earlier.
    m_nCaret = std::min(m_nSelPoint, TotalLength());
    m_nSelPoint = m_nCaret;
    UpdateTypingRun();
    UpdateCaret();
    placeCaret();
    notifyFormat();
}

// ---- mouse

void CEditInputWnd::OnLButtonDown(Qt::KeyboardModifiers modifiers, QPoint point) {
    capture_ = true;
    if (!hasFocus())
        setFocus();
    m_nFieldDrag = 0;
    const std::uint32_t old = m_nCaret;
    bool trailing = false;
    m_nCaret = PointToCaretIndex(point, &trailing);
    // A press on a field-link mark that is already selected alone arms a drag (state 1) and leaves
    // the selection as it is, so that the mark can be moved. Any other press starts a new
    // selection, or extends the present one with Shift.
    if (m_nSelExtent == 1 && !m_paragraphs.empty()) {
        const std::uint32_t under = PointToCharIndex(point);
        if (under == m_nSelPoint) {
            const Located at = locate(under);
            if (isFieldRun(m_paragraphs[at.paragraph]->FindRunAt(at.local))) {
                m_nFieldDrag = 1;
                dragMark_ = m_nSelPoint;
            }
        }
    }
    caretPoint_ = CharIndexToPoint(m_nCaret, trailing);
    UpdateTypingRun();
    UpdateCaret();
    if (!m_nFieldDrag) {
        m_nSelPoint = m_nCaret;
        m_nSelExtent = modifiers.testFlag(Qt::ShiftModifier) ? m_nSelExtent + int(old) - int(m_nCaret) : 0;
        update();
    }
}

void CEditInputWnd::OnMouseMove(QPoint point) {
    if (!capture_)
        return;
    if (m_nFieldDrag) {
        // During a drag only the drawn caret moves, to show where the mark would land; m_nCaret
        // and the selection stay. State 2 tells the release that the mouse has really moved.
        caretPoint_ = CharIndexToPoint(PointToCaretIndex(point, nullptr), false);
        m_nFieldDrag = 2;
        update();
        return;
    }
    // A pointer outside the window selects up to the nearest edge.
    point.setX(std::clamp(point.x(), 0, std::max(0, width() - 1)));
    point.setY(std::clamp(point.y(), 0, std::max(0, height() - 1)));
    const std::uint32_t index = PointToCaretIndex(point, nullptr);
    if (index == m_nCaret)
        return;
    // The anchor is the end that stays fixed. With anchor 5, moving to 2 gives point 2 and extent
    // 3, and moving to 8 gives point 8 and extent -3.
    const int anchor = int(m_nSelPoint) + m_nSelExtent;
    const int oldExtent = m_nSelExtent;
    m_nCaret = m_nSelPoint = index;
    m_nSelExtent = anchor - int(index);
    UpdateTypingRun();
    UpdateCaret();
    placeCaret();
    if (oldExtent != m_nSelExtent)
        update();
}

void CEditInputWnd::OnLButtonUp(QPoint point) {
    if (!capture_)
        return;
    capture_ = false;
    if (m_nFieldDrag == 2 && m_pObject) {
        // The selected mark moves to the caret position under the pointer, as one step.
        CommitEdit();
        RefPtr<CCommand> snapshot = makeSnapshot();
        // The target is found in the text that still contains the mark, so both indexes refer to
        // the same text.
        std::uint32_t target = PointToCaretIndex(point, nullptr);
        const Located from = locate(dragMark_);
        std::unique_ptr<TextParagraph> mark = CloneParagraph(*m_paragraphs[from.paragraph]);
        if (mark) {
            // Cuts the copy down to the single mark character, which keeps its run and so stays a
            // field link.
            mark->DeleteText(0, from.local);
            mark->DeleteText(1, mark->count > 1 ? mark->count - 1 : 0);
            m_nSelPoint = dragMark_;
            m_nSelExtent = 1;
            DeleteSelection();
            // Deleting the mark moved everything behind it one index down: a mark at 2 dropped at
            // 5 goes in at 4. A target before the mark is unaffected.
            if (target > dragMark_)
                --target;
            m_nCaret = m_nSelPoint = target;
            const Located to = locate(target);
            std::vector<const TextRun*> runs;
            for (const auto& r : mark->runs)
                runs.push_back(r.get());
            m_paragraphs[to.paragraph]->InsertText(mark->text.data(), mark->count, to.local, runs);
            measureUnlessFit(*m_paragraphs[to.paragraph]);
            m_nSelExtent = 1;
            // The caret stands before the mark, which stays selected (anchor after it).
            recordStep(snapshot.get());
            placeCaret();
            UpdateTypingRun();
            UpdateCaret();
        }
    }
    m_nFieldDrag = 0;
    notifyFormat();
    if (m_bOverwrite) {
        UpdateCaret();
        update();
    }
}

void CEditInputWnd::OnLButtonDblClk() {
    // Ends the capture, so that moving or releasing the mouse afterwards doesn't change the word
    // selection.
    capture_ = false;
    if (m_paragraphs.empty())
        return;
    const Located at = locate(m_nCaret);
    const TextParagraph& p = *m_paragraphs[at.paragraph];
    auto isSpace = [&](std::uint32_t i) { return i < p.count && p.text[i] == kSpace; };
    // Selects the stretch of spaces or of other characters around the caret, never past the
    // return. In "ab cd" with the caret at 4, start moves to 3 behind the space and end to 5. The
    // caret goes to the start of the stretch.
    const bool cls = isSpace(at.local);
    std::uint32_t start = 0, end = at.local;
    for (std::uint32_t i = 0; i < p.count && p.text[i] != kReturn; ++i) {
        if (i < at.local) {
            if (isSpace(i) != cls)
                start = i + 1;
        } else if (isSpace(i) != cls) {
            break;
        }
        end = i + 1;
    }
    if (end < start)
        end = start;
    m_nSelPoint = m_nCaret = at.start + start;
    m_nSelExtent = int(end - start);
    UpdateTypingRun();
    placeCaret();
    notifyFormat();
    update();
}

void CEditInputWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->modifiers(), event->position().toPoint());
}

void CEditInputWnd::mouseMoveEvent(QMouseEvent* event) {
    // Runs without a pressed button too, as mouse tracking is on; selecting and dragging need the
    // left button.
    OnSetCursor(event->position().toPoint());
    if (event->buttons().testFlag(Qt::LeftButton))
        OnMouseMove(event->position().toPoint());
}

void CEditInputWnd::OnSetCursor(QPoint point) {
    // The arrow shows that the mark can be dragged. It appears during a drag and over a selected
    // single mark, the case in which a press arms one.
    bool overMark = m_nFieldDrag != 0;
    if (!overMark && selectionLength() == 1 && !m_paragraphs.empty() &&
        PointToCharIndex(point) == selectionStart()) {
        const Located at = locate(selectionStart());
        overMark = isFieldRun(m_paragraphs[at.paragraph]->FindRunAt(at.local));
    }
    const Qt::CursorShape shape = overMark ? Qt::ArrowCursor : Qt::IBeamCursor;
    if (cursor().shape() != shape)
        setCursor(shape);
}

void CEditInputWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint());
}

void CEditInputWnd::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk();
}

void CEditInputWnd::focusInEvent(QFocusEvent* event) {
    UpdateCaret();
    placeCaret();
    notifyFormat();
    QWidget::focusInEvent(event);
}

void CEditInputWnd::focusOutEvent(QFocusEvent* event) {
    caretShown_ = false;
    update();
    QWidget::focusOutEvent(event);
}

// Each event's edits gather into one pending step.
bool CEditInputWnd::event(QEvent* event) {
    // The pointer is kept because the handler may replace the pending history. EndGroup is then
    // called only if it is still the one whose group was opened here.
    CCommandHistory* pending = m_pPendingHistory.get();
    if (pending)
        pending->BeginGroup();
    // A counter rather than a flag, as events can nest; addPending leaves its group open while it
    // is above 0.
    ++inEvent_;
    const bool result = QWidget::event(event);
    --inEvent_;
    if (pending && pending == m_pPendingHistory.get())
        pending->EndGroup();
    return result;
}

// ---- painting

void CEditInputWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_pObject || width() <= 0 || height() <= 0)
        return;
    CDC dc(width(), height(), CDC::Depth::Color);
    const float f = m_bShrinkToFit ? shrinkFactor() : 1.0f;
    const float band = m_pObject->reservedHeight;
    // Only a negative reserved height is painted, as a grey strip at the bottom: -10 at zoom 1.5
    // gives 15 pixels.
    if (band < 0)
        painter.fillRect(QRect(0, height() - int(-band * m_fZoom), width(), int(-band * m_fZoom)),
                         QColor(0xE0, 0xE0, 0xE0));
    dc.SetGraphicsMode(gdi::GM_ADVANCED);
    // Lines are drawn in unscaled text units, and this transform applies zoom and shrink factor
    // together, matching textBox and CharIndexToPoint.
    dc.SetWorldTransform(XFORM{m_fZoom * f, 0, 0, m_fZoom * f, 0, 0});
    RECT box = textBox();
    box.top += LONG(float(m_nTextOffsetY) / f);
    std::uint32_t selStart = selectionStart(), selLength = selectionLength();
    std::uint32_t s = 0;
    for (auto& p : m_paragraphs) {
        int localStart = 0, localLength = 0;
        if (selLength > 0 && selStart >= s && selStart <= s + p->count) {
            localStart = int(selStart - s);
            localLength = int(std::min(selLength, p->count - std::uint32_t(localStart)));
            // The part used up in this paragraph includes its separator. Selecting 1 to 5 of the
            // "ab", "cd" text marks two characters in the first line, after which start is 4 and
            // length 1, so the second line marks c.
            const std::uint32_t used = std::uint32_t(localLength) + 1;
            selStart += used;
            selLength = selLength > used ? selLength - used : 0;
        }
        layout().draw(*p, dc, box, localStart, localLength);
        box.top += p->height;
        s += p->count + 1;
    }
    painter.drawImage(0, 0, dc.image());
    if (caretShown_ && hasFocus())
        painter.fillRect(QRect(caretPoint_, QSize(m_nCaretWidth, m_nCaretHeight)), Qt::black);
}

// ---- state for the snapshot step

CEditInputWnd::State CEditInputWnd::takeState() const {
    // The state owns deep copies, so later typing doesn't change it.
    State state;
    for (const auto& p : m_paragraphs)
        if (auto copy = CloneParagraph(*p))
            state.paragraphs.push_back(std::move(copy));
    state.selPoint = m_nSelPoint;
    state.selExtent = m_nSelExtent;
    state.caret = m_nCaret;
    return state;
}

void CEditInputWnd::restoreState(const State& state) {
    m_paragraphs.clear();
    // Copied again rather than moved, so that the same state can be restored more than once, as
    // undo and redo need.
    for (const auto& p : state.paragraphs)
        if (auto copy = CloneParagraph(*p))
            m_paragraphs.push_back(std::move(copy));
    m_nSelPoint = state.selPoint;
    m_nSelExtent = state.selExtent;
    m_nCaret = state.caret;
    // The boxes and heights must be current before the caret is placed, and the vertical offset
    // needs the heights.
    RemeasureAll();
    UpdateLayout();
    placeCaret();
    UpdateTypingRun();
    UpdateCaret();
    notifyFormat();
}

void CEditInputWnd::EndEdit() {
    if (!m_pObject)
        return;
    // The requests go back to the object, so a warning already shown stays switched off for its
    // next edit.
    m_bShrinkWarnArmed = 0;
    m_pObject->fitCheckRequests[0] = m_bWarnShrinkMessage;
    m_pObject->fitCheckRequests[1] = m_bWarnShrinkOther;
    CommitEdit();
    // The object gets its text without the closing returns, which exist only inside the editor.
    m_pObject->SetParagraphs(inplace::withoutReturns(m_paragraphs));
    m_pObject->UpdateContents();
    if (m_pPendingHistory)
        m_pPendingHistory->ClearAll();
    // From here on the editing methods do nothing. The layout holds a plain pointer to the object,
    // so it goes before the reference that may be the last one.
    m_pObject = nullptr;
    layout_.reset();
    keepObject_.reset();
    hide();
    notifyFormat();
}
