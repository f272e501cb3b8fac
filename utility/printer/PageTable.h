#pragma once
// The pages of the utility window per mode: printer mode has all seven, display mode Information and
// Memory Switch.

#include <string>
#include <vector>

struct PageTableRow {
    int pageIndex = -1;
    int buttonId = -1;
    std::u16string name; // the tab button's caption, filled when the window starts
    int selected = 0;
    int shown = 0;
};

inline constexpr int kPageCount = 7;
enum PageIndex {
    kPageInformation,
    kPageMemorySwitch,
    kPagePrintJob,
    kPageTestPrint,
    kPageNvImage,
    kPageCodepage,
    kPageOthers
};

// The built-in table of a mode (1 display mode), without its end row.
const std::vector<PageTableRow>& PageTable(int mode);
// Whether a page gets a window in a mode.
bool PagePresent(int mode, int pageIndex);
// The dialog template of each page, in page order.
int PageDialogId(int pageIndex);
