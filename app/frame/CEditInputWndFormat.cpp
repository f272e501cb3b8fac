// CEditInputWnd, formatting: one format change at the selection, the paragraphs or the whole text, recorded
// as one step when it changed the text, and the format common to the selection for the format toolbar.

#include "app/frame/CEditInputWnd.h"

#include "app/render/CWinTextLabelObject.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace textformat;

constexpr char16_t kReturn = 13;

// Stops at the first null or at capacity, so a name that fills its whole array without a
// terminator is still read within bounds. The view points into the array and holds only as long as
// the run does.
std::u16string_view faceOf(const WCHAR* face, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && face[n])
        ++n;
    return {face, n};
}

// Cuts the name to capacity - 1 characters and zeroes the rest, so the array stays terminated and
// keeps nothing of a longer earlier name: 40 characters into a 32-element array keep the first 31.
// A capacity of 0 would wrap the subtraction.
void copyName(WCHAR* out, std::size_t capacity, const std::u16string& name) {
    const std::size_t n = std::min(name.size(), capacity - 1);
    std::copy_n(name.data(), n, out);
    std::fill(out + n, out + capacity, u'\0');
}

// A value of a switch group: the bit to set, or its complement to clear that bit only.
std::uint32_t switchGroup(std::uint32_t current, std::uint32_t group, std::uint32_t value) {
    // Setting: the value lies wholly inside the group, so it replaces whatever the group held.
    // Asking for double underline on a singly underlined run leaves only the double one.
    if ((value & group) != 0 && (value & ~group) == 0)
        return (current & ~group) | value;
    // Clearing: for ~kShadow the complement is kShadow, which lies inside the group, so just that
    // bit goes. A value of 0 has a complement reaching outside the group and changes nothing.
    const std::uint32_t bit = ~value;
    if ((bit & group) != 0 && (bit & ~group) == 0)
        return current & ~bit;
    return current;
}

bool differs(std::uint32_t mask, const TextRun& run, const TextFormatInfo& value) {
    if (mask & (textattr::kFace | textattr::kSecondFace))
        return faceOf(run.logFont.lfFaceName, 32) != std::u16string_view(value.faceName);
    if (mask & textattr::kSize)
        return run.fontSize != value.size;
    return false;
}

} // namespace

// Writes one attribute of the change into run, which the callers pass as a clone of oldRun. The
// switch compares the whole mask, so it must be exactly one attribute; a combination of several
// matches no case.
void CEditInputWnd::applyFormatToRun(const TextFormatChange& change, const TextRun& oldRun, TextRun& run) {
    const std::uint32_t v = change.value.format;
    bool complete = false;
    switch (change.mask) {
    case textattr::kFace:
        copyName(run.logFont.lfFaceName, 32, change.value.faceName);
        // An empty second face means "keep the present one", so a change of the main face alone
        // does not wipe it.
        if (!change.value.secondFace.empty())
            copyName(run.secondFace, 64, change.value.secondFace);
        run.logFont.lfCharSet = change.value.charSet;
        complete = true;
        break;
    case textattr::kSecondFace:
        copyName(run.secondFace, 64, change.value.secondFace);
        break;
    case textattr::kSize:
        run.fontSize = change.value.size;
        run.logFont.lfHeight = LONG(change.value.size);
        complete = true;
        break;
    case textattr::kStyle: {
        std::uint32_t style = run.format & kStyleMask;
        // Bold or italic switched on: regular goes, and the other of the two stays as it was.
        if (v == kBold || v == kItalic) {
            style = (style & ~kRegular) | v;
        } else if (v == ~kBold || v == ~kItalic) {
            // Here v is a complement, so the AND removes one style bit. Bold italic with ~kBold
            // leaves italic; a further ~kItalic leaves neither, and regular is put back so that
            // the style group is not left empty.
            style &= v;
            if ((style & (kBold | kItalic)) == 0)
                style |= kRegular;
        }
        run.format = (run.format & ~kStyleMask) | style;
        complete = true;
        break;
    }
    case textattr::kEffect:
        run.format = switchGroup(run.format, kEffectMask, v);
        break;
    case textattr::kUnderline:
        run.format = switchGroup(run.format, kUnderlineMask, v);
        break;
    case textattr::kStrike:
        run.format = switchGroup(run.format, kStrikeMask, v);
        break;
    case textattr::kInverse:
        if (v == kInverse)
            run.format |= kInverse;
        else if (v == ~kInverse)
            run.format &= ~kInverse;
        break;
    default:
        break;
    }
    (void)oldRun;
    // Only face, size and style changes need the font completed again. Width and height are
    // written after completeFont, so they hold whatever that call stored in them.
    if (complete) {
        layout().completeFont(run);
        run.logFont.lfWidth = 0;
        run.logFont.lfHeight = LONG(run.fontSize);
    }
    // Every change returns the run to its unscaled state, including one that matched no case
    // above.
    run.runScale = 1.0f;
}

// With a selection, walks it run by run and replaces the attributes of each stretch. Without one
// the text stays untouched and only the typing run changes.
void CEditInputWnd::applyFormatToRange(const TextFormatChange& change) {
    if (m_nSelExtent == 0 || m_paragraphs.empty()) {
        std::unique_ptr<TextRun> run = runForTyping();
        std::unique_ptr<TextRun> changed = run->clone();
        applyFormatToRun(change, *run, *changed);
        m_pTypingRun = std::move(changed);
        return;
    }
    std::uint32_t position = selectionStart();
    std::uint32_t count = selectionLength();
    while (count > 0) {
        Located at = locate(position);
        // A paragraph's return takes one position but has no run to format. With "ab", a return
        // and "cd", a selection of 3 from position 1 formats "b", steps over the return and then
        // formats "c".
        if (at.local == m_paragraphs[at.paragraph]->count && endsWithReturn(at.paragraph)) {
            ++position;
            --count;
            continue;
        }
        if (at.local == m_paragraphs[at.paragraph]->count) // the end of the text
            break;
        TextParagraph& p = *m_paragraphs[at.paragraph];
        std::uint32_t runStart = 0;
        const std::size_t r = p.runIndexAt(at.local, &runStart);
        if (r >= p.runs.size())
            break;
        const TextRun& old = *p.runs[r];
        std::uint32_t from = at.local, n = 0;
        // A paragraph that begins with its return gets its whole run formatted, not just the
        // selected part.
        if (p.text[0] == kReturn) {
            from = runStart;
            n = old.length;
        } else {
            // Ends at the run's end or the selection's, whichever comes first: in a run of 10
            // starting at 0, local position 4 with 3 left to format gives 3, with 20 left it gives
            // 6.
            n = std::min(runStart + old.length - at.local, count);
        }
        // The copy is changed, not the run in place, so the parts of the run outside the selection
        // keep their format. old refers into p.runs and must not be used after SetRunAttribute.
        std::unique_ptr<TextRun> fresh = old.clone();
        applyFormatToRun(change, old, *fresh);
        p.SetRunAttribute(*fresh, from, n);
        // At least 1, so that a run of length zero cannot stall the loop, and at most count, so
        // that the unsigned subtraction cannot wrap.
        const std::uint32_t used = std::max<std::uint32_t>(1, std::min(n, count));
        position += used;
        count -= used;
        if (!std::any_of(p.runs.begin(), p.runs.end(),
                         [](const auto& run) { return (run->format & kFitMask) == kShrinkToFit; }))
            measure(p);
    }
}

// Applies one change and decides in record whether it becomes an undo step. Vertical alignment
// reaches the whole text, horizontal alignment whole paragraphs, and the other attributes the
// selection or the typing run.
void CEditInputWnd::ApplyFormat(const TextFormatChange& change) {
    if (!m_pObject || m_paragraphs.empty())
        return;
    // The pending edit is committed first, so the snapshot includes it; the snapshot must in turn
    // be taken before any run is changed.
    CommitEdit();
    RefPtr<CCommand> snapshot = makeSnapshot();
    bool record = false;
    const std::uint32_t v = change.value.format;
    const Located point = locate(m_nSelPoint);
    TextParagraph& pointParagraph = *m_paragraphs[point.paragraph];
    auto typingIntoEmpty = [&] {
        applyFormatToRange(TextFormatChange{change.mask, change.value}); // no selection: the typing run
        // An empty paragraph has no characters to carry a format, so a single run of length zero,
        // taken from the typing run, keeps it there.
        pointParagraph.runs.clear();
        pointParagraph.SetRunAttribute(*m_pTypingRun, 0, 0);
        record = true;
    };
    switch (change.mask) {
    case textattr::kVertical:
        if (v == kTop || v == kMiddle || v == kBottom) {
            for (auto& p : m_paragraphs)
                for (auto& run : p->runs)
                    run->format = (run->format & ~kVerticalMask) | v;
            // The typing run is kept in step, or the next typed text would bring back the old
            // alignment.
            if (m_pTypingRun)
                m_pTypingRun->format = (m_pTypingRun->format & ~kVerticalMask) | v;
            record = true;
        }
        break;
    case textattr::kHorizontal: {
        // Paragraphs are changed whole even if only partly selected. With just a caret, first and
        // last are the same paragraph.
        const std::size_t first = locate(selectionStart()).paragraph;
        const std::size_t last = locate(selectionStart() + selectionLength()).paragraph;
        for (std::size_t k = first; k <= last; ++k) {
            for (auto& run : m_paragraphs[k]->runs)
                run->format = (run->format & ~kHorizontalMask) | (v & kHorizontalMask);
            if (!m_bShrinkToFit)
                measure(*m_paragraphs[k]);
        }
        if (m_pTypingRun)
            m_pTypingRun->format = (m_pTypingRun->format & ~kHorizontalMask) | (v & kHorizontalMask);
        UpdateLayout();
        record = true;
        break;
    }
    case textattr::kStyle:
    case textattr::kEffect:
    case textattr::kUnderline:
    case textattr::kStrike:
    case textattr::kInverse:
        if (pointParagraph.count == 0) {
            typingIntoEmpty();
        } else {
            // With only a caret the typing run changes but the text does not, so there is nothing
            // to record.
            const bool selected = m_nSelExtent != 0;
            applyFormatToRange(change);
            record = selected;
        }
        break;
    case textattr::kFace:
    case textattr::kSecondFace:
    case textattr::kSize:
        if (m_nSelExtent == 0) {
            if (pointParagraph.count == 0 && !pointParagraph.runs.empty() &&
                differs(change.mask, *pointParagraph.runs.front(), change.value))
                typingIntoEmpty();
            else
                applyFormatToRange(change);
        } else {
            // The comparison has to run before the change is applied, because afterwards the runs
            // would already hold the new value. The change is applied either way; only the
            // recording depends on the result.
            bool anyDiffers = false;
            std::uint32_t s = 0;
            const std::uint32_t from = selectionStart(), to = from + selectionLength();
            for (const auto& p : m_paragraphs) {
                std::uint32_t at = s;
                for (const auto& run : p->runs) {
                    if (at + run->length > from && at <= to && differs(change.mask, *run, change.value))
                        anyDiffers = true;
                    at += run->length;
                }
                // The extra 1 is the position of the paragraph's end: after a paragraph of 3
                // characters at 0, the next starts at 4.
                s += p->count + 1;
            }
            applyFormatToRange(change);
            record = anyDiffers;
        }
        break;
    default:
        break;
    }
    UpdateLayout();
    placeCaret();
    UpdateCaret();
    notifyFormat();
    if (record)
        recordStep(snapshot.get());
    update();
}

// Merges the formats of all selected runs. Attributes on which they disagree lose their bit in
// uniform and, except for style, are blanked in the result.
TextFormatInfo CEditInputWnd::GetSelectionFormat(std::uint32_t* uniform) const {
    TextFormatInfo info;
    auto fill = [&info](const TextRun& run) {
        info.faceName = std::u16string(faceOf(run.logFont.lfFaceName, 32));
        info.secondFace = std::u16string(faceOf(run.secondFace, 64));
        info.charSet = run.logFont.lfCharSet;
        info.size = run.fontSize;
        info.format = run.format;
    };
    std::uint32_t mask = textattr::kAll;
    if (m_nSelExtent == 0 || m_paragraphs.empty()) {
        // Without a selection the typing run answers, and with a single source every attribute
        // counts as uniform.
        if (m_pTypingRun)
            fill(*m_pTypingRun);
        if (uniform)
            *uniform = mask;
        return info;
    }
    const std::uint32_t from = selectionStart(), to = from + selectionLength();
    const TextRun* previous = nullptr;
    bool first = true;
    std::uint32_t code = 0xFFFFFFFF;
    std::uint32_t s = 0;
    for (const auto& p : m_paragraphs) {
        std::uint32_t at = s;
        for (const auto& run : p->runs) {
            const std::uint32_t end = at + run->length;
            // The selection is half open: for 2 to 5, a run covering 0 to 2 is out and one
            // covering 4 to 8 is in. A run of length zero counts when it starts at 2 but not at 5.
            const bool overlaps = (end > from && at < to) || (run->length == 0 && at >= from && at < to);
            if (overlaps) {
                if (first) {
                    fill(*run);
                    mask = CompareTextAttributes(run.get(), nullptr).first;
                    first = false;
                } else {
                    // Comparing neighbours is enough: an attribute that equals the previous run's
                    // at every step is the same in all of them, and one mismatch removes its bit
                    // for good.
                    mask &= CompareTextAttributes(run.get(), previous).first;
                }
                // Keeps only the bits that all selected runs share, so bold italic next to bold
                // gives bold.
                code &= run->format;
                previous = run.get();
            }
            at = end;
        }
        s += p->count + 1;
    }
    if (!first)
        info.format = code;
    if (!(mask & textattr::kFace))
        info.faceName.clear();
    if (!(mask & textattr::kSecondFace))
        info.secondFace.clear();
    if (!(mask & textattr::kSize))
        info.size = 0;
    // Style is left out of the list on purpose of the merge: a bold bit shared by all runs stays
    // visible even where the italic bit differs.
    const std::pair<std::uint32_t, std::uint32_t> groups[] = {
        {textattr::kEffect, kEffectMask},     {textattr::kUnderline, kUnderlineMask},
        {textattr::kStrike, kStrikeMask},     {textattr::kHorizontal, kHorizontalMask},
        {textattr::kVertical, kVerticalMask}, {textattr::kInverse, 0x0F000000}};
    for (const auto& [bit, group] : groups)
        if (!(mask & bit))
            info.format &= ~group;
    if (uniform)
        *uniform = mask;
    return info;
}
