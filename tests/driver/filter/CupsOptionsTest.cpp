// The filter's reading of CUPS's option text beside libcups's own (cupsParseOptions, cupsGetOption) on the
// texts CUPS hands a filter and on the odd ones its syntax allows.

#include "driver/filter/CupsOptions.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Parses the text with libcups, looks the name up and copies the value out, with nullopt for a
// name libcups does not find. The test below asks this and cupsOptionValue about each pair of text
// and name, so no expected value is written by hand, and a missing option stays distinct from an
// empty one.
std::optional<std::string> libcupsValue(const std::string& text, const char* name) {
    // cupsParseOptions adds to the array it is given, so a null pointer goes with the count of 0.
    cups_option_t* options = nullptr;
    const int count = cupsParseOptions(text.c_str(), 0, &options);
    const char* value = cupsGetOption(name, count, options);
    std::optional<std::string> out;
    if (value)
        out = value;
    // The value points into this array, so it is copied before the array is freed.
    cupsFreeOptions(count, options);
    return out;
}

TEST(CupsOptions, EachNameHasTheValueLibcupsGivesIt) {
    // A bare name reads as "true", one led by "no" as "false", and a later setting replaces an
    // earlier one: "fit-to-page nofit-to-page collate" leaves fit-to-page "false" and collate
    // "true".
    const std::vector<std::string> texts = {
        "",
        "PageSize=58x100mm",
        "  PageSize=58x100mm   orientation-requested=4\t KbxColorMode=Photo ",
        "job-uuid=urn:uuid:1234 job-originating-host-name=localhost date-time-at-creation= PageSize=A4",
        "PageSize=A4 pagesize=Letter",
        "fit-to-page nofit-to-page collate",
        "noPageSize KbxPaperCut=FullCutPage NOcollate n no",
        "job-name='My label' PageSize=\"58x100mm\" title=a\\ b\\'c",
        "media=a,'b c',d PageSize=x'y z'w",
        "media-col={media-size={x-dimension=5800 y-dimension=10000}} PageSize=58x100mm",
        "media-col={a=\\{b} PageSize=x",
        "{PageSize=58x100mm orientation-requested=5}",
        "{PageSize=58x100mm",
        "PageSize = 58x100mm",
        "=x PageSize=A4",
        "PageSize=A4 =x KbxColorMode=Photo",
        "PageSize='unterminated value KbxColorMode=Photo",
        "PageSize=trailing\\",
        "PageSize=\"a\\\"b\" orientation-requested=\"\"",
    };
    // Most texts lack most of these names, so absence is compared too; "x" appears in the texts
    // only as a value or part of a longer word.
    const char* names[] = {"PageSize",
                           "orientation-requested",
                           "KbxColorMode",
                           "fit-to-page",
                           "collate",
                           "media-col",
                           "media",
                           "job-name",
                           "title",
                           "KbxPaperCut",
                           "n",
                           "date-time-at-creation",
                           "x"};
    for (const std::string& text : texts)
        for (const char* name : names)
            EXPECT_EQ(filter::cupsOptionValue(text, name), libcupsValue(text, name))
                << "option text \"" << text << "\", name " << name;
}

} // namespace
