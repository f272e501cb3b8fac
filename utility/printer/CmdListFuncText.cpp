// The text of a test print command file or preset, split into its command lines; it needs nothing of the
// utility (the fuzz target reads files through it).
#include "CmdListFunc.h"

CmdLinePairs SplitCmdLines(std::u16string_view text) {
    CmdLinePairs pairs;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        const std::u16string_view line = text.substr(start, i - start);
        start = i + 1;
        const std::size_t vt = line.find(u'\x0B');
        if (vt == std::u16string_view::npos || vt == 0)
            continue;
        pairs.emplace_back(std::u16string(line.substr(0, vt)), std::u16string(line.substr(vt + 1)));
    }
    return pairs;
}
