#include "PageTable.h"

namespace {

const std::vector<PageTableRow> kPrinterTable = {
    {0, 1161, {}, 1, 1}, {1, 1162, {}, 0, 1}, {2, 1169, {}, 0, 1}, {3, 1170, {}, 0, 1},
    {4, 1251, {}, 0, 1}, {5, 1168, {}, 0, 1}, {6, 1362, {}, 0, 1},
};
const std::vector<PageTableRow> kDisplayTable = {
    {0, 1161, {}, 1, 1}, {1, 1162, {}, 0, 1}, {2, 1169, {}, 0, 0}, {3, 1170, {}, 0, 0},
    {4, 1251, {}, 0, 0}, {5, 1168, {}, 0, 0}, {6, 1362, {}, 0, 0},
};
constexpr int kDialogIds[kPageCount] = {142, 145, 143, 146, 144, 141, 130};

} // namespace

const std::vector<PageTableRow>& PageTable(int mode) {
    return mode == 1 ? kDisplayTable : kPrinterTable;
}

bool PagePresent(int mode, int pageIndex) {
    if (pageIndex < 0 || pageIndex >= kPageCount)
        return false;
    return mode == 1 ? pageIndex <= kPageMemorySwitch : true;
}

int PageDialogId(int pageIndex) {
    return pageIndex >= 0 && pageIndex < kPageCount ? kDialogIds[pageIndex] : -1;
}
