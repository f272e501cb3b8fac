/*
 * Shows the current label in a scrollable viewport, centred between optional rulers, and handles
 * its zoom, unit, ruler and outline commands. Zoom, canvas, origin and scroll ranges depend on
 * each other in that order: the drawer rebuilds its canvas for m_fZoom, placeCanvas derives the
 * origin and scroll size from the canvas size, and the rulers and in-place editor then follow the
 * origin. Painting renders the whole scroll area into buffer_ and copies out the visible part. The
 * label is fetched from the label manager at each use, so the view holds no pointer to it, while
 * unit, ruler and outline choices live in the application object.
 */
#include "app/frame/CKBXView.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/CRulerView.h"
#include "app/render/CWinLabelObject.h"

#include <QApplication>
#include <QComboBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Both log tables are indexed by zoom step, so their order has to match kZoomTable and the entries
// of the zoom box: step 0 is automatic, step 4 logs 75%.
const char16_t* const kZoomMenuLog[] = {u"MenuBar:Show:Zoom:Auto:Click", u"MenuBar:Show:Zoom:200%:Click",
                                        u"MenuBar:Show:Zoom:150%:Click", u"MenuBar:Show:Zoom:100%:Click",
                                        u"MenuBar:Show:Zoom:75%:Click",  u"MenuBar:Show:Zoom:50%:Click",
                                        u"MenuBar:Show:Zoom:25%:Click"};
const char16_t* const kZoomComboLog[] = {u"FormatToolbar:Zoom:Auto:Click", u"FormatToolbar:Zoom:200%:Click",
                                         u"FormatToolbar:Zoom:150%:Click", u"FormatToolbar:Zoom:100%:Click",
                                         u"FormatToolbar:Zoom:75%:Click",  u"FormatToolbar:Zoom:50%:Click",
                                         u"FormatToolbar:Zoom:25%:Click"};

constexpr int kDrawerResolution = 96;

Label* currentLabel() {
    LabelManager* labels = LabelManager::GetInstance();
    return labels ? labels->getCurrentLabel() : nullptr;
}

CKBXApp* application() {
    return CKBXApp::instance();
}

// Does nothing when there is no application or no endTextEdit hook is installed, so callers need
// no check of their own.
void endInPlaceEditing() {
    if (CKBXApp* app = application(); app && app->setup().endTextEdit)
        app->setup().endTextEdit();
}

} // namespace

const QColor CKBXView::kBackground(241, 241, 235);

// Per axis, a canvas that fits beside the ruler band is centred in the rest of the client area; a
// larger one widens the scroll area and starts right at the band. With cw 800 and band 20, w 400
// gives scrollWidth 800 and x = (800 - 400 - 20) / 2 + 20 = 210, while w 1000 gives scrollWidth
// 1020 and x = 20.
CKBXView::Placement CKBXView::placeCanvas(int cw, int ch, int w, int h, int band) {
    Placement p;
    p.scrollWidth = w > cw - band ? w + band : cw;
    p.scrollHeight = h > ch - band ? h + band : ch;
    p.origin = QPoint((p.scrollWidth - w - band) / 2 + band, (p.scrollHeight - h - band) / 2 + band);
    return p;
}

// labelWidth and labelHeight are pixels measured at zoom, so dividing by zoom brings them back to
// 100% before each candidate is tried. A label 300 wide at zoom 1.5 would be 400 wide at 2.0. The
// first entry of kFitZooms that fits wins, so the order of that table decides the result.
float CKBXView::fitZoom(int labelWidth, int labelHeight, float zoom, int cx, int cy, int margin) {
    if (zoom <= 0)
        return kFitZooms.back();
    for (const float f : kFitZooms) {
        const int w = static_cast<int>(float(labelWidth) * f / zoom);
        const int h = static_cast<int>(float(labelHeight) * f / zoom);
        // The comparison is strict: a label exactly as large as the free space counts as too
        // large, and the next candidate is tried.
        if (w < cx - margin && h < cy - margin)
            return f;
    }
    // When no candidate fits, the last one is used and the scroll bars cover the rest.
    return kFitZooms.back();
}

CKBXView::CKBXView(CKBXDoc* document, QWidget* parent)
    : QAbstractScrollArea(parent), m_pDrawer(std::make_unique<CKbxLabelDrawer>()), document_(document) {
    setObjectName(QStringLiteral("KBXView"));
    setFrameShape(QFrame::NoFrame);
    // renderBuffer fills every pixel of the viewport, so Qt can skip clearing it first, which
    // would flicker.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    // showOutline is static and thus shared by all drawers; the application's value is copied in
    // here so that the first paint already follows it.
    if (const CKBXApp* app = application())
        CKbxLabelDrawer::showOutline = app->OutlineShown;

    for (std::uint32_t id = kZoomFirstCommand; id < kZoomFirstCommand + kZoomTable.size(); ++id) {
        onCommand(id, [this, id] { OnZoomCommand(static_cast<int>(id)); });
        onUpdate(id, [this, id](CommandUI& ui) {
            const std::size_t index = id - kZoomFirstCommand;
            // The exact float comparison works because a chosen step copies its value unchanged
            // from kZoomTable. In automatic mode just the first item is checked, even if the
            // fitted zoom equals one of the steps.
            ui.SetCheck(m_bAutoZoom ? index == 0 : kZoomTable[index] == m_fZoom);
        });
    }
    for (std::uint32_t id : {kUnitMetric, kUnitImperial}) {
        onCommand(id, [this, id] { OnUnitCommand(id); });
        onUpdate(id, [id](CommandUI& ui) {
            const CKBXApp* app = application();
            const int unit = app ? app->MeasureUnit : 0;
            ui.SetCheck((id == kUnitMetric && unit == 0) || (id == kUnitImperial && unit == 1));
        });
    }
    onCommand(kShowRuler, [this] { OnShowRuler(); });
    onUpdate(kShowRuler, [this](CommandUI& ui) { ui.SetCheck(rulerBand() != 0); });
    onCommand(kShowOutline, [this] { OnShowOutline(); });
    onUpdate(kShowOutline, [](CommandUI& ui) { ui.SetCheck(CKbxLabelDrawer::showOutline != 0); });
    registerObjectCommands();
    registerArrangeCommands();
    registerClipboardCommands();
    registerSelectionCommands();
    registerPrintCommands();
    registerFormatCommands();
    registerInPlaceCommands();
}

CKBXView::~CKBXView() {
    delete m_pVertRuler;
    delete m_pHorzRuler;
}

// The band counts only when both rulers exist and neither is hidden. isHidden is asked rather than
// isVisible, so a parent window that is not shown yet does not turn the band into 0.
int CKBXView::rulerBand() const {
    return m_pHorzRuler && m_pVertRuler && !m_pHorzRuler->isHidden() && !m_pVertRuler->isHidden()
               ? kRulerThickness
               : 0;
}

QComboBox* CKBXView::zoomCombo() const {
    return m_pFrame ? m_pFrame->zoomCombo() : nullptr;
}

int CKBXView::scrollX() const {
    return horizontalScrollBar()->value();
}

int CKBXView::scrollY() const {
    return verticalScrollBar()->value();
}

// Has to run after a change of m_fZoom and before canvasWidth, canvasHeight or printArea are read,
// since those describe the canvas built last.
void CKBXView::rebuildCanvas() {
    m_pDrawer->UpdateCanvas(nullptr, currentLabel(), kDrawerResolution, m_fZoom, FALSE);
}

// The bars run from 0 to the part of the content that does not fit: content 1020 wide in a client
// area of 800 scrolls from 0 to 220. Content that fits gives the range 0 to 0.
void CKBXView::setScrollSizes(int sx, int sy) {
    scrollWidth_ = sx;
    scrollHeight_ = sy;
    const QSize client = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, sx - client.width()));
    horizontalScrollBar()->setPageStep(std::max(1, client.width()));
    verticalScrollBar()->setRange(0, std::max(0, sy - client.height()));
    verticalScrollBar()->setPageStep(std::max(1, client.height()));
}

// A zoom of 0 or less keeps the current zoom and its stored setting, but the canvas and the layout
// are still renewed.
void CKBXView::SetZoomLevel(float zoom) {
    const int band = rulerBand();
    if (zoom > 0) {
        m_fZoom = zoom;
        kbxlog::debug(u"Set Zoom Level:Call");
        // The setting holds whole percent, cut off rather than rounded: 0.75 is stored as 75.
        if (AppSettingManager* settings = AppSettingManager::GetInstance())
            settings->userSettings.zoomLevel = static_cast<std::int16_t>(zoom * 100.0f);
    }
    rebuildCanvas();
    const QSize client = viewport()->size();
    const Placement p = placeCanvas(client.width(), client.height(), m_pDrawer->canvasWidth(),
                                    m_pDrawer->canvasHeight(), band);
    setScrollSizes(p.scrollWidth, p.scrollHeight);
    m_ptOrigin = p.origin;
    // Setting the ranges can move a scroll bar and so run scrollContentsBy while m_ptOrigin still
    // holds the old value; this call places the rulers again with the new origin.
    LayoutRulers();
    PlaceEditor();
    viewport()->update();
}

// Renews the layout from the canvas as it stands, without rebuilding it or changing the zoom. It
// suits changes of the client area or the ruler band.
void CKBXView::UpdateScrollSizes() {
    const QSize client = viewport()->size();
    const Placement p = placeCanvas(client.width(), client.height(), m_pDrawer->canvasWidth(),
                                    m_pDrawer->canvasHeight(), rulerBand());
    setScrollSizes(p.scrollWidth, p.scrollHeight);
    m_ptOrigin = p.origin;
    LayoutRulers();
}

void CKBXView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const QSize client = viewport()->size();
    if (m_bAutoZoom) {
        const float fit = ComputeFitZoom(client.width(), client.height());
        if (fit != m_fZoom) {
            // The in-place editor is closed before the scale changes under it. SetZoomLevel then
            // does the whole layout itself, hence the early return.
            endInPlaceEditing();
            SetZoomLevel(fit);
            return;
        }
    }
    UpdateScrollSizes();
    PlaceEditor();
    viewport()->update();
}

// The pixels are not shifted as in a usual scroll area; the repaint copies another part of the
// buffer, and the rulers and the editor are moved to match.
void CKBXView::scrollContentsBy(int, int) {
    LayoutRulers();
    PlaceEditor();
    viewport()->update();
}

bool CKBXView::viewportEvent(QEvent* event) {
    // The paint covers the whole client area: nothing is erased.
    return QAbstractScrollArea::viewportEvent(event);
}

// Turns a viewport point into pixels from the corner of the print area, still at the current zoom.
// With origin 210, scroll 30 and area.left 5, the corner lies at 185, so a client x of 300 becomes
// 115.
void CKBXView::ClientToLabel(QPoint& point) const {
    const RECT& area = m_pDrawer->printArea();
    point.rx() -= m_ptOrigin.x() - scrollX() + int(area.left);
    point.ry() -= m_ptOrigin.y() - scrollY() + int(area.top);
}

void CKBXView::LayoutRulers() {
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    // The rulers are siblings of the view, not children, so they are placed in the parent's
    // coordinates and raised to stay above the view.
    const QRect client = geometry();
    const int inch = application() && application()->MeasureUnit != 0 ? 1 : 0;
    if (m_pHorzRuler) {
        const int height = std::min(client.height(), kRulerThickness);
        m_pHorzRuler->setGeometry(client.left() + kRulerThickness, client.top(),
                                  std::max(0, client.width() - kRulerThickness), height);
        // The ruler's own zero lies kRulerThickness right of the view's edge, so that much is
        // taken off the origin.
        m_pHorzRuler->setState(m_fZoom, m_ptOrigin.x() - kRulerThickness, scrollX(), inch,
                               CRulerView::kHorizontal);
        m_pHorzRuler->raise();
    }
    if (m_pVertRuler) {
        const int width = std::min(client.width(), kRulerThickness);
        m_pVertRuler->setGeometry(client.left(), client.top() + kRulerThickness, width,
                                  std::max(0, client.height() - kRulerThickness));
        m_pVertRuler->setState(m_fZoom, m_ptOrigin.y() - kRulerThickness, scrollY(), inch,
                               CRulerView::kVertical);
        m_pVertRuler->raise();
    }
}

void CKBXView::OnInitialUpdate() {
    if (!m_pFrame)
        m_pFrame = CKBXDoc::mainFrame();
    if (!m_pHorzRuler && parentWidget()) {
        m_pHorzRuler = new CRulerView(parentWidget());
        m_pHorzRuler->m_nOrientation = CRulerView::kHorizontal;
        m_pVertRuler = new CRulerView(parentWidget());
        m_pVertRuler->m_nOrientation = CRulerView::kVertical;
        const CKBXApp* app = application();
        if (app && app->RulerShown == 0) {
            m_pHorzRuler->hide();
            m_pVertRuler->hide();
        }
    }
    kbxlog::debug(u"Get Zoom Level:Call");
    // The stored zoom serves as the scale for the first measurement; OnZoomCommand(-1) then
    // replaces it by the step in the zoom box, or by the automatic fit when there is no box.
    if (const AppSettingManager* settings = AppSettingManager::GetInstance())
        m_fZoom = float(settings->userSettings.zoomLevel) / 100.0f;
    if (m_fZoom <= 0)
        m_fZoom = 1.0f;
    OnZoomCommand(-1);
}

// A repaint is enough to show edits, because DrawLabel rebuilds the canvas each time.
void CKBXView::OnUpdate() {
    viewport()->update();
}

// An id of -1 means the start of the view: the step comes from the zoom box and nothing is logged.
// An id outside the table falls back to automatic.
void CKBXView::OnZoomCommand(int id) {
    QComboBox* combo = zoomCombo();
    const bool fromStart = id == -1;
    if (fromStart)
        id = static_cast<int>(kZoomFirstCommand) +
             (combo && combo->currentIndex() >= 0 ? combo->currentIndex() : 0);
    int index = id - static_cast<int>(kZoomFirstCommand);
    if (index < 0 || index >= static_cast<int>(kZoomTable.size()))
        index = 0;
    m_bAutoZoom = index == 0 ? 1 : 0;
    if (combo && combo->currentIndex() != index) {
        // Without the blocker, the box would report this change as a choice by the user and set
        // the zoom a second time.
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(index);
    }
    const QSize client = viewport()->size();
    SetZoomLevel(m_bAutoZoom ? ComputeFitZoom(client.width(), client.height())
                             : kZoomTable[std::size_t(index)]);
    endInPlaceEditing();
    if (!fromStart)
        kbxlog::info(kZoomMenuLog[index]);
}

void CKBXView::OnZoomComboSelChange() {
    QComboBox* combo = zoomCombo();
    // An empty selection, index -1, is clamped to 0 and so means automatic.
    const int index = combo ? std::clamp(combo->currentIndex(), 0, int(kZoomTable.size()) - 1) : 0;
    m_bAutoZoom = index == 0 ? 1 : 0;
    ApplyZoomStep(index);
    endInPlaceEditing();
    kbxlog::info(kZoomComboLog[index]);
}

// Differs from OnZoomComboSelChange in leaving in-place editing open.
void CKBXView::OnZoomComboCommand() {
    QComboBox* combo = zoomCombo();
    const int index = combo ? std::clamp(combo->currentIndex(), 0, int(kZoomTable.size()) - 1) : 0;
    m_bAutoZoom = index == 0 ? 1 : 0;
    ApplyZoomStep(index);
    kbxlog::info(kZoomComboLog[index]);
}

// Reads m_bAutoZoom, so the caller has to set it for the same index first; when it is set, the
// table value is ignored.
void CKBXView::ApplyZoomStep(int index) {
    if (index < 0 || index >= static_cast<int>(kZoomTable.size()))
        index = 0;
    const QSize client = viewport()->size();
    SetZoomLevel(m_bAutoZoom ? ComputeFitZoom(client.width(), client.height())
                             : kZoomTable[std::size_t(index)]);
}

// The canvas is rebuilt first so that printArea matches m_fZoom, the scale fitZoom divides by. The
// zoom itself stays unchanged.
float CKBXView::ComputeFitZoom(int cx, int cy) {
    const int margin = rulerBand();
    rebuildCanvas();
    const RECT& area = m_pDrawer->printArea();
    return fitZoom(int(area.right - area.left), int(area.bottom - area.top), m_fZoom, cx, cy, margin);
}

void CKBXView::OnUnitCommand(std::uint32_t id) {
    CKBXApp* app = application();
    if (!app)
        return;
    if (id == kUnitMetric) {
        app->MeasureUnit = 0;
        kbxlog::info(u"MenuBar:Show:Unit:Metric:Click");
    } else {
        app->MeasureUnit = 1;
        kbxlog::info(u"MenuBar:Show:Unit:Imperial:Click");
    }
    kbxlog::debug(u"Set Show Unit(mm/Inch):Call");
    // The setting counts from 1: metric, 0 in the application, is stored as 1 and imperial as 2.
    if (AppSettingManager* settings = AppSettingManager::GetInstance())
        settings->factorySettings.displayUnit = app->MeasureUnit + 1;
    LayoutRulers();
    viewport()->update();
}

void CKBXView::OnShowRuler() {
    kbxlog::info(u"MenuBar:Show:Ruler:Click");
    for (CRulerView* ruler : {m_pHorzRuler, m_pVertRuler})
        if (ruler)
            ruler->setVisible(ruler->isHidden());
    if (CKBXApp* app = application())
        app->RulerShown = app->RulerShown ? 0 : 1;
    // Toggling the rulers changes the band, which moves the origin and the scroll ranges; the zoom
    // is kept.
    UpdateScrollSizes();
    viewport()->update();
}

void CKBXView::OnShowOutline() {
    kbxlog::info(u"MenuBar:Show:Outline:Click");
    CKbxLabelDrawer::showOutline = CKbxLabelDrawer::showOutline ? 0 : 1;
    if (CKBXApp* app = application())
        app->OutlineShown = CKbxLabelDrawer::showOutline;
    viewport()->update();
}

// Visits the root's direct objects and does not descend into groups.
void CKBXView::DeselectAll() {
    if (Label* label = currentLabel(); label && label->root)
        for (const auto& object : label->root->objects())
            if (CWinLabelObject* drawing = CWinLabelObject::from(object.get()))
                drawing->SetSelected(0);
    viewport()->update();
}

void CKBXView::DrawDragFrame(CDC& dc, const QRect& rect) {
    QPainter& painter = dc.painter();
    painter.save();
    // White combined by exclusive or inverts what lies below, so the frame shows on light and dark
    // ground alike.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // With a pen one pixel wide, drawRect covers one pixel more than the width and height; the
    // adjustment keeps the frame inside rect.
    painter.drawRect(rect.normalized().adjusted(0, 0, -1, -1));
    painter.restore();
}

// Draws in scroll-area coordinates, without the scroll offset, which paintEvent applies when
// copying. Besides the label it draws at most one kind of drag feedback: the shape being added,
// the outlines of selected objects being moved or sized, or the rubber band.
void CKBXView::DrawLabel(CDC& dc) {
    Label* label = currentLabel();
    if (!document_ || !label)
        return;
    rebuildCanvas();
    const QSize client = viewport()->size();
    const Placement p = placeCanvas(client.width(), client.height(), m_pDrawer->canvasWidth(),
                                    m_pDrawer->canvasHeight(), rulerBand());
    m_ptOrigin = p.origin;
    LayoutRulers();
    const POINT origin{m_ptOrigin.x(), m_ptOrigin.y()};
    m_pDrawer->DrawBackground(&dc, &origin);
    m_pDrawer->DrawLabelObjects(label->root ? &label->root->objects() : nullptr, &dc, &origin);

    const RECT& area = m_pDrawer->printArea();
    const QPoint labelCorner(m_ptOrigin.x() + int(area.left), m_ptOrigin.y() + int(area.top));
    QPainter& painter = dc.painter();
    bool dragDrawn = false;
    if (m_nAddMode != -1) {
        // Two null points mean that no drag has begun, so there is no shape to show yet.
        if (!m_ptDragStart.isNull() || !m_ptDragCurrent.isNull()) {
            painter.save();
            painter.translate(labelCorner);
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(Qt::NoBrush);
            // The line keeps its two end points as dragged, since normalizing them as for the
            // rectangle would lose its slope.
            if (m_nAddMode == 5)
                painter.drawLine(m_ptDragStart, m_ptDragCurrent);
            else
                painter.drawRect(QRect(m_ptDragStart, m_ptDragCurrent).normalized());
            painter.restore();
        }
        // Set even when no shape was drawn, so that add mode does not show a rubber band.
        dragDrawn = true;
    } else if (m_nHitCode != 0) {
        const std::vector<LabelObject*> selected = CKBXDoc::GetSelectedObjects();
        if (!selected.empty()) {
            dragDrawn = true;
            painter.save();
            painter.translate(labelCorner);
            painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            const QPoint d = m_ptDragCurrent - m_ptDragStart;
            for (LabelObject* object : selected) {
                CWinLabelObject* drawing = CWinLabelObject::from(object);
                if (!drawing)
                    continue;
                FloatPair pos, size;
                drawing->GetPosition(pos, m_fZoom);
                drawing->GetSize(size, m_fZoom);
                float x = pos.x, y = pos.y, w = size.x, h = size.y;
                // Body is compared as a whole, while the sides are bits that can combine. Dragging
                // Top and Left by (10, 5) gives x + 10, w - 10, y + 5, h - 5, so the opposite
                // corner stays in place. The objects themselves are not changed here.
                if (m_nHitCode == HitCode::Body) {
                    x += float(d.x());
                    y += float(d.y());
                } else {
                    if (m_nHitCode & HitCode::Top) {
                        y += float(d.y());
                        h -= float(d.y());
                    }
                    if (m_nHitCode & HitCode::Left) {
                        x += float(d.x());
                        w -= float(d.x());
                    }
                    if (m_nHitCode & HitCode::Bottom)
                        h += float(d.y());
                    if (m_nHitCode & HitCode::Right)
                        w += float(d.x());
                }
                painter.drawRect(QRectF(x, y, w, h));
            }
            painter.restore();
        }
    }
    if (!dragDrawn) {
        // The rectangle is renewed even when both points are equal and no frame is drawn, so it
        // does not keep an earlier drag.
        m_rcRubberBand = QRect(m_ptDragStart, m_ptDragCurrent).normalized();
        if (m_ptDragStart != m_ptDragCurrent)
            DrawDragFrame(dc, m_rcRubberBand);
    }
}

// Covers the whole scroll area, not just the visible part, and at least the viewport. If the
// drawing surface cannot be created, the previous image is returned.
const QImage& CKBXView::renderBuffer() {
    const QSize client = viewport()->size();
    const int width = std::max(scrollWidth_, client.width());
    const int height = std::max(scrollHeight_, client.height());
    CDC dc(std::max(1, width), std::max(1, height), CDC::Depth::Color);
    if (!dc.isValid())
        return buffer_;
    // The same colour as kBackground; the two have to be changed together.
    dc.FillSolidRect(RECT{0, 0, width, height}, RGB(241, 241, 235));
    DrawLabel(dc);
    buffer_ = dc.image().copy();
    return buffer_;
}

void CKBXView::paintEvent(QPaintEvent*) {
    renderBuffer();
    QPainter painter(viewport());
    painter.drawImage(QPoint(0, 0), buffer_, QRect(QPoint(scrollX(), scrollY()), viewport()->size()));
    // The texts that did not fit are told about once the paint is over; while the view has the focus the
    // check also runs without a request, and then drops the overflow marks.
    QWidget* focus = QApplication::focusWidget();
    if (m_pFrame && (m_bCheckTextFit == 1 || (focus && (focus == this || focus == viewport()))))
        QTimer::singleShot(0, m_pFrame, [frame = m_pFrame, focus = QPointer<QWidget>(focus)] {
            frame->OnCheckTextFit(focus.data());
        });
}
