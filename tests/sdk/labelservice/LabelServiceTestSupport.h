#pragma once
// Labels, label files, requests and replies of the label service tests, and the label drawer's own print
// image of a label for comparison.

#include "sdk/labelservice/LabelBitmap.h"

#include "CommLib/ReplaceObjEntry.h"
#include "CommLib/SharedMem.h"
#include "Models/core/Label/KbxLabel.h"
#include "app/render/CWinBarcodeLabelObject.h"
#include "app/render/CWinTextLabelObject.h"

#include <QImage>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kxmtest {

// 72 x 100 mm in 1/300 inch (width across the head, length along the paper).
inline constexpr float kLabelWidth = 850, kLabelLength = 1181;

RefPtr<CWinTextLabelObject> textObject(std::uint32_t number, std::u16string_view text, float x, float y,
                                       float w, float h);
RefPtr<CWinBarcodeLabelObject> barcodeObject(std::uint32_t number, std::u16string_view data, float x, float y,
                                             float w, float h);
// A landscape label at 96 units per inch of the given label type.
std::unique_ptr<Label> makeLabel(std::uint32_t labelTypeId, int orientation = 1101, int form = 1201);

// The label as the bytes of a label file's Label.bin.
std::string labelBinBytes(const Label& label, std::uint8_t versionByte = 1);
// Writes the label as a label file (Contents\Label.bin in a zip archive) at file; its Windows path text.
std::u16string writeLabelFile(const Label& label, const std::filesystem::path& file,
                              std::uint8_t versionByte = 1);
// A zip archive of the given members (name -> bytes) at file.
void writeZip(const std::filesystem::path& file,
              const std::vector<std::pair<std::string, std::string>>& members);

struct Replace {
    BYTE kind;
    DWORD id;
    std::u16string text;
    bool withData = true;
};

struct Request {
    std::u16string path;
    std::u16string printer;
    std::vector<Replace> replaces;
    DWORD writtenFlag = 1;
    // Added to the table's data sizes after packing: a table that claims more than it carries.
    DWORD inflateFirstSize = 0;
};

struct Reply {
    DWORD written = 0, result = 0, length = 0, labelTypeId = 0;
    std::u16string printer;
    LabelBitmap image;
    std::int32_t bitmapType = -1;
    std::uint16_t planes = 0, bitsPerPixel = 0;
};

// Writes the request into the data area (what the printer API library does).
void writeRequest(BYTE* area, const Request& request);
Reply readReply(const BYTE* area);
// One exchange through the channel's client role; the channel's result.
DWORD exchange(CSharedMem& shm, const Request& request, Reply& reply, DWORD timeoutMs = 15000);

// The label drawer's 1-bit print canvas of the label at dpi, turned clockwise as the service turns a
// landscape label, as a printer image.
LabelBitmap drawerImage(Label& label, int dpi, bool turn);
QImage toQImage(const LabelBitmap& image);
// The text of the first barcode the reader finds in the image, or "".
std::string decodeBarcode(const LabelBitmap& image);

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left; }
};
Box inkBox(const LabelBitmap& image, int left = 0, int top = 0, int right = -1, int bottom = -1);

} // namespace kxmtest
