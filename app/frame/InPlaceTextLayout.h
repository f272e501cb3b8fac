#pragma once
// How the in-place editor measures, fits and draws its copy of a text: the character boxes it maps caret
// and selection indexes through come from here. The application's layout is the text renderer of the edited
// object; tests give the editor a layout with fixed boxes.

#include "app/render/CTextRenderer.h"

#include "app/render/CDC.h"

#include <memory>

class InPlaceTextLayout {
public:
    virtual ~InPlaceTextLayout() = default;
    // Fills the paragraph's boxes, line widths and height for the text box (logical units).
    virtual void measure(TextParagraph& paragraph, const RECT& box) = 0;
    // Shrink-to-fit: sets the runs' shrink factors so the text fits width x height, and lays it out.
    virtual void fit(TextParagraphList& paragraphs, int width, int height) = 0;
    // Completes a run's font description from its faces, size and style.
    virtual void completeFont(TextRun& run) = 0;
    // The character height of the run's font at zoom 1, for the caret.
    virtual int lineHeight(const TextRun& run) = 0;
    // Draws the paragraph at the canvas's transform, the box in logical units.
    virtual void draw(TextParagraph& paragraph, CDC& dc, const RECT& box, int selectionStart,
                      int selectionLength) = 0;
};

// The application's layout: the renderer of the edited object on a screen canvas.
std::unique_ptr<InPlaceTextLayout> makeRendererLayout(CTextRenderer* renderer);
