// A label with one object of every kind, drawn by the label drawer onto the 1-bit print canvas at 203 and
// 300 dpi with every object turned alike: each object's ink inside its own frame, and both barcodes read
// back from the canvas at every turn. The same label drawn as the view draws it, at the zoom that gives the
// printer's resolution, inks the same dots as the print canvas.

#include "BarcodeReading.h"
#include "DecorationPackage.h"
#include "DrawingSupport.h"
#include "TempRoot.h"

#include "Models/core/Label/KbxLabel.h"
#include "app/render/CKbxLabelDrawer.h"
#include "app/render/CWinAddressLabelObject.h"
#include "app/render/CWinBarcodeLabelObject.h"
#include "app/render/CWinDateTimeLabelObject.h"
#include "app/render/CWinFrameLabelObject.h"
#include "app/render/CWinGroupLabelObject.h"
#include "app/render/CWinIllustLabelObject.h"
#include "app/render/CWinPictureLabelObject.h"
#include "app/render/CWinTextLabelObject.h"
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

namespace {

// Every object sits centred in its own square cell of a 3 x 3 grid, so that turning it about its centre
// keeps it inside the cell.
constexpr float kCell = 200;
// Cells are numbered row by row: cell 7 is column 7 % 3 = 1, row 7 / 3 = 2. The label is sized for
// three rows as well, so the grid holds nine objects; a tenth would land below the canvas.
constexpr int kColumns = 3;

// Holds a reference to the object, so the raw pointers handed to the label and the drawer stay
// valid while the list lives.
struct Placed {
    const char* kind;
    RefPtr<LabelObject> object;
    const char* barcodeText; // null: not a barcode
};

// Deduces T from the pointer, so the builders below keep the concrete class in `o` and can fill
// its own members before the return converts it to RefPtr<LabelObject>.
template <typename T> RefPtr<T> adopt(T* object) {
    return RefPtr<T>::adopt(object);
}

// Works in label units (96 to the inch). Cell 7 has its centre at (300, 500), so a 180 x 90 box
// goes to (210, 455). Turned a quarter it spans 410 to 590 in height, still inside the cell's 400
// to 600. Neither side may exceed kCell, or a turned object would reach into a neighbour's cell.
void place(LabelObject& object, int cell, float w, float h, int rotation) {
    CWinLabelObject* d = CWinLabelObject::from(&object);
    const float cx = kCell * float(cell % kColumns) + kCell / 2,
                cy = kCell * float(cell / kColumns) + kCell / 2;
    d->SetSize(w, h, 1);
    d->SetPosition(cx - w / 2, cy - h / 2, 1);
    d->SetRotation(rotation); // about the centre
}

KBXStringAttribute textLook(std::uint16_t size) {
    KBXStringAttribute a;
    a.faceName.assign(u"DejaVu Sans");
    a.fullName.assign(u"DejaVu Sans");
    a.pointSize = size;
    return a;
}

RefPtr<LabelObject> textObject() {
    auto o = adopt(new CWinTextLabelObject);
    auto property = std::make_unique<TextProperty>();
    property->faceName.assign(u"DejaVu Sans");
    o->property = std::move(property);
    // A named local, because initialize takes a pointer and the address of textLook's temporary
    // could not be taken.
    const KBXStringAttribute a = textLook(14);
    o->text.initialize(u"Order 0042\rFRAGILE", &a);
    return o;
}

RefPtr<LabelObject> addressObject() {
    auto o = adopt(new CWinAddressLabelObject);
    auto property = std::make_unique<AddressProperty>();
    property->faceName.assign(u"DejaVu Sans");
    const KBXStringAttribute a = textLook(11);
    property->returnAddress.text.initialize(u"Kabrix Ltd\r1 Main Street", &a);
    // The move leaves `property` null, so the return address has to be filled in before it.
    o->property = std::move(property);
    return o;
}

RefPtr<LabelObject> pictureObject() {
    auto o = adopt(new CWinPictureLabelObject);
    auto property = std::make_unique<PictureProperty>();
    // Mode 1 draws the picture at the size of its box. The 120 x 60 source and the 160 x 80 box
    // are both 2:1, so nothing is distorted.
    property->scaleMode = 1;
    property->dither = 0;
    o->property = std::move(property);
    // Black upper-left quarter on white.
    std::vector<std::uint8_t> pixels(120 * 60, 255);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            pixels[std::size_t(y) * 120 + std::size_t(x)] = 0;
    // One byte a pixel and no padding between rows: 120 * 60 = 7200 bytes.
    o->setImageData(pixels.data(), std::uint32_t(pixels.size()), 120, 60, PictureLabelObject::kFormatGray8);
    return o;
}

// Returns the concrete type because groupObject places its shapes itself. The shape comes by
// value, which gives the constructor an addressable copy of the constant.
RefPtr<CWinIllustLabelObject> illustObject(std::int32_t shape) {
    auto o = adopt(new CWinIllustLabelObject(&shape));
    auto property = std::make_unique<IllustProperty>();
    property->lineWidth = 3;
    property->lineType = 1;
    o->property = std::move(property);
    return o;
}

// An ellipse above a rectangle (shapes that stay inside their boxes; a line's ends reach half a pen past).
RefPtr<LabelObject> groupObject(int cell, int rotation) {
    auto ellipse = illustObject(IllustLabelObject::kEllipse);
    auto box = illustObject(IllustLabelObject::kRectangle);
    // For cell 4 this gives (220, 250): the ellipse covers 220 to 380 by 250 to 310 and the
    // rectangle the same width by 320 to 350. Together they are 160 x 100 around (300, 300), the
    // centre of the cell, so the group stays in its cell when turned.
    const float left = kCell * float(cell % kColumns) + 20, top = kCell * float(cell / kColumns) + 50;
    ellipse->SetPosition(left, top, 1);
    ellipse->SetSize(160, 60, 1);
    box->SetPosition(left, top + 70, 1);
    box->SetSize(160, 30, 1);
    std::vector<LabelObject*> members{ellipse.get(), box.get()};
    auto group = adopt(new CWinGroupLabelObject(&members));
    group->Refresh();
    // Only the group is turned; its members were placed unturned.
    group->SetRotation(rotation);
    return group;
}

RefPtr<LabelObject> frameObject() {
    auto o = adopt(new CWinFrameLabelObject);
    auto property = std::make_unique<DecoProperty>();
    // Must be the name under which SetUp writes the decoration package.
    property->frameName.assign(u"Boxp.kxdc");
    o->property = std::move(property);
    return o;
}

RefPtr<LabelObject> dateTimeObject() {
    auto o = adopt(new CWinDateTimeLabelObject);
    auto property = std::make_unique<DateTimeProperty>();
    property->faceName.assign(u"DejaVu Sans");
    property->dateSource = 2;
    property->displayKind = 1;
    property->dateFormat = 1;
    o->property = std::move(property);
    return o;
}

RefPtr<LabelObject> barcodeObject(int kind, const char16_t* data) {
    auto o = adopt(new CWinBarcodeLabelObject);
    auto property = std::make_unique<BarcodeProperty>();
    property->faceName.assign(u"DejaVu Sans");
    property->barcodeKind = kind;
    property->barHeight = 36;
    property->data.assign(data);
    o->property = std::move(property);
    return o;
}

// The order of the entries is the layout: an object's index here is its cell, and both tests work
// the cell out again from that index. Inserting or reordering entries moves the objects, which is
// harmless as long as there are no more than nine.
std::vector<Placed> everyKind(int rotation) {
    std::vector<Placed> out;
    const auto add = [&](const char* kind, RefPtr<LabelObject> o, float w, float h,
                         const char* code = nullptr) {
        // out.size() is read before the push, so it is the index the object is about to get.
        place(*o, int(out.size()), w, h, rotation);
        out.push_back({kind, std::move(o), code});
    };
    add("text", textObject(), 180, 60);
    add("address", addressObject(), 180, 60);
    add("picture", pictureObject(), 160, 80);
    add("rectangle", illustObject(IllustLabelObject::kRectangle), 160, 80);
    // Does not go through `add`, since place() would set one box for the whole group while
    // groupObject positions the two members in the cell itself.
    out.push_back({"group", groupObject(int(out.size()), rotation), nullptr});
    add("frame", frameObject(), 160, 120);
    add("date-time", dateTimeObject(), 180, 50);
    // The data and the text expected from the reader are given separately, as UTF-16 and as plain
    // characters, and have to be changed together.
    add("code128", barcodeObject(4, u"VQ-2024"), 180, 90, "VQ-2024");
    add("qr", barcodeObject(13, u"kabrix label"), 120, 120, "kabrix label");
    return out;
}

// The gray pixels of a rectangle of the canvas, clipped to it.
QImage region(const QImage& gray, int left, int top, int right, int bottom) {
    return gray.copy(left, top, right - left, bottom - top);
}

// The right and bottom arguments are exclusive, but the box returned is inclusive and in the
// coordinates of the whole image. A single dark pixel at (5, 7) gives {5, 7, 5, 7}. The image must
// be Grayscale8, as a row is read as one byte a pixel.
drawtest::InkBox inkIn(const QImage& gray, int left, int top, int right, int bottom) {
    // Starts inside out, so that the first ink pixel sets all four sides; a right side still at -1
    // afterwards means that no ink was found.
    drawtest::InkBox box{right, bottom, -1, -1};
    // Clamped to the image, so a cell reaching past the canvas does not read outside its rows.
    for (int y = std::max(0, top); y < std::min(gray.height(), bottom); ++y) {
        const uchar* row = gray.constScanLine(y);
        for (int x = std::max(0, left); x < std::min(gray.width(), right); ++x)
            if (row[x] < 128) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    }
    return box.right < 0 ? drawtest::InkBox{} : box;
}

class LabelOfEveryKind : public ::testing::Test {
protected:
    void SetUp() override {
        // The frame object needs this package. If writing it fails, the assertion keeps the test
        // body from running.
        ASSERT_TRUE(drawtest::writeDecorationPackage(root.path(), "Boxp.kxdc"));
        clock.local = {2024, 3, 5, 14, 7, 30, 0, 0};
        platform::setClock(&clock);
    }
    // Takes the pointer back before the `clock` member is destroyed. It runs after a failed
    // assertion in the body too.
    void TearDown() override { platform::setClock(nullptr); }

    kbxtest::TempRoot root;
    platform::ManualClock clock;
};

// Draws eight labels, two resolutions by four turns. After the print steps it looks for ink in the
// whole cell of an object rather than in its frame alone, so that ink straying past the frame is
// seen.
TEST_F(LabelOfEveryKind, EachObjectInksOnlyItsFrameAndBarcodesRead) {
    for (const int resolution : {203, 300})
        for (const int rotation : {0, 90, 180, 270}) {
            const std::string name =
                "label-every-kind-" + std::to_string(resolution) + "-" + std::to_string(rotation);
            Label label;
            label.labelProperty.orientation = 1102; // portrait: the canvas is width x length
            // 600 label units / 96 * 300 = 1875, that is 6.25 inches in units of 1/300 inch. At
            // 203 dpi the canvas is then about 1269 dots wide.
            label.width = kCell * kColumns / 96 * 300;
            label.length = kCell * 3 / 96 * 300;
            const std::vector<Placed> objects = everyKind(rotation);
            for (const Placed& p : objects)
                label.root->addObject(p.object.get(), false);

            CDC reference(1, 1, CDC::Depth::Color);
            CKbxLabelDrawer drawer;
            ASSERT_TRUE(drawer.UpdateCanvas(&reference, &label, resolution, 1.0f, TRUE));
            // A global that marks drawing for output; it is set before the objects prepare and
            // build their contents, not just before they are drawn.
            OutputRenderingFlag = 1;
            for (const Placed& p : objects) {
                CWinLabelObject* d = CWinLabelObject::from(p.object.get());
                // Anything but 0 means the object cannot be printed as it stands, so drawing it
                // would prove nothing.
                ASSERT_EQ(d->PrepareForPrint(), 0) << name << " " << p.kind;
                d->UpdateContents();
            }
            // Without a buffer and an origin the objects go onto the drawer's own canvas, which is
            // read back below.
            drawer.DrawLabelObjects(&label.root->objects(), nullptr, nullptr);
            OutputRenderingFlag = 0;
            const QImage canvas = drawer.canvasDC()->image().copy();
            drawtest::saveRender(canvas, name);
            EXPECT_TRUE(drawtest::onlyBlackAndWhite(canvas)) << name;
            const QImage gray = canvas.convertToFormat(QImage::Format_Grayscale8);

            // Dots per label unit: 203 / 96, about 2.11, or 3.125 at 300 dpi.
            const float s = drawer.objectScale();
            for (std::size_t i = 0; i < objects.size(); ++i) {
                const Placed& p = objects[i];
                const std::string what = name + " " + p.kind;
                // The cells tile the canvas, so every ink pixel is checked against one object's frame.
                const int column = int(i) % kColumns, row = int(i) / kColumns;
                // At 203 dpi the columns start at dots 0, 422 and 845. The right side of a cell is
                // the same expression as the left side of the next, so truncation leaves neither a
                // gap nor an overlap.
                const int cellLeft = int(kCell * float(column) * s), cellTop = int(kCell * float(row) * s);
                const int cellRight = int(kCell * float(column + 1) * s);
                const int cellBottom = int(kCell * float(row + 1) * s);
                const drawtest::InkBox ink = inkIn(gray, cellLeft, cellTop, cellRight, cellBottom);
                ASSERT_FALSE(ink.empty()) << what;
                FloatPair position, size;
                CWinLabelObject* d = CWinLabelObject::from(p.object.get());
                // Asked for at scale s, the frame comes in canvas dots. The unturned text, 180
                // wide at x = 10, may ink from dot 21 to dot 401.
                d->GetPosition(position, s);
                d->GetSize(size, s);
                EXPECT_GE(ink.left, int(position.x)) << what;
                EXPECT_GE(ink.top, int(position.y)) << what;
                EXPECT_LE(ink.right, int(position.x + size.x)) << what;
                EXPECT_LE(ink.bottom, int(position.y + size.y)) << what;
                if (p.barcodeText) {
                    // The reader gets one cell only, so the other barcode cannot answer for this
                    // one, and the cell keeps white around the symbol.
                    EXPECT_EQ(drawtest::readBarcode(region(gray, cellLeft, cellTop, cellRight, cellBottom)),
                              p.barcodeText)
                        << what;
                }
            }
            for (const Placed& p : objects)
                CWinLabelObject::from(p.object.get())->EndPrint();
        }
}

// The view's road (96 dpi at a zoom, a colour buffer, the margins around the print area) and the print road
// (the printer's resolution, the 1-bit canvas of the print area alone) put every object's ink at the same
// dots.
TEST_F(LabelOfEveryKind, TheScreenAtThePrintersResolutionInksWhatPrints) {
    constexpr int kResolution = 203;
    for (const int rotation : {0, 90}) {
        const std::string name = "screen-and-print-" + std::to_string(rotation);
        Label label;
        label.labelProperty.orientation = 1102;
        // The 60 and 90 added are the sums of the margins below, 25 + 35 and 50 + 40. The print
        // area thus stays 1875 x 1875, and the 3 x 3 grid fits it as in the test above.
        label.width = kCell * kColumns / 96 * 300 + 60;
        label.length = kCell * 3 / 96 * 300 + 90;
        // The four margins differ, so a side mistaken for another would shift the result instead
        // of passing unnoticed.
        label.m1 = 50; // bottom
        label.m2 = 40; // top
        label.m3 = 25; // left
        label.m4 = 35; // right
        const std::vector<Placed> objects = everyKind(rotation);
        for (const Placed& p : objects)
            label.root->addObject(p.object.get(), false);

        CDC reference(1, 1, CDC::Depth::Color);
        CKbxLabelDrawer printer;
        ASSERT_TRUE(printer.UpdateCanvas(&reference, &label, kResolution, 1.0f, TRUE));
        OutputRenderingFlag = 1;
        for (const Placed& p : objects) {
            ASSERT_EQ(CWinLabelObject::from(p.object.get())->PrepareForPrint(), 0) << name << " " << p.kind;
            CWinLabelObject::from(p.object.get())->UpdateContents();
        }
        printer.DrawLabelObjects(&label.root->objects(), nullptr, nullptr);
        OutputRenderingFlag = 0;
        // Print state ends here, before the same objects are drawn for the view.
        for (const Placed& p : objects)
            CWinLabelObject::from(p.object.get())->EndPrint();
        const QImage printed = printer.canvasDC()->image().convertToFormat(QImage::Format_Grayscale8);

        CKbxLabelDrawer view;
        // 96 dpi at a zoom of 203 / 96 gives 203 dots to the inch, so both pictures can be
        // compared dot for dot.
        view.UpdateCanvas(nullptr, &label, 96, float(kResolution) / 96.0f, FALSE);
        const RECT area = view.printArea();
        // One dot of slack, because 600 units are 1268.75 dots and the two roads may round them
        // differently.
        EXPECT_NEAR(area.right - area.left, printed.width(), 1) << name;
        EXPECT_NEAR(area.bottom - area.top, printed.height(), 1) << name;
        CDC buffer(view.canvasWidth(), view.canvasHeight(), CDC::Depth::Color);
        // White first, since the ink search takes any dark pixel for ink.
        buffer.FillSolidRect(RECT{0, 0, view.canvasWidth(), view.canvasHeight()}, 0xFFFFFF);
        // A zero origin makes buffer coordinates those of the view's canvas, so printArea applies
        // to the buffer unchanged.
        const POINT origin{0, 0};
        // The contents were last built with the output flag set; they are built again now that it
        // is 0.
        for (const Placed& p : objects)
            CWinLabelObject::from(p.object.get())->UpdateContents();
        view.DrawLabelObjects(&label.root->objects(), &buffer, &origin);
        const QImage shown = buffer.image().convertToFormat(QImage::Format_Grayscale8);
        drawtest::saveRender(printed, name + "-print");
        drawtest::saveRender(shown, name + "-screen");

        const float s = printer.objectScale();
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const std::string what = name + " " + objects[i].kind;
            const int column = int(i) % kColumns, row = int(i) / kColumns;
            const int cellLeft = int(kCell * float(column) * s), cellTop = int(kCell * float(row) * s);
            const int cellRight = int(kCell * float(column + 1) * s);
            const int cellBottom = int(kCell * float(row + 1) * s);
            const drawtest::InkBox onPaper = inkIn(printed, cellLeft, cellTop, cellRight, cellBottom);
            // The print canvas starts at the print area, the view's buffer at the label's corner
            // with its margins. The left margin alone is 25 / 300 * 203, about 17 dots, hence the
            // shift by the area's corner, which the comparisons below take off again.
            drawtest::InkBox onScreen = inkIn(shown, area.left + cellLeft, area.top + cellTop,
                                              area.left + cellRight, area.top + cellBottom);
            ASSERT_FALSE(onPaper.empty()) << what;
            ASSERT_FALSE(onScreen.empty()) << what;
            EXPECT_NEAR(onScreen.left - area.left, onPaper.left, 1) << what;
            EXPECT_NEAR(onScreen.top - area.top, onPaper.top, 1) << what;
            EXPECT_NEAR(onScreen.right - area.left, onPaper.right, 1) << what;
            EXPECT_NEAR(onScreen.bottom - area.top, onPaper.bottom, 1) << what;
        }
    }
}

} // namespace
