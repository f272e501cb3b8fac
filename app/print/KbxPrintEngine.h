#pragma once
// The print engine: prints the label being edited (once per copy, or per copy for each marked record), a
// list of label files, or the current label once per copy for each record of a text file. Every printed
// label is rendered at the printer's resolution into a 1-bit image, turned and folded as the paper needs,
// encoded for the printer's family and sent as one RAW spooler job named after the label file; the first job
// of a run is also dumped into the log folder. The dialogs and the application around it are reached through
// PrintUi. Everything runs on the user-interface thread.

#include "Models/Common/CRefObject.h"
#include "app/print/PrintBitmap.h"
#include "app/print/PrintUi.h"
#include "app/render/PrintSettingRecord.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CKbxLabelDrawer;
class CWinTextLabelObject;
class GroupLabelObject;
class KBXLabelType;
class Label;
class LabelObject;

// Message and string ids of the language library.
inline constexpr int kMsgCannotOpenFile = 15402;    // a picture's image file cannot be opened
inline constexpr int kMsgFileOpenFailed = 15405;    // a label file (or the untitled name) cannot be opened
inline constexpr int kMsgSerialManyRecords = 15537; // serial numbers with several records and copies
inline constexpr int kStrUntitled = 61443;

// Results of PrintTextFile.
inline constexpr int kTextPrintLastSent = 1;
inline constexpr int kTextPrintSerialCancelled = 2;
inline constexpr int kTextPrintOther = 3;
inline constexpr int kTextPrintDialogCancelled = 4;

// The name the first job of a run is dumped under in the log folder.
inline constexpr char16_t kFirstJobDumpName[] = u"DrvPrintData.job";

// Rows a current-series job on continuous paper holds at least.
inline constexpr int kContinuousPaperMinimumRows = 163;

// Object counts: plain text objects, other objects, barcodes (text objects showing a barcode band too).
struct ObjectKindCounts {
    int plainText = 0;
    int others = 0;
    int barcodes = 0;
};

int PrintLabel(Label* label);
// The file a linked (source 1) or clip-art (source 4) picture is drawn from; false for any other object.
bool PictureFilePath(LabelObject* object, std::u16string& path);
int PrintLabelFiles(const std::vector<std::u16string>& paths);
// path gets the work-folder copy's path (at most 260 characters), label the copy opened again, which the
// caller gives back with LabelManager::closeLabel.
int PrepareFilePrint(std::u16string& path, Label*& label);
int PrintTextFile(Label* label, CWinTextLabelObject* textObject,
                  const std::vector<std::vector<std::u16string>>& records);

// One label: 1 when the printer took the whole job; 0 when nothing (or not all of it) was printed.
// barcodeError is set when an object refused to print.
int PrintLabelJob(int jobNumber, const std::u16string& printerName, int modelCode, Label* label,
                  const PrintSettingRecord& settings, int* barcodeError, int record);

int CalcPrintDensity(int modelCode, const KBXLabelType& labelType, PrintSettingRecord& settings,
                     const ObjectKindCounts& counts);
int CountObjectKinds(const std::vector<RefPtr<LabelObject>>& objects, ObjectKindCounts& counts);
int AskSerialStartNumbers(GroupLabelObject* group, std::vector<LabelObject*>& asked);
int PrepareSerialNumbers(Label* label);

// The parts of a job, for the engine and its benchmarks.
namespace kbxprint {

// The job name: the file name of the label's path (after the last "\" and then the last "/"), else the
// untitled text (empty, with message 15405, when even that cannot be had).
std::u16string jobNameOf(const Label& label);

enum class BuildResult { Built, Refused, NoCanvas, NoRootGroup, EncoderFailed };

// Renders and encodes one label for a printer of the given resolution and model code (steps before the
// spooler). drawer is the job's drawer; settings is the job's own copy. devMode is the printer's job device
// mode (the user's printing preferences): its reduction, fit width or scale draws the label smaller; the
// label's own paper, orientation and density stay the label's and the dialog's.
BuildResult buildLabelJob(int jobNumber, int resolution, int modelCode, Label& label,
                          PrintSettingRecord& settings, int record, CKbxLabelDrawer& drawer,
                          std::vector<std::uint8_t>& job, std::span<const std::uint8_t> devMode = {});

// Sends one RAW job: 1 when every spooler step succeeded and the printer took all of it; 0 otherwise. The
// first job of a run (jobNumber 0) that was written whole is dumped into the log folder.
int sendRawJob(const std::u16string& printerName, const std::u16string& jobName, int jobNumber,
               std::span<const std::uint8_t> job);

} // namespace kbxprint
