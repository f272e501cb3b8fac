#pragma once
// CKBXView: the one view of the label document. A scroll area that shows the open label at a zoom factor,
// with the two rulers beside it. Every paint draws the label-type picture and the objects through the label
// drawer into a buffer of the whole scroll size and copies the visible part in one transfer; the window is
// never erased, so drag feedback does not flicker.
//
// Planes: label units (the model's, 96 per inch at zoom 1), canvas pixels (the drawer's canvas at 96 dpi
// times the zoom), label pixels (canvas pixels from the label rectangle's corner), document points (client
// points plus the scroll position) and client points.

#include "app/commands/EditDocument.h"
#include "app/frame/CommandRouter.h"
#include "app/render/CKbxLabelDrawer.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CFormatToolBar;
class CKBXDoc;
class CEditInputWnd;
class CMainFrame;
class InPlaceFormatTarget;
class InPlaceTextLayout;
class GroupLabelObject;
class Label;
class LabelObject;
class CRulerView;
class CWinLabelObject;
class LabelObject;
class QComboBox;
class QMenu;

class CKBXView : public QAbstractScrollArea, public CommandTarget, public EditView {
public:
    static constexpr int kRulerThickness = 20;
    static constexpr std::uint32_t kZoomFirstCommand = 33210;
    static constexpr std::uint32_t kZoomCombo = 40502;
    static constexpr std::uint32_t kUnitMetric = 33217;
    static constexpr std::uint32_t kUnitImperial = 33218;
    static constexpr std::uint32_t kShowRuler = 33208;
    static constexpr std::uint32_t kShowOutline = 33209;
    // The zoom steps by index: 0 automatic, then 200 % to 25 %.
    static constexpr std::array<float, 7> kZoomTable{0.0f, 2.0f, 1.5f, 1.0f, 0.75f, 0.5f, 0.25f};
    // Tried in this order by the automatic zoom.
    static constexpr std::array<float, 4> kFitZooms{1.0f, 0.75f, 0.5f, 0.25f};
    static const QColor kBackground;

    // Where the canvas stands in the scroll area and how large the scroll area is.
    struct Placement {
        int scrollWidth = 0, scrollHeight = 0;
        QPoint origin;
    };
    static Placement placeCanvas(int clientWidth, int clientHeight, int canvasWidth, int canvasHeight,
                                 int band);
    // The automatic zoom for a label of W x H pixels at zoom, in a client area of cx x cy.
    static float fitZoom(int labelWidth, int labelHeight, float zoom, int cx, int cy, int margin);

    CKBXView(CKBXDoc* document, QWidget* parent);
    ~CKBXView() override;

    CKBXDoc* GetDocument() const { return document_; }

    // The first update: the rulers (children of the view's parent), the saved zoom, the zoom box's step.
    void OnInitialUpdate();
    void OnUpdate();

    void OnZoomCommand(int id);
    void OnZoomComboSelChange();
    void OnZoomComboCommand();
    void OnUnitCommand(std::uint32_t id);
    void OnShowRuler();
    void OnShowOutline();
    void ApplyZoomStep(int index);
    float ComputeFitZoom(int cx, int cy);
    void LayoutRulers();
    void UpdateScrollSizes();
    // Converts a client point into label pixels in place.
    void ClientToLabel(QPoint& point) const;

    // Mouse editing (CKBXViewMouse.cpp). Points are label pixels unless named otherwise.
    void OnLButtonDown(Qt::KeyboardModifiers keys, QPoint client);
    void OnMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers keys, QPoint client);
    void OnLButtonUp(Qt::KeyboardModifiers keys, QPoint client);
    // True when a cursor was set for the pointer at client.
    bool OnSetCursor(QPoint client);
    void KeepOverhangMargin(QPoint& point);
    void ClampSelectionDrag(QPoint& point);
    void ClampLineDrag(QPoint& point);
    void FitAddRect();
    // Cuts the segment from the fixed end (x1, y1) to (x2, y2) at the label's edges; rect is the segment's
    // box on entry and the cut box on return. The edges found are returned as bits 1 left, 2 top, 4 right,
    // 8 bottom, with their points in cuts (same order).
    int ClipLineToLabel(int x1, int y1, int x2, int y2, QRect& rect, int corner, std::array<QPoint, 4>* cuts);
    // The label's size in label pixels.
    QSize labelPixels() const;
    const QCursor* GetAddModeCursor() const;
    bool GetObjectCursor(CWinLabelObject* object, QPoint point, int selectedCount, Qt::CursorShape& shape);
    void AutoScrollToPoint(QPoint document);

    // Object commands (CKBXViewObjects.cpp).
    void OnAddObject(std::uint32_t id);
    void CreateObjectFromDrag();
    // A new label's set-up: one text object over the whole label, its default text.
    void ResetView();
    void OnDeleteObjects();
    // The editing side's per-kind steps: create (before a new object is added) and property (the dialog
    // for the selection). A step returns 0 when the user cancelled or nothing changed; unset: no step.
    using ObjectStep = std::function<int(std::int32_t kind, const std::vector<LabelObject*>& objects)>;
    static void setCreateStep(ObjectStep step);
    static void setPropertyStep(ObjectStep step);
    static constexpr std::uint32_t kDeleteCommand = 33106;
    static constexpr int kObjectLimit = 20;
    static constexpr std::uint32_t kAddFirstCommand = 33400;
    static constexpr std::uint32_t kAddLastCommand = 33409;

    // Arrange commands (CKBXViewArrange.cpp).
    static constexpr std::uint32_t kOrderFirst = 33514;    // forward, backward, to front, to back
    static constexpr std::uint32_t kPositionFirst = 33518; // top, middle, bottom, left, centre, right
    static constexpr std::uint32_t kAlignFirst = 33524;    // top, bottom, left, right
    static constexpr std::uint32_t kRotateFirst = 33528;   // 0, 90, 180, 270 degrees
    static constexpr std::uint32_t kGroupCommand = 33532;
    static constexpr std::uint32_t kUngroupCommand = 33533;
    void OnPositionCommand(std::uint32_t id);
    void OnAlignCommand(std::uint32_t id);
    void OnRotateCommand(std::uint32_t id);
    static void OnUpdateRotate(CommandUI& ui);
    void OnGroup();
    void OnUngroup();
    void OnOrderCommand(std::uint32_t id);
    static void OnUpdateOrder(CommandUI& ui);

    // Clipboard (CKBXViewClipboard.cpp). Copy is true when the objects are on the clipboard.
    static constexpr std::uint32_t kCutCommand = 33102;
    static constexpr std::uint32_t kCopyCommand = 33103;
    static constexpr std::uint32_t kPasteCommand = 33104;
    bool OnEditCopy();
    void OnEditCut();
    void OnEditPaste();

    // Context menu, double click and selection commands (CKBXViewSelection.cpp).
    static constexpr std::uint32_t kSelectAllCommand = 33105;
    static constexpr std::uint32_t kPropertyCommand = 33500;
    static constexpr std::uint32_t kEditContentsFirst = 50000; // 49999 + kind
    // Kind 8 (outside the object kinds) builds the label's menu.
    std::unique_ptr<QMenu> BuildContextMenu(std::int32_t kind);
    void OnContextMenu(QPoint screen);
    void OnLButtonDblClk(QPoint client);
    void OnEditObjectContents(std::uint32_t id);
    void OnSelectAll();
    void OnObjectProperty();
    // The edit-contents step of the editing side (barcode editor, image and frame choosers, ...).
    static void setEditContentsStep(ObjectStep step);
    // Print commands.
    static constexpr std::uint32_t kPrintLabel = 33008;
    static constexpr std::uint32_t kPrintDataFile = 33009;
    void OnPrintLabel();
    void OnPrintDataFile();
    // The print copy's default text object, or a text over the whole label appended for this print (added).
    LabelObject* FindOrAddDefaultText(Label* printLabel, bool& added);
    // The object numbered n in the pre-order walk of the group's tree, numbering from first; null for none.
    static LabelObject* FindObjectByOrder(GroupLabelObject* group, int n, int first);
    // Carries the serial values of the print copy's objects back to the same objects of the open label.
    void CopySerialState(GroupLabelObject* group, int& number);
    // A record's text as the lines of File Print: CR LF and LF become CR, every line but the last keeps it.
    static std::vector<std::u16string> SplitRecordLines(const std::u16string& text);
    // The record selection of File Print: the texts of the records marked for printing; false when cancelled.
    using RecordSelectionDialog = bool (*)(const std::u16string& path, std::vector<std::u16string>& marked);
    static void setRecordSelectionDialog(RecordSelectionDialog dialog);

    // In-place editing (CKBXViewInPlace.cpp). With an object: opens it in the editor; null: ends a visible
    // edit and gives the typed text to the object. Nonzero on success.
    int EditTextObject(LabelObject* object);
    void PlaceEditor();
    void InsertFieldLink(int field);
    // Copied text of the capture tool replaces the default text object's text; 1 without a label.
    int OnCopyTextNotify();
    // A database record shown in every object (-1 none).
    int OnApplyRecord(int recordIndex);
    bool OnQueryFieldLinkDrop(QPoint screen);
    int OnFieldLinkDrop(int field, QPoint screen);
    // The editor while a text is open in it (the format commands and toolbar act on it then), else null.
    InPlaceFormatTarget* inPlaceTarget();
    CEditInputWnd* inPlaceEditorWindow();
    // The editor's commands, offered before the view's while it is shown.
    CommandTarget* editorCommandTarget();
    std::function<std::unique_ptr<InPlaceTextLayout>()> editorLayoutForTests_;

    // EditView.
    void DeselectAll() override;
    void SetZoomLevel(float zoom) override;
    void UpdateFormatToolBar() override;

    // Text format commands (CKBXViewFormat.cpp): the toolbar shows the selection's format, and a chosen
    // format goes to the selected text-like objects (one command each) or to the in-place editor's text.
    static constexpr std::uint32_t kFontNameBox = 40500, kFontSizeBox = 40501;
    static constexpr std::uint32_t kFormatFirst = 33900, kFormatLast = 33912;
    static constexpr std::uint32_t kAlignmentFirst = 34000, kAlignmentLast = 34005;
    // 0, or 1 when an output is missing or the view has no document.
    int GetSelectionFormat(std::int32_t* kind, std::vector<LabelObject*>* list, std::uint64_t* mask);
    void ApplyFormatToSelection(std::uint32_t id);
    void ApplyFormatToEditor(std::uint32_t id);
    void UpdateFormatCommandUI(CommandUI& ui, int* enabled, int* check);
    // Flag 0 stores the selection (false); flag 1 is true when the selection differs from the stored one.
    static bool RememberSelection(int flag);
    void OnFontNameSelected();
    void OnFontNameFocus();
    void OnFontNameEdited();
    void OnFontSizeSelected();
    void OnFontSizeFocus();
    void OnFontSizeEdited();
    void OnFormatButton(std::uint32_t id);
    // A notification of the toolbar's boxes: list choice (1), accepted text (6), lost focus (0x200).
    void OnFormatBoxNotify(std::uint32_t id, int code);
    // The in-place editor's format side while an edit is open, null otherwise; the editor installs it.
    using InPlaceFormatSource = std::function<InPlaceFormatTarget*()>;
    static void setInPlaceFormatSource(InPlaceFormatSource source);
    CFormatToolBar* formatToolBar() const;

    // The buffer the last paint drew (the whole scroll size, document points).
    const QImage& paintedBuffer() const { return buffer_; }
    // Draws the whole scroll area into the buffer, as a paint does.
    const QImage& renderBuffer();

    float m_fZoom = 1.0f;
    int m_bAutoZoom = 0;
    int m_nAddMode = -1;
    int m_nHitCode = 0;
    QPoint m_ptDragStart, m_ptDragCurrent;
    QPoint m_ptOrigin;
    std::unique_ptr<CKbxLabelDrawer> m_pDrawer;
    QRect m_rcRubberBand;
    CRulerView* m_pHorzRuler = nullptr;
    CRulerView* m_pVertRuler = nullptr;
    int m_bConstrain = 0;
    int m_bCheckTextFit = 0;
    int m_nRecordIndex = -1;
    int m_bSkipDeleteConfirm = 0;
    LabelObject* m_pClickedObject = nullptr;
    int m_nSavedBeginCorner = 0;
    // Selection changes announced to the object pane.
    int m_nSelectionSyncs = 0;
    CMainFrame* m_pFrame = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    // A field dragged from the database grid links into the one selected text or barcode under it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void registerObjectCommands();
    void registerArrangeCommands();
    void registerClipboardCommands();
    void registerSelectionCommands();
    // The press's work on one object: the hit test, the line's begin corner, the selection.
    void HitObjectOnPress(LabelObject* object, QPoint point, Qt::KeyboardModifiers keys, int selectedAtPress,
                          bool& hitFound, bool& changed);
    void sendSelectionSync();
    void registerPrintCommands();
    void registerFormatCommands();
    void registerInPlaceCommands();
    QRect editorRect(LabelObject* object) const;
    int rulerBand() const;
    QComboBox* zoomCombo() const;
    void rebuildCanvas();
    void setScrollSizes(int sx, int sy);
    void DrawLabel(CDC& dc);
    void DrawDragFrame(CDC& dc, const QRect& rect);
    int scrollX() const;
    int scrollY() const;

    CKBXDoc* document_;
    QImage buffer_;
    int scrollWidth_ = 0, scrollHeight_ = 0;
    bool capture_ = false;
    // The line whose begin corner the press swapped, until the release records the swap.
    LabelObject* swappedLine_ = nullptr;
    CEditInputWnd* m_pEditor = nullptr; // a child of the viewport, made on the first edit
};
