#pragma once
// The 96-dpi layouts of the utility's and the printing preferences' pages at the screen's resolution.

class QWidget;

// A length of a 96-dpi layout at the screen's resolution: 16 * scale is 20 at 120 dpi (a scale factor of
// whole pixels would leave every layout at its 96-dpi size up to 191 dpi).
struct ScreenScale {
    int dpi = 96;
};
inline int operator*(int length, ScreenScale scale) {
    return length * scale.dpi / 96;
}
inline int operator*(ScreenScale scale, int length) {
    return length * scale;
}

// The primary screen's logical resolution, at least 96 dpi (96 without a screen).
ScreenScale PrimaryScreenScale();
// A resolution PrimaryScreenScale gives instead of the screen's (0: the screen's again), so that tests show
// the pages as a screen of that resolution does.
void SetScreenDpiInstead(int dpi);

// A page built from its 96-dpi template at the scale: its size and the place of every control on it, and of
// the controls on its sub-pages and boxes, each relative to its parent (lists, drop-downs and number fields
// place their own parts).
void ScaleTemplate(QWidget* page, ScreenScale scale);

// A page built from a template, its texts set (in the user's language, at the screen's font): each caption,
// label or drop-down list whose text needs more room than the template gives grows to it, and what follows it
// on its line moves along by as much (labels of one column grow together, so that the controls after them
// stay in line); a label of several lines grows about its middle. The boxes around moved controls and the
// page grow to hold them with their margins. A page whose texts fit keeps the template's places.
void FitTemplateTexts(QWidget* page);
