#pragma once
// CEditInputWnd: the in-place text editor the view shows over a text object. It edits a private copy of the
// object's paragraphs and measures, draws and hit-tests that copy itself; the view copies it back when the
// edit ends. Positions are global indexes: every paragraph's characters plus one position per paragraph
// boundary, every paragraph but the last ending with a carriage return. Typing since the last command gathers
// in a pending history of one step, which the next command commits to the document's history as one step.

#include "Models/core/Label/LabelObject/KbxLabelObject.h"
#include "app/commands/CCommandHistory.h"
#include "app/frame/CommandRouter.h"
#include "app/frame/InPlaceFormatTarget.h"
#include "app/frame/InPlaceTextLayout.h"
#include "app/render/CTextRenderer.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CWinTextLabelObject;
class FrameDocument;
class LabelObject;
class QMenu;

namespace inplace {
inline constexpr std::uint32_t kUndo = 33100, kRedo = 33101, kCut = 33102, kCopy = 33103, kPaste = 33104,
                               kSelectAll = 33105, kDelete = 33106;
inline constexpr std::uint32_t kFieldLinkFirst = 33534, kFieldLinkLast = 33555;
inline constexpr int kFieldLinkLimit = 22;
inline constexpr int kWindowId = 3399;
// The editor's own clipboard data: paragraph blocks of characters and 248-byte run records.
inline constexpr char kMimeType[] = "application/x-kbx-styled-text";

// The objects keep a paragraph per line without its carriage return; the editor keeps the return as the
// last character of every line but the last.
void addReturns(TextParagraphList& paragraphs);
TextParagraphList withoutReturns(const TextParagraphList& paragraphs);
} // namespace inplace

class CEditInputWnd : public QWidget, public CommandTarget, public InPlaceFormatTarget {
public:
    explicit CEditInputWnd(QWidget* parent);
    ~CEditInputWnd() override;

    // Where the editor's steps go and what a field-link refusal counts against; set by the view.
    void setDocument(FrameDocument* document) { document_ = document; }
    // Tests measure with fixed boxes; null: the edited object's renderer.
    void setLayoutForTests(std::function<std::unique_ptr<InPlaceTextLayout>()> make);
    // Sent after every caret, selection or format change (the view refreshes the format toolbar).
    std::function<void()> onFormatChanged;
    // Escape: the view ends the editing (the text typed so far is kept); Escape itself is no character.
    std::function<void()> onEndRequested;

    // Window, caret and input.
    void BeginEdit(LabelObject* object, int otherFieldLinks);
    void UpdateLayout();
    QPoint CharIndexToPoint(std::uint32_t index, bool trailing);
    std::uint32_t PointToCaretIndex(QPoint point, bool* trailing);
    std::uint32_t PointToCharIndex(QPoint point);
    void DeleteSelection();
    void UpdateTypingRun();
    void UpdateCaret();
    void RemeasureAll();
    void MoveCaretToPoint(bool extend, QPoint point);
    void InsertCharAt(char16_t ch, std::size_t paragraph, std::uint32_t local);
    void HandleControlChar(char16_t ch);
    void OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void OnChar(char16_t ch);
    void OnLButtonDown(Qt::KeyboardModifiers modifiers, QPoint point);
    void OnMouseMove(QPoint point);
    void OnLButtonUp(QPoint point);
    void OnLButtonDblClk();
    // The arrow over the one selected field-link mark (it can be dragged) and during its drag; else the
    // I-beam.
    void OnSetCursor(QPoint point);

    // Editing commands and snapshots.
    void CommitEdit();
    bool OnEditUndo();
    bool OnEditRedo();
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnEditDelete();
    void OnEditSelectAll();
    void OnInsertFieldLink(int field);
    void OnDropFieldLink(int field, QPoint point);
    // Pastes clipboard text as lines in the typing attributes; replaceAll first removes the whole text.
    void PasteText(bool replaceAll);
    int CountFieldLinks(const TextParagraph* paragraph = nullptr) const;
    // 0, or 0x10000 after telling the user that k more links would pass the label's limit.
    std::uint32_t CheckFieldLinkLimit(int k);

    // Formatting.
    void ApplyFormat(const TextFormatChange& change);
    TextFormatInfo GetSelectionFormat(std::uint32_t* uniform) const;
    void applyFormat(const TextFormatChange& change) override { ApplyFormat(change); }
    TextFormatInfo currentFormat(std::uint32_t* uniform) const override {
        return GetSelectionFormat(uniform);
    }

    // Menu 153: the editing commands, then the alignments as submenus. Commands the editor has no handler for
    // (the alignments) go to the application's route.
    std::unique_ptr<QMenu> BuildContextMenu();
    void runMenuCommand(std::uint32_t id);
    // The database grid's field drag: every field may drop here; the caret shows where it would land.
    int OnQueryFieldDrop() const { return 1; }
    int OnFieldDropFeedback(bool show, QPoint point);

    // Ends the edit: the typed text is committed and goes into the object.
    void EndEdit();
    bool isEditing() const { return m_pObject != nullptr; }
    CWinTextLabelObject* editedObject() const { return m_pObject; }

    // The text copy, as plain characters (paragraphs joined by their carriage returns).
    std::u16string plainText() const;
    std::uint32_t TotalLength() const;
    std::uint32_t selectionStart() const;
    std::uint32_t selectionLength() const;
    TextParagraphList& paragraphs() { return m_paragraphs; }
    const TextRun* typingRun() const { return m_pTypingRun.get(); }
    CCommandHistory* pendingHistory() const { return m_pPendingHistory.get(); }
    QPoint caretPoint() const { return caretPoint_; }

    int m_nCaretWidth = 1;
    int m_nCaretHeight = 12;
    std::uint32_t m_nSelPoint = 0;
    int m_nSelExtent = 0;
    std::uint32_t m_nCaret = 0;
    float m_fZoom = 1.0f;
    int m_nTextOffsetY = 0;
    float m_fBaseScale = 1.0f;
    int m_bOverwrite = 0;
    int m_bWarnShrinkMessage = 1;
    int m_bWarnShrinkOther = 1;
    int m_nFieldDrag = 0;
    int m_nOtherFieldLinks = 0;
    int m_bShrinkToFit = 0;
    int m_bShrinkWarnArmed = 0;
    // Whether the option to warn when a text is shrunk to fit is on; unset: the user settings say.
    std::function<bool()> shrinkWarningOption;

    // The snapshot step's access to the editor's state.
    struct State {
        TextParagraphList paragraphs;
        std::uint32_t selPoint = 0, caret = 0;
        int selExtent = 0;
    };
    State takeState() const;
    void restoreState(const State& state);
    FrameDocument* document() const { return document_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // A field dragged from the database grid shows the caret where it would go and links there on drop.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class CCmdMakeSnapshot;
    struct Located {
        std::size_t paragraph = 0;
        std::uint32_t local = 0;
        std::uint32_t start = 0;
    };
    Located locate(std::uint32_t index) const;
    std::uint32_t paragraphStart(std::size_t k) const;
    bool endsWithReturn(std::size_t k) const;
    // An index after a paragraph's closing carriage return moves on (forward) or back onto it.
    std::uint32_t skipAfterReturn(std::uint32_t index, bool forward) const;
    float shrinkFactor() const;
    RECT textBox() const;
    void measure(TextParagraph& paragraph);
    void measureUnlessFit(TextParagraph& paragraph);
    void placeCaret();
    void notifyFormat();
    InPlaceTextLayout& layout();
    void registerCommands();
    RefPtr<CCommand> GetPendingSnapshot();
    RefPtr<CCommand> makeSnapshot();
    void recordStep(CCommand* snapshot);
    // Adds a typing or delete step to the pending history's group.
    void addPending(CCommand* snapshot);
    CCommandHistory* documentHistory() const;
    // Puts paragraphs (the first into the caret's, the rest after it) at the caret.
    void insertParagraphsAtCaret(TextParagraphList& incoming);
    std::unique_ptr<TextRun> runForTyping() const;
    void applyFormatToRange(const TextFormatChange& change);
    void applyFormatToRun(const TextFormatChange& change, const TextRun& oldRun, TextRun& newRun);

    FrameDocument* document_ = nullptr;
    CWinTextLabelObject* m_pObject = nullptr;
    RefPtr<LabelObject> keepObject_; // the edited object lives while the edit is open
    std::unique_ptr<CCommandHistory> m_pPendingHistory;
    std::unique_ptr<TextRun> m_pTypingRun;
    TextParagraphList m_paragraphs;
    std::function<std::unique_ptr<InPlaceTextLayout>()> makeLayout_;
    std::unique_ptr<InPlaceTextLayout> layout_;
    QPoint caretPoint_;
    bool caretShown_ = false;
    bool capture_ = false;
    int inEvent_ = 0; // the editor's own events: their edits gather into the group the event opened
    std::uint32_t dragMark_ = 0;
};
