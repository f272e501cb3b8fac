#pragma once
// CKbxLabelDrawer: turns a label into pixels. It works out the canvas and print area of a label for a
// resolution and zoom, can keep an off-screen canvas for it (a 1-bit one the size of the print area for
// printing), draws the label's background (label-type image with its shadow, print-area outline, caption) and
// draws the label's objects clipped to the print area, then their selection frames above them all.
//
// The label's size and margins are in 1/300 inch; object geometry in 1/96 inch. The drawer keeps the canvas
// and the label-type images between calls and rebuilds them only when an input changed.

#include "Models/core/Label/KbxLabel.h"
#include "app/render/CDC.h"

#include <QImage>

#include <memory>
#include <vector>

class KBXLabelType;

class CKbxLabelDrawer {
public:
    using ObjectList = std::vector<RefPtr<LabelObject>>;

    // The view's show-outline option: outline of the print area and of each object's box on screen.
    static int showOutline;

    CKbxLabelDrawer();
    ~CKbxLabelDrawer();
    CKbxLabelDrawer(const CKbxLabelDrawer&) = delete;
    CKbxLabelDrawer& operator=(const CKbxLabelDrawer&) = delete;

    // Recomputes the geometry; with a reference canvas also rebuilds the off-screen canvas (1-bit and the
    // size of the print area when monochrome, else of the reference's depth). FALSE when nothing had to
    // change or an allocation failed.
    BOOL UpdateCanvas(CDC* referenceDC, Label* label, int resolution, float scale, BOOL monochrome);
    // Into dc, or the canvas when dc is null, at origin ((0, 0) when null).
    void DrawBackground(CDC* dc, const POINT* origin);
    // The objects (the children of the root group; null: none), clipped to the print area.
    void DrawLabelObjects(const ObjectList* objects, CDC* dc, const POINT* origin);
    // A box-sized 32-bit image with alpha showing the label scaled to fit, or null.
    static std::unique_ptr<QImage> RenderThumbnail(Label* label, RECT box, const ObjectList* objects);
    void ReleaseCanvas();

    CDC* canvasDC() const { return canvasDC_.get(); }
    int canvasWidth() const { return canvasWidth_; }
    int canvasHeight() const { return canvasHeight_; }
    const RECT& printArea() const { return printArea_; }
    // What a monochrome canvas leaves out around the print area, in its dots (left, top, right and bottom
    // margins); zero for a colour canvas, which holds the whole label.
    const RECT& printMargins() const { return printMargins_; }
    // The white dots a printed monochrome canvas gets around it (canvas sides, before any turn), so that the
    // print lies where it lies on the label: the printer starts at the label's edge and centres the image
    // on the head, so the margins along the feed are fed as white rows and, across the head, the wider
    // margin gets the difference of the two. turn: the canvas is turned by 90 degrees for the paper, its
    // width running along the feed. Nothing for a folded label, whose halves fill it.
    RECT placedMargins(bool turn, bool folded) const;
    // The monochrome canvas drawn again at factor from its top-left (the printer's reduction, fit width or
    // scale); a factor of 1, or a colour canvas, stays as it is. A dot keeps its ink where at least half of
    // it was covered, so that thin lines survive a reduction.
    void ReduceCanvas(double factor);
    // The label's dots across the print head (the canvas with its margins; its height when turned).
    int DotsAcrossHead(bool turn) const;
    // The scale handed to the objects: device pixels per 1/96 inch.
    float objectScale() const { return float(resolution_) / 96.0f * scale_; }

private:
    void loadTypeImages();

    std::unique_ptr<CDC> canvasDC_;
    QImage typeImage_;
    QImage shadowImage_;
    int canvasWidth_ = 0, canvasHeight_ = 0;
    int resolution_ = 0;
    float scale_ = 0;
    int outline_ = 0;
    RECT printArea_{};
    RECT printMargins_{};
    Label* label_ = nullptr;
    std::shared_ptr<KBXLabelType> labelType_;
    int orientation_ = 0, labelForm_ = 0;
    int labelTypeId_ = 0;
};
