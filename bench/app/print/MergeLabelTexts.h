#pragma once
// The merge label's three texts (14, 10 and 9 points), each taking a field of the record.

#include "tests/app/print/PrintSamples.h"

namespace bench {

inline RefPtr<CWinTextLabelObject> mergedText(const char16_t* chars, float x, float y, float w, float h,
                                              int size) {
    auto o = printtest::textObject(chars, x, y, w, h, size);
    printtest::markFieldLinks(*o, size);
    return o;
}

inline void addMergeTexts(Label& label) {
    label.root->addObject(mergedText(u"\u00A0", 16, 16, 300, 40, 14).get(), false);
    label.root->addObject(mergedText(u"To: \u00A1", 16, 60, 340, 30, 10).get(), false);
    label.root->addObject(mergedText(u"\u00A2", 16, 90, 340, 30, 9).get(), false);
}

} // namespace bench
