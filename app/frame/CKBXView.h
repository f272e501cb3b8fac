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
#include <QImage>
#include <QPoint>
#include <QRect>

#include <array>
#include <memory>
#include <string>
#include <vector>

class CKBXDoc;
class CMainFrame;
class GroupLabelObject;
class Label;
class LabelObject;
class CRulerView;
class QComboBox;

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

    // EditView.
    void DeselectAll() override;
    void SetZoomLevel(float zoom) override;
    void UpdateFormatToolBar() override {}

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
    CMainFrame* m_pFrame = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    void registerPrintCommands();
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
};
