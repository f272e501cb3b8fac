#pragma once
// What the Font page's settings sub-dialogs share: their link to the page (sheet, page, page state, model,
// printer name for log lines), the spin edit they couple with an edit, the lists they fill and select by
// item data, and the test print of a barcode.

#include "FontPageHelpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

struct ModelDefinition;
class QButtonGroup;
class QRadioButton;
class QLabel;
class QPushButton;
class QToolButton;

struct FontPageLink {
    IPropSheetSite* sheet = nullptr;
    IPropSheetPage* page = nullptr;
    DocPageState* state = nullptr;
    const ModelDefinition* model = nullptr;
    std::u16string printerName = u"????";

    // PSM_CHANGED for the Font page.
    void changed() const;
    // PSM_PRESSBUTTON with PSBTN_CANCEL.
    void cancelSheet() const;
    // The model's barcode flags (0 without a model).
    BYTE barcodeFlags() const;
    bool canRotate() const;
};

// An up-down control coupled with an edit: the position is the edit's number.
class FontSpinEdit : public QWidget {
public:
    FontSpinEdit(QWidget* parent, QLineEdit* edit);
    void SetRange(int minimum, int maximum);
    void SetPos(int position);
    int GetPos() const { return position_; }
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    // Called after a step with the new position.
    std::function<void(int)> onStep;
    void step(int delta);

private:
    QLineEdit* edit_;
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
};

// A list selected by item data: a value it does not hold selects its first item.
void SelectItemData(QComboBox* list, int data);
int ItemData(const QComboBox* list);
// The leading digits of a text as a number (0 when there are none).
int LeadingNumber(const QString& text);

// The texts of the rotation values (0 to 3; 255 "Specified Value").
QString RotationText(BYTE rotation);
// "Left", "Center", "Right".
QString PositionText(int position);

// The test data text in its hexadecimal form ("41 42 ").
QString HexFormOf(const QString& text);

// The bytes of a barcode test print and its result code: 0, or 20/21/107 when the barcode command was
// refused (nothing is written then).
struct BarcodeTestJob {
    DWORD code = 0;
    std::vector<BYTE> bytes;
};

// The job of a barcode test print: the header text, the barcode command of the 1D setting when given, else
// of the 2D setting, for the test data, and a feed of 168 dots; a refused command gives its code and no
// bytes.
BarcodeTestJob MakeBarcodeTestJob(const std::string& header, HANDLE printer, const BarcodeFontSetting* p1d,
                                  const Barcode2DFontSetting* p2d, const QString& testData,
                                  const std::u16string& printerName);

// What a barcode test print is of, for its failure line: "barcode" or "2Dbarcode", the chosen position and
// whether the settings are printed above it.
struct BarcodeTestPrintKind {
    const char16_t* what;
    int position;
    bool info;
};

// Starts a RAW document named documentName on the printer, writes job.bytes when job.code is 0 and ends
// the document: 107 when the document cannot be started, else job.code (a refused job is logged).
DWORD RunBarcodeTestPrint(HANDLE printer, std::u16string_view documentName, const BarcodeTestJob& job,
                          const std::u16string& printerName, const BarcodeTestPrintKind& kind);

// The barcode command's error as a test-print code: 13 -> 21, 24 -> 20, 87 -> 107, others 21.
DWORD BarcodeErrorCode(DWORD win32);

// Adds the label text of a test print line in the ANSI code page: label, value, line feed.
void AppendInfoLine(std::string& text, std::uint32_t labelId, const QString& value, const char* end = "\n");

// WM_UI_RESIZE: every direct child moved and sized by scale / 1000.
void ScaleChildren(QWidget* dialog, int scale);

// Presses the sheet's Cancel button once the current call is over (the pages' fatal road).
void PostSheetCancel(IPropSheetSite* sheet);

// The test print's Position (0 left, 1 centre, 2 right) from its three buttons.
int CheckedPosition(QRadioButton* const (&buttons)[3]);

// The page's messages every settings sub-dialog takes: store, shrink, grey out. False for other events.
bool HandleSubDialogMessage(QWidget* dialog, QEvent* e, bool ready, int canChange,
                            const std::function<DWORD()>& save);

// The page's result to the common property sheet (the Font page's handle, as every document page reports).
void ReportPageResult(const DocPageState* state);

// A label (its text by string id) and a radio button of a group, placed in a sub-dialog.
QLabel* DialogLabel(QWidget* parent, int id, std::uint32_t textId, int x, int y, int w = 110);
QRadioButton* DialogRadio(QWidget* parent, int id, std::uint32_t textId, int x, int y, QButtonGroup* group);

// The test print's controls at the foot of a barcode sub-dialog: Position (Left checked), Info (OFF
// checked), Test Data and Print.
struct TestPrintControls {
    QRadioButton* position[3] = {};
    QRadioButton* infoOn = nullptr;
    QRadioButton* infoOff = nullptr;
    QLineEdit* testData = nullptr;
    QPushButton* print = nullptr;
};
struct TestPrintIds {
    int positionLabel, firstPosition, infoLabel, infoOn, dataLabel, data, print;
};
TestPrintControls MakeTestPrintControls(QWidget* dialog, const TestPrintIds& ids);

// The last steps of building a page's tree: the list refreshed, the row of key selected, focused and made
// visible; each failure is logged and ends the steps with its code.
class CMyTreeView;
DWORD FocusTreeRow(CMyTreeView* tree, int key, const std::u16string& printerName);

// The end of a page's creation: the page when it started, else its code's message; the fatal codes cancel
// the sheet and the page goes.
IPropSheetPage* FinishPageCreation(IPropSheetPage* page, DWORD result, IPropSheetSite* sheet);
