// CEditInputWnd, editing commands: the snapshot step that holds the whole text before and after an edit,
// the pending step that gathers typing until the next command, undo and redo, the clipboard (the editor's
// own styled blocks and plain text), delete, select all and the field-link marks.

#include "app/frame/CEditInputWnd.h"

#include "Models/Common/KbxModelLog.h"
#include "app/database/FieldDragPayload.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/FrameDocument.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/MessageBoxes.h"
#include "app/render/CWinTextLabelObject.h"
#include "app/render/StyledTextParagraphs.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

#include <algorithm>
#include <cstring>

namespace {

// Carries out the in-place editor's commands on its private paragraph copy: undo and redo, the
// clipboard, delete, select all and field-link marks. Each command that changes text takes a
// snapshot before the change and hands it on afterwards; deletes join the pending history with the
// typing, while pastes and new marks go straight to the document's history through recordStep.
// Those direct steps first call CommitEdit, which turns pending typing into a document step of its
// own, so undo runs back in the order the edits were made. Both kinds of paste meet in
// insertParagraphsAtCaret, which splits the caret's line and leaves the caret behind the new text.
// registerCommands ties the command ids to these methods.
constexpr char16_t kReturn = 13;
constexpr std::uint32_t kFieldLinkRefused = 0x10000;
constexpr std::uint32_t kNoParagraph = 0x1000001;
constexpr std::uint32_t kErrorUnreadable = 3;
// Bytes putRun writes for one run: five 32-bit values (20), five font longs (20), eight font bytes
// (8), a 32-unit face (64), two more 32-bit values (8) and a 64-unit face (128). readBlocks checks
// block sizes against it, so putRun, readRun and this number must change together.
constexpr std::size_t kRunRecordSize = 248;

// Builds the name with two digits, so 7 gives FLD07 and 22 gives FLD22. The arithmetic holds for 0
// to 99.
std::u16string fieldName(int field) {
    std::u16string name = u"FLD";
    name += char16_t(u'0' + field / 10);
    name += char16_t(u'0' + field % 10);
    return name;
}

// ---- the editor's clipboard blocks: little-endian, field by field

void putU32(QByteArray& out, std::uint32_t v) {
    // Shifting out the low byte first fixes the byte order whatever the machine's own order is.
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

void putU8(QByteArray& out, std::uint8_t v) {
    out.append(char(v));
}

void putChars(QByteArray& out, const char16_t* chars, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out.append(char(chars[i] & 0xFF));
        out.append(char(chars[i] >> 8));
    }
}

// Writes one fixed-size record in the order readRun expects. Both faces go out at full array
// length, terminator and padding included, which keeps the record size constant.
void putRun(QByteArray& out, const TextRun& run) {
    const qsizetype start = out.size();
    putU32(out, run.length);
    putU32(out, run.fontSize);
    putU32(out, run.format);
    // A negative marker number is stored as 0, the value for a run that is no field mark.
    putU32(out, std::uint32_t(std::max(0, run.markerFont)));
    putU32(out, 0);
    const LOGFONTW& f = run.logFont;
    // The first of these longs repeats the run's font size in place of lfHeight. readRun skips
    // that copy and sets the height from the size field.
    for (LONG v : {LONG(run.fontSize), f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight})
        putU32(out, std::uint32_t(v));
    for (BYTE v : {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision,
                   f.lfQuality, f.lfPitchAndFamily})
        putU8(out, v);
    putChars(out, f.lfFaceName, 32);
    putU32(out, 0); // font handle slot: process-local, never read back
    float scale = 1.0f;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &scale, 4);
    putU32(out, bits);
    putChars(out, run.secondFace, 64);
    Q_ASSERT(out.size() - start == qsizetype(kRunRecordSize));
}

// Walks the clipboard bytes front to back. A read that would pass the end returns false and leaves
// the position where it was. The bytes are held by reference, so they must outlive the reader.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : data_(bytes) {}
    bool u32(std::uint32_t& v) {
        if (data_.size() - pos_ < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(std::uint8_t(data_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return true;
    }
    bool u8(BYTE& v) {
        if (data_.size() - pos_ < 1)
            return false;
        v = BYTE(data_[pos_++]);
        return true;
    }
    bool chars(char16_t* out, std::size_t n) {
        // Counts bytes, two per character, before the loop touches the data.
        if (std::size_t(data_.size() - pos_) < 2 * n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            out[i] =
                char16_t(std::uint8_t(data_[pos_ + 2 * i]) | (std::uint8_t(data_[pos_ + 2 * i + 1]) << 8));
        pos_ += qsizetype(2 * n);
        return true;
    }
    std::size_t left() const { return std::size_t(data_.size() - pos_); }

private:
    const QByteArray& data_;
    qsizetype pos_ = 0;
};

// Reads a whole record before judging its values, and returns false if it is cut short or a value
// is out of range. The run may be partly filled then, so the caller must drop it. The length is
// taken unchecked here; readBlocks compares the sum of the lengths with the text.
bool readRun(Reader& in, TextRun& run) {
    std::uint32_t length = 0, size = 0, format = 0, field = 0, serial = 0, handle = 0, scale = 0;
    std::uint32_t longs[5] = {};
    if (!in.u32(length) || !in.u32(size) || !in.u32(format) || !in.u32(field) || !in.u32(serial))
        return false;
    for (auto& v : longs)
        if (!in.u32(v))
            return false;
    LOGFONTW& f = run.logFont;
    for (BYTE* v : {&f.lfItalic, &f.lfUnderline, &f.lfStrikeOut, &f.lfCharSet, &f.lfOutPrecision,
                    &f.lfClipPrecision, &f.lfQuality, &f.lfPitchAndFamily})
        if (!in.u8(*v))
            return false;
    if (!in.chars(f.lfFaceName, 32) || !in.u32(handle) || !in.u32(scale) || !in.chars(run.secondFace, 64))
        return false;
    // A field number outside the marks' range would index past the marks and the record values.
    if (field > std::uint32_t(inplace::kFieldLinkLimit) || size == 0 || size > 0xFFFF)
        return false;
    // The faces come from outside the program and may fill their arrays without a terminator, so
    // the last unit is forced to zero.
    f.lfFaceName[31] = 0;
    run.secondFace[63] = 0;
    run.length = length;
    run.fontSize = size;
    run.format = format;
    run.markerFont = int(field);
    // The stored serial number, font handle and scale are read just to move past them; the run
    // starts with neutral values instead.
    run.serialRun = 0;
    f.lfHeight = LONG(size);
    f.lfWidth = LONG(longs[1]);
    f.lfEscapement = LONG(longs[2]);
    f.lfOrientation = LONG(longs[3]);
    f.lfWeight = LONG(longs[4]);
    run.runScale = 1.0f;
    return true;
}

// The blocks of the editor's format, read whole before anything is pasted: false for a damaged block.
bool readBlocks(const QByteArray& bytes, TextParagraphList& out) {
    Reader in(bytes);
    std::uint32_t n = 0;
    // Each block needs at least its four-byte size, so a count above a quarter of the remaining
    // bytes cannot be true. This keeps a damaged count from driving the loop.
    if (!in.u32(n) || n > in.left() / 4)
        return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t size = 0, chars = 0, runCount = 0;
        if (!in.u32(size))
            return false;
        // A block of size zero has no content behind it and adds no paragraph.
        if (size == 0)
            continue;
        // The size excludes its own four bytes and must hold at least the two counts, 8 bytes in
        // all. The character count is bounded by the block before a string of that length is
        // allocated.
        if (size > in.left() || size < 8 || !in.u32(chars) || chars > (size - 8) / 2)
            return false;
        auto p = std::make_unique<TextParagraph>();
        std::u16string text(chars, u'\0');
        // The size must match its parts exactly: 5 characters in one run take 8 + 10 + 248 = 266
        // bytes. The sum is done in 64 bits so that a huge run count cannot wrap round to a
        // matching value.
        if (!in.chars(text.data(), chars) || !in.u32(runCount) ||
            std::uint64_t(size) != 8 + 2 * std::uint64_t(chars) + kRunRecordSize * std::uint64_t(runCount))
            return false;
        std::vector<std::unique_ptr<TextRun>> runs;
        std::uint64_t covered = 0;
        for (std::uint32_t r = 0; r < runCount; ++r) {
            auto run = std::make_unique<TextRun>();
            if (!readRun(in, *run))
                return false;
            covered += run->length;
            runs.push_back(std::move(run));
        }
        // The runs have to cover the text without gap or excess. The loop below relies on this
        // when it indexes the text by run lengths.
        if (covered != chars || (chars > 0 && runs.empty()))
            return false;
        // A mark run is one placeholder character of its own field.
        std::uint32_t at = 0;
        for (const auto& run : runs) {
            // The length is tested first, so the character is looked up just for a run of length
            // 1, which the coverage check has placed inside the text.
            if (run->markerFont != 0 && (run->length != 1 || fieldNumberOfGlyph(text[at]) != run->markerFont))
                return false;
            at += run->length;
        }
        // A carriage return only closes a line; every line but the last is closed by one.
        const std::size_t returns = std::size_t(std::count(text.begin(), text.end(), kReturn));
        if (returns > 1 || (returns == 1 && text.back() != kReturn))
            return false;
        if (i + 1 < n && returns == 0)
            return false;
        std::vector<const TextRun*> list;
        for (const auto& run : runs)
            list.push_back(run.get());
        if (chars > 0) {
            if (!p->InsertText(text.data(), chars, 0, list))
                return false;
        } else if (!runs.empty()) {
            // An empty line still carries a font and format, kept as the attributes of its first
            // run.
            p->SetRunAttribute(*runs.front(), 0, 0);
        }
        out.push_back(std::move(p));
    }
    return true;
}

} // namespace

// The whole text copy of an edited object before and after one edit.
class CCmdMakeSnapshot : public CCommand {
public:
    // Must be built before the edit, because the constructor stores the text, selection and caret
    // as the state to go back to.
    CCmdMakeSnapshot(CEditInputWnd* editor, CWinTextLabelObject* target)
        : CCommand(static_cast<TextLabelObject*>(target)), editor_(editor), document_(editor->document()),
          object_(target), before_(editor->takeState()) {}

    // Changes no text: the edit has been made by then, and this stores its result as the state for
    // Redo. Running it before the edit would make Undo and Redo restore the same text.
    void Execute() override {
        if (editor_)
            after_ = editor_->takeState();
        modified();
    }
    void Undo() override { apply(before_); }
    void Redo() override { apply(after_); }

private:
    // While the editor is still open on the same object, the state goes back into the editor with
    // its selection and caret. Otherwise the text goes straight into the object, without the
    // carriage returns that the editor adds.
    void apply(const CEditInputWnd::State& state) {
        if (editor_ && editor_->editedObject() == object_)
            editor_->restoreState(state);
        else
            object_->SetParagraphs(inplace::withoutReturns(state.paragraphs));
        modified();
    }
    void modified() {
        if (document_)
            document_->SetModifiedFlag(true);
    }

    // Becomes null when the editor widget is destroyed, while the step itself can live on in the
    // document's history.
    QPointer<CEditInputWnd> editor_;
    FrameDocument* document_;     // the one document of the program, alive as long as its history
    CWinTextLabelObject* object_; // kept alive by the command's target reference
    CEditInputWnd::State before_, after_;
};

// Gives an empty reference when no object is being edited or the allocation fails, so callers must
// be ready for null.
RefPtr<CCommand> CEditInputWnd::makeSnapshot() {
    if (!m_pObject)
        return {};
    return RefPtr<CCommand>::adopt(new (std::nothrow) CCmdMakeSnapshot(this, m_pObject));
}

// Finds the step that typing and deleting share. An existing snapshot at the front of the open
// group, or else of the newest closed one, is reused so that its before state stays that of the
// first edit. Call it before changing the text, since a fresh snapshot records the text as it
// stands.
RefPtr<CCommand> CEditInputWnd::GetPendingSnapshot() {
    if (!m_pPendingHistory)
        return {};
    const CCommandHistory::CommandGroup* group = m_pPendingHistory->GetOpenGroup();
    CCommand* candidate = nullptr;
    if (group && !group->empty())
        candidate = group->front().get();
    else if (const auto* newest = m_pPendingHistory->GetNewestUndoGroup(); newest && !newest->empty())
        candidate = newest->front().get();
    // The cast gives null for a missing candidate as well as for another kind of command, and both
    // lead to a new snapshot.
    if (dynamic_cast<CCmdMakeSnapshot*>(candidate))
        return RefPtr<CCommand>::share(candidate);
    return makeSnapshot();
}

CCommandHistory* CEditInputWnd::documentHistory() const {
    return document_ ? document_->GetCommandHistory() : nullptr;
}

// Wraps the snapshot in a group of its own, so one undo of the document takes back the whole edit.
// The after state belongs to the finished text, so this comes after the change.
void CEditInputWnd::recordStep(CCommand* snapshot) {
    if (!snapshot)
        return;
    if (CCommandHistory* history = documentHistory()) {
        history->BeginGroup();
        history->AddCommand(snapshot);
        history->EndGroup();
    }
}

// Folds pending typing into one document step. Undoing the pending history brings back the text
// from before the typing, where the new snapshot takes its before state; redoing it brings the
// typed text back for the after state. If "abc" was typed into an empty text, the document gets
// one step from "" to "abc".
void CEditInputWnd::CommitEdit() {
    if (!m_pPendingHistory)
        return;
    // Edits of the event now running count as pending too.
    m_pPendingHistory->EndGroup();
    if (m_pPendingHistory->GetUndoCount() == 0)
        return;
    // The undo and redo below restore selection and caret from stored states, so the current ones
    // are saved here and put back at the end.
    const std::uint32_t point = m_nSelPoint, caret = m_nCaret;
    const int extent = m_nSelExtent;
    m_pPendingHistory->Undo();
    RefPtr<CCommand> snapshot = makeSnapshot();
    m_pPendingHistory->Redo();
    recordStep(snapshot.get());
    m_pPendingHistory->ClearAll();
    m_nSelPoint = point;
    m_nSelExtent = extent;
    m_nCaret = caret;
    placeCaret();
}

namespace {
// Tells text steps from the document's other steps, and gives false for a null group.
bool holdsSnapshot(const CCommandHistory::CommandGroup* group) {
    return group && std::any_of(group->begin(), group->end(), [](const RefPtr<CCommand>& c) {
               return dynamic_cast<CCmdMakeSnapshot*>(c.get()) != nullptr;
           });
}
} // namespace

// Commits first, so that text just typed is the step that gets undone. If the document's newest
// step is no text snapshot, nothing is undone and false declines the command.
bool CEditInputWnd::OnEditUndo() {
    kbxlog::info(u"MenuBar:Edit:Text:Undo:Click");
    CommitEdit();
    CCommandHistory* history = documentHistory();
    if (!history || !holdsSnapshot(history->GetNewestUndoGroup()))
        return false;
    history->Undo();
    update();
    return true;
}

bool CEditInputWnd::OnEditRedo() {
    kbxlog::info(u"MenuBar:Edit:Text:Redo:Click");
    CommitEdit();
    CCommandHistory* history = documentHistory();
    if (!history || !holdsSnapshot(history->GetNewestRedoGroup()))
        return false;
    history->Redo();
    update();
    return true;
}

void CEditInputWnd::OnEditCopy() {
    kbxlog::info(u"MenuBar:Edit:Text:Copy:Click");
    if (m_nSelExtent == 0 || m_paragraphs.empty())
        return;
    // A selection made backwards has a negative extent. Point 8 with extent -3 becomes point 5
    // with extent 3, the same characters, so that the code below can count forward.
    if (m_nSelExtent < 0) {
        m_nSelPoint -= std::uint32_t(-m_nSelExtent);
        m_nSelExtent = -m_nSelExtent;
    }
    const Located first = locate(m_nSelPoint), last = locate(m_nSelPoint + std::uint32_t(m_nSelExtent));
    QByteArray bytes;
    putU32(bytes, std::uint32_t(last.paragraph - first.paragraph + 1));
    for (std::size_t k = first.paragraph; k <= last.paragraph; ++k) {
        std::unique_ptr<TextParagraph> copy = CloneParagraph(*m_paragraphs[k]);
        if (!copy)
            return; // nothing goes to the clipboard
        // Cloned before the cuts below, which may leave the copy without runs.
        std::unique_ptr<TextRun> firstRun = copy->runs.empty() ? nullptr : copy->runs.front()->clone();
        std::uint32_t keep = copy->count;
        // On the last line just the part up to the selection's end is kept; if the selection also
        // starts there, that is the distance between both offsets. Earlier lines keep their text
        // through the carriage return.
        if (k == last.paragraph)
            keep = k == first.paragraph ? last.local - first.local : last.local;
        // The end is cut before the start, because removing the start would shift the offsets. In
        // "abcdef" with 2 to 5 selected, keep is 3: DeleteText(5, 1) leaves "abcde", then
        // DeleteText(0, 2) leaves "cde". The std::min stops the unsigned subtraction from
        // wrapping.
        if (k == last.paragraph)
            copy->DeleteText(keep + (k == first.paragraph ? first.local : 0),
                             copy->count -
                                 std::min(copy->count, keep + (k == first.paragraph ? first.local : 0)));
        if (k == first.paragraph)
            copy->DeleteText(0, first.local);
        // A line that contributes no characters still hands on its attributes through a run of
        // length zero, which readBlocks accepts for an empty block.
        if (copy->count == 0 && copy->runs.empty() && firstRun) {
            firstRun->length = 0;
            copy->runs.push_back(std::move(firstRun));
        }
        QByteArray block;
        putU32(block, copy->count);
        putChars(block, copy->text.data(), copy->count);
        putU32(block, std::uint32_t(copy->runs.size()));
        for (const auto& run : copy->runs)
            putRun(block, *run);
        putU32(bytes, std::uint32_t(block.size()));
        bytes.append(block);
    }
    // Only the editor's own format: other programs get no plain text of it.
    auto* data = new QMimeData;
    data->setData(inplace::kMimeType, bytes);
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

// Commits earlier typing first, so that the removal starts a pending step of its own and undoing
// the cut leaves that typing in place.
void CEditInputWnd::OnEditCut() {
    kbxlog::info(u"MenuBar:Edit:Text:Cut:Click");
    CommitEdit();
    OnEditCopy();
    OnEditDelete();
    update();
}

// Deletes the selection, or the character after the caret when nothing is selected. The step joins
// the pending history, so it is undone together with neighbouring typing once the next command
// commits it. At the end of the text without a selection it does nothing.
void CEditInputWnd::OnEditDelete() {
    kbxlog::info(u"MenuBar:Edit:Text:Delete:Click");
    if (!m_pObject || m_paragraphs.empty() || (m_nSelExtent == 0 && m_nCaret >= TotalLength()))
        return;
    RefPtr<CCommand> snapshot = GetPendingSnapshot();
    if (!snapshot)
        return;
    // The single character is turned into a selection of length 1, so both cases go through
    // DeleteSelection.
    if (m_nSelExtent == 0) {
        m_nSelPoint = m_nCaret;
        m_nSelExtent = 1;
    } else if (m_nSelExtent < 0) {
        // For a backward selection the caret and the point both move to its lower end: point 8
        // with extent -3 gives 5.
        m_nCaret = m_nSelPoint = m_nSelPoint - std::uint32_t(-m_nSelExtent);
        m_nSelExtent = -m_nSelExtent;
    }
    DeleteSelection();
    addPending(snapshot.get());
    update();
}

// The caret goes to the start of the text, not the end, while the extent covers the full length.
void CEditInputWnd::OnEditSelectAll() {
    kbxlog::info(u"MenuBar:Edit:Text:Select All:Click");
    m_nCaret = m_nSelPoint = 0;
    m_nSelExtent = int(TotalLength());
    placeCaret();
    notifyFormat();
    UpdateCaret();
    UpdateTypingRun();
    update();
}

// Adds up run lengths rather than runs, so a run that holds several marks counts in full. Null
// counts the whole text.
int CEditInputWnd::CountFieldLinks(const TextParagraph* paragraph) const {
    int count = 0;
    auto add = [&count](const TextParagraph& p) {
        for (const auto& run : p.runs)
            if (run->markerFont != 0)
                count += int(run->length);
    };
    if (paragraph)
        add(*paragraph);
    else
        for (const auto& p : m_paragraphs)
            add(*p);
    return count;
}

std::uint32_t CEditInputWnd::CheckFieldLinkLimit(int k) {
    // The limit is for the label, so links outside this text count too. With 10 elsewhere and 11
    // here, one more makes 22 and passes; two more make 23 and are refused.
    if (m_nOtherFieldLinks + CountFieldLinks() + k <= inplace::kFieldLinkLimit)
        return 0;
    ShowErrorCodeMessage(kFieldLinkRefused, this, mb::ICONWARNING);
    setFocus();
    return kFieldLinkRefused;
}

// Pasting "ab" with a return and then "cd" between X and Y gives "Xab" with its return and "cdY",
// the caret before Y. The first paragraph is inserted at the caret, the text behind it is set
// aside as the tail, the others follow as new lines, and the tail joins the last one. Later
// entries of incoming are moved into the text, so the caller must not read them afterwards. The
// editor must hold at least one paragraph.
void CEditInputWnd::insertParagraphsAtCaret(TextParagraphList& incoming) {
    // Text that ends with a line break ends with an empty line, so that the target line is split at it
    // rather than left with a carriage return inside.
    if (!incoming.empty() && incoming.back()->count > 0 &&
        incoming.back()->text[incoming.back()->count - 1] == kReturn) {
        auto empty = std::make_unique<TextParagraph>();
        if (!incoming.back()->runs.empty())
            empty->SetRunAttribute(*incoming.back()->runs.back(), 0, 0);
        incoming.push_back(std::move(empty));
    }
    std::unique_ptr<TextParagraph> tail;
    for (std::size_t i = 0; i < incoming.size(); ++i) {
        TextParagraph& source = *incoming[i];
        // Looked up anew on each pass, as the caret has moved on and the list has grown.
        const Located at = locate(m_nCaret);
        TextParagraph& p = *m_paragraphs[at.paragraph];
        if (i == 0) {
            std::vector<const TextRun*> runs;
            for (const auto& r : source.runs)
                runs.push_back(r.get());
            if (source.count > 0)
                p.InsertText(source.text.data(), source.count, at.local, runs);
            if (incoming.size() > 1) {
                // The tail is taken after the insertion, so the cut lies behind the inserted
                // characters: offset 1 plus 3 characters is 4.
                const std::uint32_t cut = at.local + source.count;
                tail = CloneParagraph(p);
                if (tail) {
                    tail->DeleteText(0, cut);
                    // With nothing behind the caret the tail is empty, and it takes the attributes
                    // of the character before the cut so that the new last line keeps a font.
                    if (tail->count == 0 && tail->runs.empty())
                        if (const TextRun* r = p.FindRunAt(cut > 0 ? cut - 1 : 0))
                            tail->SetRunAttribute(*r, 0, 0);
                }
                p.DeleteText(cut, p.count - cut);
            }
            m_nCaret += source.count;
            measureUnlessFit(p);
        } else {
            m_paragraphs.insert(m_paragraphs.begin() + std::ptrdiff_t(at.paragraph + 1),
                                std::move(incoming[i]));
            // The extra 1 steps over the position of the paragraph boundary. In the example the
            // caret goes from 4, behind the first line's return, to 4 + 2 + 1 = 7, the end of
            // "cd".
            m_nCaret += m_paragraphs[at.paragraph + 1]->count + 1;
            measureUnlessFit(*m_paragraphs[at.paragraph + 1]);
        }
    }
    // The tail goes in behind the caret, which is not moved, so the caret ends between the pasted
    // text and the old text.
    if (tail) {
        const Located at = locate(m_nCaret);
        TextParagraph& p = *m_paragraphs[at.paragraph];
        std::vector<const TextRun*> runs;
        for (const auto& r : tail->runs)
            runs.push_back(r.get());
        if (tail->count > 0)
            p.InsertText(tail->text.data(), tail->count, at.local, runs);
        measureUnlessFit(p);
    }
    m_nSelPoint = m_nCaret;
    m_nSelExtent = 0;
}

// Prefers the editor's own blocks and falls back to plain text when the clipboard has none. The
// blocks are read completely before the text is touched.
void CEditInputWnd::OnEditPaste() {
    kbxlog::info(u"MenuBar:Edit:Text:Paste:Click");
    if (!m_pObject || m_paragraphs.empty())
        return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return;
    if (!data->hasFormat(inplace::kMimeType)) {
        PasteText(false);
        return;
    }
    TextParagraphList incoming;
    if (!readBlocks(data->data(inplace::kMimeType), incoming)) {
        // A damaged block changes nothing; the user hears of it as the object clipboard reports one.
        ShowErrorCodeMessage(kErrorUnreadable, this, mb::ICONWARNING);
        setFocus();
        return;
    }
    CommitEdit();
    // Taken after the commit and before the selection goes, so one undo brings the replaced text
    // back but leaves earlier typing alone.
    RefPtr<CCommand> snapshot = makeSnapshot();
    if (m_nSelExtent != 0)
        DeleteSelection();
    // Paragraphs whose marks would pass the label's limit are left out.
    TextParagraphList kept;
    int added = 0;
    for (auto& p : incoming) {
        const int links = CountFieldLinks(p.get());
        // The kept paragraphs are not in the text yet, so their links are added to the request.
        // Marks in the deleted selection no longer count by now.
        if (links > 0 && CheckFieldLinkLimit(added + links) != 0)
            continue;
        added += links;
        kept.push_back(std::move(p));
    }
    if (!kept.empty()) {
        // The pasted text takes the alignments and the orientation of the place it goes to.
        const Located at = locate(m_nCaret);
        const TextRun* here = m_paragraphs[at.paragraph]->FindRunAt(at.local > 0 ? at.local - 1 : 0);
        // Bits 12 to 23 come from the character before the caret, or from the fixed value if no
        // run is found there; the other bits stay those of the pasted run. A pasted 0x123005 at a
        // place with 0x211000 becomes 0x211005.
        const std::uint32_t imposed = here ? here->format & 0xFFF000 : 0x211000;
        for (auto& p : kept)
            for (auto& run : p->runs)
                run->format = (run->format & ~0xFFF000u) | imposed;
        insertParagraphsAtCaret(kept);
    }
    UpdateLayout();
    UpdateTypingRun();
    placeCaret();
    UpdateCaret();
    // Recorded even when no paragraph was kept, since the selection may have been deleted.
    recordStep(snapshot.get());
    update();
}

void CEditInputWnd::PasteText(bool replaceAll) {
    if (!m_pObject || m_paragraphs.empty())
        return;
    CommitEdit();
    RefPtr<CCommand> snapshot = makeSnapshot();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    std::u16string text = data->text().toStdU16String();
    std::replace(text.begin(), text.end(), u'\t', u' ');
    std::vector<std::u16string> lines;
    // Cuts the text into lines and gives each one that ended in a break a single carriage return,
    // the form the paragraphs use. "a", CR LF, "b" becomes "a" with a return and a plain "b". A
    // break at the very end yields no further entry; insertParagraphsAtCaret adds the empty line
    // for it.
    while (!text.empty()) {
        std::size_t at = text.find(u"\r\n");
        std::size_t skip = 2;
        if (at == std::u16string::npos) {
            at = text.find(u'\r');
            skip = 1;
        }
        if (at == std::u16string::npos)
            at = text.find(u'\n');
        if (at == std::u16string::npos) {
            lines.push_back(text);
            break;
        }
        std::u16string line = text.substr(0, at);
        line += kReturn;
        lines.push_back(std::move(line));
        text.erase(0, at + skip);
    }
    if (lines.empty())
        return;
    if (replaceAll) {
        // Selects the text from 0 to its full length, so that the usual deletion empties it.
        m_nSelPoint = 0;
        m_nCaret = TotalLength();
        m_nSelExtent = int(m_nCaret);
        if (m_nCaret > 0)
            DeleteSelection();
    } else if (m_nSelExtent != 0) {
        DeleteSelection();
    }
    std::unique_ptr<TextRun> run = runForTyping();
    TextParagraphList incoming;
    for (const std::u16string& line : lines) {
        auto p = std::make_unique<TextParagraph>();
        if (line.empty() || !p->InsertStyledText(line.data(), std::uint32_t(line.size()), 0, *run))
            p->SetRunAttribute(*run, 0, 0);
        incoming.push_back(std::move(p));
    }
    insertParagraphsAtCaret(incoming);
    UpdateLayout();
    placeCaret();
    UpdateTypingRun();
    UpdateCaret();
    recordStep(snapshot.get());
    update();
}

// Copies the typing attributes, or takes a default run if there are none. Length, marker and
// serial number are cleared so that new text does not become part of a field mark.
std::unique_ptr<TextRun> CEditInputWnd::runForTyping() const {
    std::unique_ptr<TextRun> run = m_pTypingRun ? m_pTypingRun->clone() : std::make_unique<TextRun>();
    run->length = 0;
    run->markerFont = 0;
    run->serialRun = 0;
    return run;
}

void CEditInputWnd::OnInsertFieldLink(int field) {
    if (field < 1 || field > inplace::kFieldLinkLimit)
        return;
    std::u16string log = u"MenuBar:Object:Insert Field-link:";
    log += fieldName(field);
    log += u":Click";
    kbxlog::info(log);
    // Refused before the commit and the snapshot, so a link over the limit leaves text and history
    // as they were.
    if (CheckFieldLinkLimit(1) != 0)
        return;
    if (m_paragraphs.empty()) {
        ShowErrorCodeMessage(kNoParagraph, this, 0);
        setFocus();
        return;
    }
    CommitEdit();
    RefPtr<CCommand> snapshot = makeSnapshot();
    if (m_nSelExtent != 0)
        DeleteSelection();
    const Located at = locate(m_nCaret);
    TextParagraph& p = *m_paragraphs[at.paragraph];
    const TextRun* here = p.FindRunAt(at.local);
    // The mark looks like the character at the caret, or like typed text if no run is found there.
    std::unique_ptr<TextRun> mark = here ? here->clone() : runForTyping();
    // A mark is exactly one placeholder character whose glyph matches the run's field number.
    // readBlocks rejects copied runs that break this rule.
    mark->length = 1;
    mark->serialRun = 0;
    mark->markerFont = field;
    const char16_t glyph = glyphOfFieldNumber(field);
    p.InsertStyledText(&glyph, 1, at.local, *mark);
    measureUnlessFit(p);
    recordStep(snapshot.get());
    ++m_nCaret;
    m_nSelPoint = m_nCaret;
    UpdateTypingRun();
    placeCaret();
    UpdateCaret();
    update();
}

// Field 0 is taken as field 1. The caret moves to the drop point and the selection is collapsed
// first; otherwise the insertion would delete the text that was selected before the drag.
void CEditInputWnd::OnDropFieldLink(int field, QPoint point) {
    if (field == 0)
        field = 1;
    m_nCaret = PointToCaretIndex(point, nullptr);
    placeCaret();
    UpdateCaret();
    m_nSelPoint = m_nCaret;
    m_nSelExtent = 0;
    OnInsertFieldLink(field);
    UpdateTypingRun();
    setFocus();
}

std::unique_ptr<QMenu> CEditInputWnd::BuildContextMenu() {
    auto menu = std::make_unique<QMenu>(this);
    // The string lists popups parted by semicolons, each a title, a colon and command ids parted
    // by commas. One like "A:33102,0,33103;B:33105" would put two commands with a separator
    // between them in the menu itself and the third in a submenu B.
    const QStringList popups = resourceString(65536 + 153).split(u';', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < popups.size(); ++i) {
        // Splitting at the last colon lets a title contain colons; an entry without one is
        // skipped.
        const qsizetype colon = popups[i].lastIndexOf(u':');
        if (colon < 0)
            continue;
        QMenu* into = i == 0 ? menu.get() : menu->addMenu(popups[i].left(colon));
        for (const QString& item : popups[i].mid(colon + 1).split(u',')) {
            const std::uint32_t id = item.toUInt();
            // toUInt also gives 0 for text that is no number, so such an item becomes a separator
            // too.
            if (id == 0) {
                into->addSeparator();
                continue;
            }
            QAction* action = into->addAction(commandMenuText(id));
            action->setObjectName(QString::number(id));
            action->setData(id);
            CommandUI ui(id);
            if (OnUpdateCmdMsg(ui))
                action->setEnabled(ui.enabled());
            else if (CKBXApp* app = CKBXApp::instance())
                action->setEnabled(app->router().update(id).enabled());
        }
    }
    return menu;
}

void CEditInputWnd::runMenuCommand(std::uint32_t id) {
    if (HasCmdHandler(id))
        OnCmdMsg(id);
    else if (CKBXApp* app = CKBXApp::instance())
        app->router().execute(id);
}

void CEditInputWnd::contextMenuEvent(QContextMenuEvent* event) {
    // The menu owns the chosen action, so it has to live until the command id has been read.
    // Closing the menu without a choice gives null and runs nothing.
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    if (QAction* chosen = menu->exec(event->globalPos()))
        runMenuCommand(chosen->data().toUInt());
}

// Moves just the drawn caret point. m_nCaret stays as it is, so calling this with show false puts
// the caret back where it was before the drag.
int CEditInputWnd::OnFieldDropFeedback(bool show, QPoint point) {
    caretPoint_ = CharIndexToPoint(show ? PointToCaretIndex(point, nullptr) : m_nCaret, false);
    update();
    return 0;
}

void CEditInputWnd::dragEnterEvent(QDragEnterEvent* event) {
    // Qt sends move events to a widget once it has accepted the enter event, so entering applies
    // the same test as moving.
    dragMoveEvent(event);
}

void CEditInputWnd::dragMoveEvent(QDragMoveEvent* event) {
    if (dbui::fieldOfPayload(event->mimeData()) <= 0) {
        event->ignore();
        return;
    }
    OnFieldDropFeedback(true, event->position().toPoint());
    event->acceptProposedAction();
}

void CEditInputWnd::dragLeaveEvent(QDragLeaveEvent*) {
    OnFieldDropFeedback(false, QPoint());
}

void CEditInputWnd::dropEvent(QDropEvent* event) {
    const int field = dbui::fieldOfPayload(event->mimeData());
    // The drag caret is taken back before the payload is judged, so a refused drop leaves the real
    // caret showing.
    OnFieldDropFeedback(false, QPoint());
    if (field <= 0) {
        event->ignore();
        return;
    }
    OnDropFieldLink(field, event->position().toPoint());
    event->acceptProposedAction();
}

void CEditInputWnd::registerCommands() {
    // Undo and redo may decline, either because no edit is open or because the document's next
    // step is no text step.
    onCommandMayDecline(inplace::kUndo, [this] { return isEditing() && OnEditUndo(); });
    onCommandMayDecline(inplace::kRedo, [this] { return isEditing() && OnEditRedo(); });
    onCommand(inplace::kCut, [this] { OnEditCut(); });
    onCommand(inplace::kCopy, [this] { OnEditCopy(); });
    onCommand(inplace::kPaste, [this] { OnEditPaste(); });
    onCommand(inplace::kDelete, [this] { OnEditDelete(); });
    onCommand(inplace::kSelectAll, [this] { OnEditSelectAll(); });
    // The ids run parallel to the field numbers: 33534 inserts field 1 and 33555 field 22. The id
    // is captured by value because the loop variable moves on.
    for (std::uint32_t id = inplace::kFieldLinkFirst; id <= inplace::kFieldLinkLast; ++id)
        onCommand(id, [this, id] { OnInsertFieldLink(int(id - inplace::kFieldLinkFirst) + 1); });
    onUpdate(inplace::kUndo, [this](CommandUI& ui) {
        CCommandHistory* history = documentHistory();
        // Pending typing counts too, as OnEditUndo commits it before undoing. The test looks at
        // step counts and not at their kind, so an enabled command can still decline.
        ui.Enable((history && history->GetUndoCount() > 0) ||
                  (m_pPendingHistory && m_pPendingHistory->GetUndoCount() > 0));
    });
    onUpdate(inplace::kRedo, [this](CommandUI& ui) {
        CCommandHistory* history = documentHistory();
        ui.Enable((history && history->GetRedoCount() > 0) ||
                  (m_pPendingHistory && m_pPendingHistory->GetRedoCount() > 0));
    });
    onUpdate(inplace::kCut, [this](CommandUI& ui) { ui.Enable(m_nSelExtent != 0); });
    onUpdate(inplace::kCopy, [this](CommandUI& ui) { ui.Enable(m_nSelExtent != 0); });
    onUpdate(inplace::kPaste, [](CommandUI& ui) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // Accepts the same two formats that OnEditPaste and PasteText read.
        ui.Enable(data && (data->hasFormat(inplace::kMimeType) || data->hasText()));
    });
    onUpdate(inplace::kDelete,
             [this](CommandUI& ui) { ui.Enable(m_nSelExtent != 0 || m_nCaret < TotalLength()); });
    onUpdate(inplace::kSelectAll, [this](CommandUI& ui) { ui.Enable(TotalLength() > 0); });
}
