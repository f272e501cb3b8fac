// A whole design session as a user makes it, through the commands and dialogs of the started application:
// a new label, a text, a Code 128 and a rectangle drawn with the mouse, Save As, a new label in its place,
// Open of the saved file and Print to the printer emulator, whose picture of the label must show each object
// where it was drawn.

#include "ModalSupport.h"
#include "TestPrinters.h"
#include "ViewEditSupport.h"
#include "WaitUntil.h"

#include "Models/core/Label/LabelObject/KbxTextLabelObject.h"
#include "app/editing/property/CBarcodeEditDlg.h"
#include "app/editing/property/CMyComboBox.h"
#include "app/editing/property/CMyRichEditCtrl.h"
#include "app/editing/property/ModalRun.h"
#include "app/frame/CEditInputWnd.h"
#include "app/frame/CNewLabelDlg.h"
#include "app/render/CKbxLabelDrawer.h"
#include "emulator/PrinterEmulator.h"
#include "platform/spooler/Spooler.h"

#include <QImage>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace frametest;

namespace {

class LabelSessionTest : public ViewEditTest {
protected:
    void drag(QPoint from, QPoint to) {
        QPoint zero(0, 0);
        view->ClientToLabel(zero);
        QWidget* target = view->viewport();
        QTest::mousePress(target, Qt::LeftButton, {}, from - zero);
        const QPointF local(to - zero);
        QMouseEvent move(QEvent::MouseMove, local, target->mapToGlobal(local), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(target, &move);
        QTest::mouseRelease(target, Qt::LeftButton, {}, to - zero);
    }
    // Label > New with OK in the new-label dialog.
    void newLabel() {
        QString shown;
        whenModal([&shown](QWidget* dialog) {
            shown = dialog->objectName();
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("41011")), Qt::LeftButton);
        });
        boxes.answers = {mb::IDNO}; // the changes so far are not saved
        ASSERT_TRUE(choose(57600));
        boxes.answers.clear();
        EXPECT_EQ(shown, QStringLiteral("1001"));
    }
    void addPrinter(const std::u16string& name, int port) {
        kbxtest::addTcpPrinter(name, port, u"Kabrix Printer 376");
    }
};

// An object's box in label pixels at 100 %.
QRect boxOf(LabelObject* object) {
    FloatPair p, z;
    CWinLabelObject* drawing = CWinLabelObject::from(object);
    drawing->GetPosition(p, 1.0f);
    drawing->GetSize(z, 1.0f);
    return QRect(int(std::lround(p.x)), int(std::lround(p.y)), int(std::lround(z.x)), int(std::lround(z.y)));
}

// Dark dots of the image inside the rectangle.
int inkIn(const QImage& image, QRect box) {
    box = box.intersected(image.rect());
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

TEST_F(LabelSessionTest, NewDrawSaveCloseOpenAndPrintShowsEachObjectWhereItWasDrawn) {
    kbxfixture::PrinterEmulator::Options options;
    options.device.labelFolder = root.path() / "printed";
    options.printPort = 0;
    options.statusPort = -1;
    options.verbose = false;
    options.idleTimeoutMs = 5000;
    kbxfixture::PrinterEmulator emulator(options);
    std::string error;
    ASSERT_TRUE(emulator.listen(error)) << error;
    std::atomic<bool> stop{false};
    std::thread serving([&] { emulator.run(stop); });
    struct Join {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Join() {
            stop = true;
            thread.join();
        }
    } join{stop, serving};
    platform::setSpoolerBackend(nullptr);
    addPrinter(u"Emulator", emulator.printPort());

    newLabel();
    ASSERT_EQ(currentLabel()->root->objects().size(), 1u) << "a new label holds its default text";
    const QSize size = view->labelPixels();
    const int W = size.width(), H = size.height();
    ASSERT_GT(W, 200);
    // Three boxes apart from each other, in label pixels at 100 %.
    const QRect textBox(QPoint(W * 4 / 100, H * 25 / 100), QPoint(W * 28 / 100, H * 70 / 100));
    const QRect barcodeBox(QPoint(W * 36 / 100, H * 15 / 100), QPoint(W * 66 / 100, H * 80 / 100));
    const QRect rectangleBox(QPoint(W * 74 / 100, H * 20 / 100), QPoint(W * 95 / 100, H * 80 / 100));

    ASSERT_TRUE(choose(33400));
    drag(textBox.topLeft(), textBox.bottomRight());
    ASSERT_EQ(currentLabel()->root->objects().size(), 2u);
    // A new text opens in the in-place editor: the words are typed there and kept when the edit ends.
    auto* text = dynamic_cast<TextLabelObject*>(currentLabel()->root->objects().back().get());
    ASSERT_NE(text, nullptr);
    CEditInputWnd* editor = view->inPlaceEditorWindow();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    QTest::keyClicks(editor, QStringLiteral("KBX"));
    EXPECT_EQ(view->EditTextObject(nullptr), 1);
    ASSERT_NE(text->text.getText(), nullptr);
    EXPECT_EQ(std::u16string(text->text.getText()), u"KBX");
    if (TextProperty* p = text->kindProperty())
        p->pointSize = 24;
    CWinLabelObject::from(text)->UpdateContents();

    propertyui::setModalRunner([](QDialog& host) {
        auto* page = host.findChild<CBarcodeEditDlg*>();
        ASSERT_NE(page, nullptr);
        auto* symbology = page->findChild<CMyComboBox*>(QStringLiteral("40852"));
        symbology->setCurrentIndex(2); // Code 128
        emit symbology->activated(2);
        CMyRichEditCtrl* data = page->dataBox();
        data->selectAll();
        data->textCursor().removeSelectedText();
        QTest::keyClicks(data, QStringLiteral("KBX128"));
        host.findChild<QPushButton*>(QStringLiteral("40872"))->click();
    });
    ASSERT_TRUE(choose(33402));
    drag(barcodeBox.topLeft(), barcodeBox.bottomRight());
    propertyui::setModalRunner({});
    ASSERT_EQ(currentLabel()->root->objects().size(), 3u) << "the barcode dialog's OK keeps the object";

    ASSERT_TRUE(choose(33404));
    drag(rectangleBox.topLeft(), rectangleBox.bottomRight());
    ASSERT_EQ(currentLabel()->root->objects().size(), 4u);
    // Where the objects stand once placed (a barcode takes the height its bars need).
    std::vector<QRect> placed;
    for (std::size_t i = 1; i < 4; ++i)
        placed.push_back(boxOf(currentLabel()->root->objects()[i].get()));
    // A drag spans its end points; the object takes the distance between them.
    const QRect dragged[] = {textBox, barcodeBox, rectangleBox};
    for (std::size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ(placed[i], dragged[i].adjusted(0, 0, -1, -1)) << "object " << i << " where it was drawn";

    const std::filesystem::path saved = documentsFolder() / "Labels" / "My Labels" / "session.kx";
    prompts.push_back(QString::fromStdString(saved.string()).toStdU16String());
    ASSERT_TRUE(choose(CKBXDoc::kCommandSaveAs));
    ASSERT_TRUE(std::filesystem::is_regular_file(saved));
    EXPECT_FALSE(document->IsModified());

    newLabel();
    ASSERT_EQ(currentLabel()->root->objects().size(), 1u) << "the new label replaced the saved one";

    setOpenFilesPromptProvider(
        [&](QWidget*, const OpenFilesRequest&, std::vector<std::u16string>& files, bool& print) {
            files = {QString::fromStdString(saved.string()).toStdU16String()};
            print = false;
            return true;
        });
    ASSERT_TRUE(choose(57601));
    setOpenFilesPromptProvider({});
    ASSERT_EQ(currentLabel()->root->objects().size(), 4u);
    for (std::size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ(boxOf(currentLabel()->root->objects()[i + 1].get()), placed[i])
            << "object " << i << " reopened";

    answerPrintDialog(1, true);
    ASSERT_TRUE(choose(CKBXView::kPrintLabel));
    kbxtest::waitUntil([&] { return emulator.finishedJobs() >= 1; });
    ASSERT_EQ(emulator.finishedJobs(), 1);

    QImage printed;
    for (const auto& entry : std::filesystem::directory_iterator(options.device.labelFolder))
        if (entry.path().extension() == ".png")
            printed.load(QString::fromStdString(entry.path().string()));
    ASSERT_FALSE(printed.isNull()) << "the emulator read the job as a label";
    // The label runs along the paper feed, turned a quarter clockwise: a print-area pixel (x, y) at 96 dpi
    // is printed in row x, dot H - y, at 203 dpi, after the label's left margin fed and with the difference
    // of its top and bottom margins beside it across the head. A box's outline may round a dot or two out.
    CKbxLabelDrawer whole;
    whole.UpdateCanvas(nullptr, currentLabel(), 203, 1.0f, FALSE);
    const RECT area = whole.printArea();
    const int fed = int(area.left),
              beside = std::max(0, (whole.canvasHeight() - int(area.bottom)) - int(area.top));
    constexpr double s = 203.0 / 96.0;
    const auto printedBox = [&](const QRect& box) {
        const QRect r(QPoint(int((H - box.bottom()) * s), int(box.left() * s)),
                      QPoint(int((H - box.top()) * s), int(box.right() * s)));
        return r.translated(beside, fed).adjusted(-3, -3, 3, 3);
    };
    const struct {
        QRect box;
        const char* what;
    } drawn[] = {{placed[0], "text"}, {placed[1], "Code 128"}, {placed[2], "rectangle"}};
    int inside = 0;
    for (const auto& d : drawn) {
        const int ink = inkIn(printed, printedBox(d.box));

        EXPECT_GT(ink, 300) << d.what << " is printed in its box";
        inside += ink;
    }
    EXPECT_EQ(inkIn(printed, printed.rect()), inside) << "nothing is printed outside the three boxes";
}

} // namespace
