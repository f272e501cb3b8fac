/*
 * Builds labels and label files, plays the client side of the shared memory channel, and turns
 * images into something a test can compare. A label is serialized to Label.bin bytes and zipped,
 * and the file's Windows path goes into a request. exchange writes that request under the
 * channel's lock, signals the server, waits, and parses the reply out of the data area before
 * unlocking. drawerImage renders the same kind of label without the channel, as a reference
 * bitmap. decodeBarcode and inkBox then reduce a bitmap to a text or to the bounds of its ink.
 */
#include "LabelServiceTestSupport.h"

#include "Models/Common/KbxSerializer.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "app/render/CKbxLabelDrawer.h"
#include "platform/paths/KnownFolders.h"
#include "sdk/labelservice/CKBXApp.h"

#include "CommLib/ByteFields.h"

// Has to stand before the ZXing include: it makes Result::text() return a UTF-8 std::string, which
// decodeBarcode returns as is.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <QTransform>

#include <cstring>
#include <fstream>
#include <zip.h>

using namespace commlib;
// The channel's request and reply layout as the tests read it, by hand (offsets from the data area's start).
namespace lr {
// 16 bytes of numbers plus 264 two-byte printer name places: 16 + 528 = 544.
constexpr std::size_t kHeaderSize = 544;
constexpr std::size_t kOffWritten = 0;
constexpr std::size_t kOffResult = 4;
constexpr std::size_t kOffLength = 8;
constexpr std::size_t kOffLabelTypeId = 12;
constexpr std::size_t kOffPrinterName = 16;
constexpr std::size_t kPrinterNamePlaces = 264;
constexpr std::size_t kOffPath = 544;
// The same offset as the request's path: a reply carries its bitmap info there, and the rows
// follow at 544 + 32 = 576.
constexpr std::size_t kOffBitmapInfo = 544;
constexpr std::size_t kBitmapInfoSize = 32;
constexpr std::size_t kOffRows = 576;
} // namespace lr

namespace kxmtest {

// The font is given twice, to the property and to the text's own run. ReplaceTextData later takes
// the face from the property, so a test can tell the two apart by changing one of them.
RefPtr<CWinTextLabelObject> textObject(std::uint32_t number, std::u16string_view text, float x, float y,
                                       float w, float h) {
    auto o = RefPtr<CWinTextLabelObject>::adopt(new CWinTextLabelObject);
    auto property = std::make_unique<TextProperty>();
    property->faceName.assign(u"DejaVu Sans");
    property->pointSize = 14;
    o->property = std::move(property);
    o->SetPosition(x, y, 1);
    o->width = w;
    o->height = h;
    o->objectNumber = number;
    KBXStringAttribute a;
    a.faceName.assign(u"DejaVu Sans");
    a.pointSize = 14;
    // A view need not end in a zero, so the text is copied first; the copy lives until the end of
    // this statement.
    o->text.initialize(std::u16string(text).c_str(), &a);
    o->Refresh();
    return o;
}

RefPtr<CWinBarcodeLabelObject> barcodeObject(std::uint32_t number, std::u16string_view data, float x, float y,
                                             float w, float h) {
    auto o = RefPtr<CWinBarcodeLabelObject>::adopt(new CWinBarcodeLabelObject);
    auto property = std::make_unique<BarcodeProperty>();
    property->faceName.assign(u"DejaVu Sans");
    property->barcodeKind = 4;
    property->barHeight = 36;
    property->data.assign(std::u16string(data).c_str());
    o->property = std::move(property);
    o->SetPosition(x, y, 1);
    o->width = w;
    o->height = h;
    o->objectNumber = number;
    o->UpdateContents();
    return o;
}

// The type id is stored in the label and again in its property. ReplaceObjContents reports the
// property's one.
std::unique_ptr<Label> makeLabel(std::uint32_t labelTypeId, int orientation, int form) {
    auto label = std::make_unique<Label>();
    label->labelTypeId = labelTypeId;
    label->labelProperty.labelTypeId = labelTypeId;
    label->labelProperty.orientation = orientation;
    label->labelProperty.labelForm = form;
    label->width = kLabelWidth;
    label->length = kLabelLength;
    // Objects are placed in 1/96 inch, while width and length above are in 1/300 inch: the width
    // of 850 is 272 object units.
    label->coordinateResolution = 96;
    return label;
}

// A failed ASSERT returns from this function only; writeLabelFile still goes on to return the
// path.
void writeZip(const std::filesystem::path& file,
              const std::vector<std::pair<std::string, std::string>>& members) {
    std::filesystem::create_directories(file.parent_path());
    zipFile zip = zipOpen(file.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, bytes] : members) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size())), ZIP_OK);
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

// Serializes twice: a null buffer asks for the size only, then the body is written behind the
// header. Header bytes not set below stay zero from the string's fill.
std::string labelBinBytes(const Label& label, std::uint8_t versionByte) {
    std::uint32_t bodySize = 0;
    EXPECT_EQ(label.serializeToBuffer(nullptr, &bodySize), 0u);
    std::string bytes(LabelFileHeader::kStoredSize + bodySize, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
    std::memcpy(p, LabelFileHeader::kMagic.data(), 4);
    std::memcpy(p + 4, LabelFileHeader::kVersion.data(), 4);
    // After the version's copy, as it replaces the first of those four bytes; this lets a test
    // write a file of another version.
    p[4] = versionByte;
    p[8] = std::uint8_t(LabelFileHeader::kUserLabelKind);
    EXPECT_EQ(label.serializeToBuffer(p + LabelFileHeader::kStoredSize, &bodySize), 0u);
    return bytes;
}

std::u16string writeLabelFile(const Label& label, const std::filesystem::path& file,
                              std::uint8_t versionByte) {
    writeZip(file, {{"Contents/Label.bin", labelBinBytes(label, versionByte)}});
    return platform::toWindowsPath(file);
}

namespace {

// Little-endian UTF-16 with a closing zero, so p needs 2 * (size + 1) bytes: "A" becomes 41 00 00
// 00.
void putText(BYTE* p, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        p[2 * i] = BYTE(text[i]);
        p[2 * i + 1] = BYTE(text[i] >> 8);
    }
    p[2 * text.size()] = p[2 * text.size() + 1] = 0;
}

} // namespace

// Lays out header, path with its zero, then the packed replace table. With a path of 10 characters
// the table starts at 544 + 22 = 566.
void writeRequest(BYTE* area, const Request& request) {
    std::memset(area, 0, lr::kHeaderSize + 2 * (request.path.size() + 1) + kReplaceObjTableSize);
    const std::span<std::uint8_t> head(area, lr::kHeaderSize);
    putU32(head, lr::kOffWritten, request.writtenFlag);
    // readReply takes 0 as success, so a server that never sets the result cannot pass for one
    // that succeeded.
    putU32(head, lr::kOffResult, 0xFFFFFFFF);
    putText(area + lr::kOffPrinterName, request.printer);
    putText(area + lr::kOffPath, request.path);
    const std::size_t entries = lr::kOffPath + 2 * (request.path.size() + 1);
    ReplaceObjTable table{};
    ReplaceObjData data{};
    // Keeps the payload bytes alive until the packing call, since the data table holds bare
    // pointers into them.
    std::vector<std::vector<BYTE>> payloads(kReplaceObjEntryCount);
    for (std::size_t i = 0; i < request.replaces.size() && i < kReplaceObjEntryCount; ++i) {
        const Replace& r = request.replaces[i];
        table[i].byKind = r.kind;
        table[i].dwObjectId = r.id;
        // Without data the entry keeps its kind and id but has size 0 and no pointer.
        if (r.withData) {
            payloads[i].resize(2 * (r.text.size() + 1));
            putText(payloads[i].data(), r.text);
            table[i].dwDataSize = DWORD(payloads[i].size());
            data[i] = payloads[i].data();
        }
    }
    const DWORD used = LabelObjReplaceData(area + entries, DWORD(kShmDataSize - entries), &table, &data);
    ASSERT_NE(used, 0u);
    // Done on the packed bytes, so the packer still works with the true size; the length written
    // below also counts only what was really packed.
    if (request.inflateFirstSize) {
        ReplaceObjEntry first = ReplaceObjEntry::read(area + entries);
        first.dwDataSize += request.inflateFirstSize;
        first.write(area + entries);
    }
    putU32(head, lr::kOffLength, std::uint32_t(entries + used));
}

// A reply with a nonzero result is read no further than its header, which leaves the image empty
// and the bitmap type at -1.
Reply readReply(const BYTE* area) {
    Reply reply;
    const std::span<const std::uint8_t> head(area, lr::kHeaderSize);
    reply.written = getU32(head, lr::kOffWritten);
    reply.result = getU32(head, lr::kOffResult);
    reply.length = getU32(head, lr::kOffLength);
    reply.labelTypeId = getU32(head, lr::kOffLabelTypeId);
    for (std::size_t i = 0; i < lr::kPrinterNamePlaces; ++i) {
        const char16_t c =
            char16_t(area[lr::kOffPrinterName + 2 * i] | (area[lr::kOffPrinterName + 2 * i + 1] << 8));
        if (!c)
            break;
        reply.printer.push_back(c);
    }
    if (reply.result != 0)
        return reply;
    const std::span<const std::uint8_t> info(area + lr::kOffBitmapInfo, lr::kBitmapInfoSize);
    reply.bitmapType = std::int32_t(getU32(info, 0));
    const int width = int(getU32(info, 4)), height = int(getU32(info, 8)),
              bytesPerRow = int(getU32(info, 12));
    reply.planes = getU16(info, 16);
    reply.bitsPerPixel = getU16(info, 20);
    // The numbers come from the shared area, so they are checked before they size a copy. The sign
    // tests come first because a negative height would turn into a huge size_t in the product.
    if (width <= 0 || height <= 0 || bytesPerRow != LabelBitmap::rowBytes(width) ||
        std::size_t(bytesPerRow) * height > kShmDataSize - lr::kOffRows) {
        ADD_FAILURE() << "bitmap info " << width << " x " << height << ", " << bytesPerRow
                      << " bytes per row";
        return reply;
    }
    reply.image.reset(width, height);
    std::memcpy(reply.image.rows.data(), area + lr::kOffRows, reply.image.rows.size());
    return reply;
}

// The timeout applies to each wait on its own, so a call can last nearly twice timeoutMs. On a
// channel error reply stays as the caller passed it.
DWORD exchange(CSharedMem& shm, const Request& request, Reply& reply, DWORD timeoutMs) {
    BYTE* area = nullptr;
    DWORD r = shm.WaitForLockSharedMem(timeoutMs, &area);
    if (r != ERROR_SUCCESS)
        return r;
    writeRequest(area, request);
    r = shm.RequestToSrv();
    if (r == ERROR_SUCCESS) {
        r = shm.WaitForSrvResponse(timeoutMs, &area);
        if (r == ERROR_SUCCESS)
            reply = readReply(area);
    }
    // Reached on each path that got the lock, and only after the reply is read: once unlocked, the
    // area may be taken by another client.
    shm.UnlockSharedMem();
    return r;
}

LabelBitmap drawerImage(Label& label, int dpi, bool turn) {
    // The drawer builds the design application's settings on first use; they go with it, so that a later
    // test builds the service's own.
    struct DropNewSettings {
        // Read before the drawer exists. Being declared first, this guard is also destroyed last,
        // so the drawer is gone before the settings are.
        bool had = AppSettingManager::existingInstance() != nullptr;
        ~DropNewSettings() {
            if (!had)
                AppSettingManager::DestroyInstance();
        }
    } dropNewSettings;
    CKbxLabelDrawer drawer;
    CDC screen(1, 1, CDC::Depth::Color);
    // A global, so it is put back to 0 after drawing to keep it from reaching later tests.
    OutputRenderingFlag = 1;
    drawer.UpdateCanvas(&screen, &label, dpi, 1.0f, TRUE);
    for (const auto& o : label.root->objects())
        if (CWinLabelObject* d = CWinLabelObject::from(o.get()))
            d->UpdateContents();
    drawer.DrawLabelObjects(&label.root->objects(), nullptr, nullptr);
    OutputRenderingFlag = 0;
    // Cuts out the used part, as the canvas image can be larger than the label.
    QImage canvas = drawer.canvasDC()->image().copy(0, 0, drawer.canvasWidth(), drawer.canvasHeight());
    if (turn)
        canvas = canvas.transformed(QTransform().rotate(90));
    LabelBitmap out;
    // Sizes are taken after the turn, which swaps them: 300 x 200 becomes 200 x 300.
    LabelBitmapFromCanvas(canvas, canvas.width(), canvas.height(), out);
    return out;
}

// A set dot is ink and becomes black. Each row is fetched with scanLine because QImage pads rows
// to 4 bytes: 5 pixels take 8.
QImage toQImage(const LabelBitmap& image) {
    QImage out(image.width, image.height, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* line = out.scanLine(y);
        for (int x = 0; x < image.width; ++x)
            line[x] = image.dot(x, y) ? 0 : 255;
    }
    return out;
}

std::string decodeBarcode(const LabelBitmap& image) {
    // The ImageView below only points at these pixels, so the image needs a name that outlives the
    // read.
    const QImage gray = toQImage(image);
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result result =
        ZXing::ReadBarcode(ZXing::ImageView(gray.constBits(), gray.width(), gray.height(),
                                            ZXing::ImageFormat::Lum, int(gray.bytesPerLine())),
                           hints);
    return result.isValid() ? result.text() : std::string();
}

// All bounds are inclusive, and a negative right or bottom means the image's edge. Explicit bounds
// must lie inside the image.
Box inkBox(const LabelBitmap& image, int left, int top, int right, int bottom) {
    if (right < 0)
        right = image.width - 1;
    if (bottom < 0)
        bottom = image.height - 1;
    // Starts inside out, so the first ink dot sets all four sides: a single dot at (7, 3) gives 7,
    // 3, 7, 3. If right is still -1 at the end there was no ink, and the default box reports
    // empty().
    Box box{image.width, image.height, -1, -1};
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (image.dot(x, y)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box.right < 0 ? Box{} : box;
}

} // namespace kxmtest
