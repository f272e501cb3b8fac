// Builds print jobs for code pages out of printer commands, text and raster data sent to
// app->devInterface. Print_CodePage draws a page of list as a picture, while
// SpoolRegisted_CodePage has the printer print characters from a page in deviceList with its own
// fonts. Both bracket their work with StartSpool and EndSpool, handing EndSpool the status so far
// and returning what it gives back. The Spool helpers add to the open job, and their callers stop
// at the first nonzero result.
#define KBX_LOG_SOURCE ".\\utility\\printer\\CodePageListFunc.cpp"
#include "CodePageListFunc.h"

#include "MainApp.h"
#include "MyUtil.h"
#include "UtlLog.h"
#include "UtlResources.h"

#include "CommLib/ErrorCodes.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kInitialize[2] = {0x1B, 0x40};

} // namespace

// Returns 110 when there is no application or device interface, so the helpers built on it need no
// check of their own.
int CCodePageListFunc::spool(const void* data, std::uint32_t length) {
    if (!app || !app->devInterface)
        return 110;
    return app->devInterface->SpoolCmd(data, length);
}

int CCodePageListFunc::spoolText(const std::u16string& text) {
    if (!app || !app->devInterface)
        return 110;
    return app->devInterface->SpoolPrintText(text.c_str());
}

int CCodePageListFunc::SpoolSetFontTable(int n) {
    UTL_LOG_IN();
    const std::uint8_t cmd[3] = {0x1B, 0x74, static_cast<std::uint8_t>(n)};
    const int r = spool(cmd, 3);
    if (r)
        UTL_LOG(LOG_WARNING, u"[%s] Failed in spooling.[cmd:Character Code Table Select, val:0x%02x, err:%d]",
                LogPrefix(), n, r);
    return r;
}

// Any nonzero form selects font 1. Form 1 is the small 16-dot font, as in the page entries.
int CCodePageListFunc::SpoolSetFontSize(int form) {
    UTL_LOG_IN();
    const std::uint8_t cmd[3] = {0x1B, 0x4D, static_cast<std::uint8_t>(form ? 1 : 0)};
    const int r = spool(cmd, 3);
    if (r)
        UTL_LOG(LOG_WARNING, u"[%s] Failed in spooling.[cmd:Character Font Select, val:0x%02x, err:%d]",
                LogPrefix(), cmd[2], r);
    return r;
}

// A set that hasInterSet does not know is sent as 0 instead of being passed to the printer.
int CCodePageListFunc::SpoolSetInternalFont(int set) {
    UTL_LOG_IN();
    const std::uint8_t cmd[3] = {0x1B, 0x52, static_cast<std::uint8_t>(hasInterSet(set) ? set : 0)};
    const int r = spool(cmd, 3);
    if (r)
        UTL_LOG(LOG_WARNING, u"[%s] Failed in spooling.[cmd:International Character Select, err:%d]",
                LogPrefix(), r);
    return r;
}

// The argument is ignored and 0 is sent.
int CCodePageListFunc::SpoolSetKanjiCodingSystem(int /*value*/) {
    UTL_LOG_IN();
    const std::uint8_t cmd[3] = {0x1C, 0x43, 0x00};
    const int r = spool(cmd, 3);
    if (r)
        UTL_LOG(LOG_WARNING, u"[%s] Failed in spooling.[cmd:Kanji Coding System Select, val:0x%02x, err:%d]",
                LogPrefix(), 0, r);
    return r;
}

// Starts with an initialize command and then picks table 0 and font 0, so the heading does not
// depend on what the previous table selected. Callers must therefore choose the page and font
// after it, as the table methods do. A null fileName or name, a form or type of -1, or a negative
// set leaves out that line.
int CCodePageListFunc::SpoolPrintHeader(const std::u16string* fileName, std::uint32_t /*page*/, int form,
                                        int type, const std::u16string* name, int set) {
    UTL_LOG_IN();
    int r = spool(kInitialize, sizeof kInitialize);
    if (r) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed in spooling.[cmd:Printer Initialize, err:%d]", LogPrefix(), r);
        return r;
    }
    if ((r = SpoolSetFontTable(0)) || (r = SpoolSetFontSize(0)))
        return r;
    if ((r = spoolText(fileName ? u"\n\nFile: " + *fileName + u"\n" : std::u16string(u"\n\n"))))
        return r;
    if (form != -1) {
        const unsigned id = form ? 364 : 363;
        const QString size = LoadResString(id);
        if (size.isEmpty()) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed to load resource.[res:%u]", LogPrefix(), id);
            return 109;
        }
        if ((r = spoolText(u"Size: " + size.toStdU16String() + u"\n")))
            return r;
    }
    if (type != -1 && (r = spoolText(std::u16string(u"Type: ") +
                                     (type ? u"International Character" : u"Standard Character") + u"\n")))
        return r;
    if (name && (r = spoolText(u"Name: " + *name + u"\n")))
        return r;
    if (set >= 0) {
        if (!hasInterSet(set))
            UTL_ASSERT(0);
        if ((r = spoolText(u"Country: " + interSetLabel(set, false) + u"\n")))
            return r;
    }
    return 0;
}

int CCodePageListFunc::SpoolStandardFontTable(std::uint32_t page, int form) {
    UTL_LOG_IN();
    int r;
    if ((r = SpoolSetFontTable(static_cast<int>(page))) || (r = SpoolSetFontSize(form)) ||
        (r = SpoolSetKanjiCodingSystem(0)))
        return r;
    // 14 rows of 16 codes cover 0x20 to 0xFF. Row 1 starts at 0x30 and row 13 at 0xF0. The 17th
    // byte is the line feed that ends the row.
    for (int i = 0; i < 14; ++i) {
        std::uint8_t line[17];
        for (int c = 0; c < 16; ++c)
            line[c] = static_cast<std::uint8_t>(0x20 + 16 * i + c);
        line[16] = 0x0A;
        if ((r = spool(line, sizeof line))) {
            UTL_LOG(LOG_WARNING, u"[%s] Failed in spooling.[cmd:Data(%dbyte), err:%d]", LogPrefix(), 16, r);
            return r;
        }
    }
    return 0;
}

// Prints on one line the characters that depend on the international set. The set has to be
// selected before the codes are sent, because the same codes give other glyphs under another set.
int CCodePageListFunc::SpoolInternalFontTable(std::uint32_t page, int set, int form) {
    UTL_LOG_IN();
    int r;
    if ((r = SpoolSetFontTable(static_cast<int>(page))) || (r = SpoolSetInternalFont(set)) ||
        (r = SpoolSetFontSize(form)))
        return r;
    std::uint8_t line[kInterCells + 1];
    for (std::size_t i = 0; i < kInterCellTable.size(); ++i)
        line[i] = kInterCellTable[i].code;
    line[kInterCells] = 0x0A;
    if ((r = spool(line, sizeof line)))
        UTL_LOG(LOG_WARNING, u"[%s] Failed in spooling.[cmd:Data(%dbyte), err:%d]", LogPrefix(), 12, r);
    return r;
}

// Fills image with just the international cells of list[index] and leaves the rest blank. The
// glyphs are fetched through index and not from image, so the buffer may start as a copy of the
// same page. It is zeroed before the index check, so a bad index gives 107 and a blank image.
int CCodePageListFunc::Convert_Internal_ImgData(int index, std::uint8_t* image) const {
    UTL_LOG_IN();
    if (!image)
        return 105;
    std::memset(image, 0, kCodePageImageSize);
    if (index < 0 || index >= static_cast<int>(list.size()))
        return 107;
    const bool small = list[static_cast<std::size_t>(index)].form == 1;
    for (const InterCell& c : kInterCellTable) {
        std::uint8_t font[kFont24Size] = {};
        if (small) {
            if (const int r = Get_16dot_FontData(font, kFont16Size, index, c.x, c.y))
                return r;
            Set_16dot_FontData(font, kFont16Size, image, c.x, c.y);
        } else {
            if (const int r = Get_24dot_FontData(font, kFont24Size, index, c.x, c.y))
                return r;
            if (const int r = Set_24dot_FontData(font, kFont24Size, image, c.x, c.y))
                return r;
        }
    }
    return 0;
}

// An index outside list still produces a job, holding just the initialize command and a feed. The
// device check comes before StartSpool, so no job is opened that EndSpool would not close.
int CCodePageListFunc::Print_CodePage(int index) {
    UTL_LOG_IN();
    if (!app || !app->devInterface)
        return 110;
    CDevInterface& dev = *app->devInterface;
    dev.StartSpool();
    int r = spool(kInitialize, sizeof kInitialize);
    if (r) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed in spooling.[cmd:Printer Initialize, err:%d]", LogPrefix(), r);
    } else if (index < 0 || index >= static_cast<int>(list.size())) {
        r = dev.SpoolFeed(0);
    } else {
        const CodePageEntry& e = list[static_cast<std::size_t>(index)];
        const std::u16string file = e.fileNameText();
        if (e.type == 0) {
            const std::u16string name = e.dispNameText();
            r = SpoolPrintHeader(&file, e.pageNo, e.form, e.type, &name, -1);
        } else {
            r = SpoolPrintHeader(&file, e.pageNo, e.form, e.type, nullptr, static_cast<int>(e.interSet));
        }
        // Works on a copy, because the steps below blank, crop and reverse the bits, and the entry
        // in list must stay as it is.
        std::vector<std::uint8_t> image(e.image.begin(), e.image.end());
        if (r == 0 && e.type != 0)
            r = Convert_Internal_ImgData(index, image.data());
        if (r == 0) {
            int width = kCodePageImageRow, height = kCodePageImageRows;
            // Small cells are 8 dots wide and 16 high: 16 of them take 16 bytes across and 14 rows
            // take 224 lines. The rows are packed to 16 bytes each, 3584 in all, to match the
            // width given to SpoolRasterImg.
            if (e.form == 1) {
                // Only the first 16 bytes of the first 224 rows hold 16x8 cells.
                width = 16;
                height = 224;
                std::vector<std::uint8_t> small(static_cast<std::size_t>(width * height));
                for (int y = 0; y < height; ++y)
                    std::copy_n(image.begin() + y * kCodePageImageRow, width, small.begin() + y * width);
                image = std::move(small);
            }
            // Page images hold the leftmost dot in bit 0, as Read_CodePageBMP stores it, while
            // raster printing expects it in bit 7. A failure here is logged and does not stop the
            // job.
            if (const int rev = Reverse_BitData(image.data(), static_cast<int>(image.size())))
                UTL_LOG(LOG_WARNING, u"[%s] Failed in internal processing.[err:%d, size:%d, index:%d]",
                        LogPrefix(), rev, static_cast<int>(image.size()), index);
            r = dev.SpoolRasterImg(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                                   image.data(), static_cast<std::int32_t>(image.size()));
            if (r == 0)
                r = dev.SpoolFeed(0);
        }
    }
    // Reached on failure too, so the job opened by StartSpool is closed with its error.
    r = dev.EndSpool(r);
    if (r)
        UTL_LOG(LOG_WARNING, u"[%s] Failed to write spool data.[err:%d]", LogPrefix(), r);
    return r;
}

// An index outside deviceList returns 0 and prints nothing, even without a device.
int CCodePageListFunc::SpoolRegisted_CodePage(int index) {
    UTL_LOG_IN();
    if (index < 0 || index >= static_cast<int>(deviceList.size()))
        return 0;
    if (!app || !app->devInterface)
        return 110;
    CDevInterface& dev = *app->devInterface;
    int held = 0;
    // Asks about the page before the job is opened. An error skips the printing but still passes
    // through EndSpool.
    int r = Is_Regist_DeviceCodePage(held, index);
    dev.StartSpool();
    if (r == 0) {
        r = spool(kInitialize, sizeof kInitialize);
        if (r) {
            UTL_LOG(LOG_WARNING, u"[%s] Failed in spooling.[cmd:Printer Initialize, err:%d]", LogPrefix(), r);
        } else if (!held) {
            MyMessageBox(owner, 134, kMbIconError);
            UTL_LOG(LOG_INFO, u"[%s] Display error message box.[res:%u]", LogPrefix(), 134u);
        } else {
            // A copy, so a change to deviceList while spooling does not affect this job.
            const DeviceCodePage page = deviceList[static_cast<std::size_t>(index)];
            for (const DeviceFontInfo& info : page.fonts) {
                if (r)
                    break;
                // A font with a name gets the full table, and each of its international sets gets
                // a heading and one line. A named font with two sets thus prints three headings.
                if (!info.name.empty()) {
                    r = SpoolPrintHeader(nullptr, page.pageNo, info.form, -1, &info.name, -1);
                    if (r == 0)
                        r = SpoolStandardFontTable(page.pageNo, info.form);
                }
                for (std::size_t i = 0; r == 0 && i < info.interSets.size(); ++i) {
                    r = SpoolPrintHeader(nullptr, page.pageNo, info.form, -1, nullptr, info.interSets[i]);
                    if (r == 0)
                        r = SpoolInternalFontTable(page.pageNo, info.interSets[i], info.form);
                }
            }
            if (r == 0)
                r = dev.SpoolFeed(0);
        }
    }
    r = dev.EndSpool(r);
    if (r)
        UTL_LOG(LOG_WARNING, u"[%s] Failed to write spool data.[err:%d]", LogPrefix(), r);
    return r;
}
