/*
 * Turns labels into printer data and sends them as raw jobs. The runs for the open label, for
 * label files and for text records show the print dialog through the installed PrintUi, read the
 * settings, ask for serial start numbers and then print job by job. Each job reads the printer's
 * resolution, draws and encodes the label in buildLabelJob and goes out through sendRawJob.
 * Results are 1 or 0, and a separate barcode flag tells a refusal by an object from other
 * failures, because only a refusal leads to the question whether to go on.
 */
#include "app/print/KbxPrintEngine.h"

#include "Models/Common/KbxModelCodes.h"
#include "Models/Common/KbxModelLog.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/Label/KbxLabel.h"
#include "Models/core/Label/LabelObject/KbxGroupLabelObject.h"
#include "Models/core/Label/LabelObject/KbxPictureLabelObject.h"
#include "app/render/BarcodePainter.h"
#include "app/render/CKbxLabelDrawer.h"
#include "app/render/CWinBarcodeLabelObject.h"
#include "app/render/CWinTextLabelObject.h"
#include "app/render/DNLKBXProcessBitmap.h"
#include "app/render/DNLQHProcessBitmap.h"
#include "app/render/PrinterModelCode.h"
#include "applog/Kbx6log.h"
#include "platform/paths/KnownFolders.h"
#include "platform/spooler/PrintArea.h"
#include "platform/spooler/Spooler.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

// Error lines of the engine name this source file.
constexpr const char* kSourceFile = "KBX";
constexpr std::uint32_t kLogCodeImageUnreadable = 0x20003710;
constexpr std::size_t kMaxPathChars = 260;

// Not owned: whoever installs it has to keep it alive while it is installed. The three print runs
// give up at once when it is null.
PrintUi* installedUi = nullptr;

void debugLine(std::u16string_view text) {
    kbxlog::debug(text);
}

// The barcode error question lives for one run; its check box choice with it.
struct BarcodeQuestion {
    bool dontAskAgain = false;
    BarcodeQuestion() { debugLine(u"Barcode Error Message:Construct"); }
    ~BarcodeQuestion() { debugLine(u"Barcode Error Message:Destroy"); }
    BarcodeQuestion(const BarcodeQuestion&) = delete;
    BarcodeQuestion& operator=(const BarcodeQuestion&) = delete;

    // Shown unless an earlier question of the run was ticked (then the answer is Yes).
    bool ask(PrintUi& ui) {
        if (dontAskAgain)
            return true;
        bool tick = false;
        // The tick is stored with the answer Yes or No alike, but the callers that use this answer
        // end the run on No, so a stored tick matters only after a Yes.
        const bool yes = ui.askBarcodeError(tick);
        dontAskAgain = tick;
        return yes;
    }
};

// The density in the record is still the dialog's step here, not a percent; buildLabelJob converts
// it for each job.
struct RunSettings {
    PrintSettingRecord record;
    int copies = 0;
};

// The settings of a run, each read logged; ownDensity replaces the settings' density (and its line).
RunSettings readSettings(const LabelProperty* ownDensity) {
    RunSettings run;
    const AppSettingManager* settings = AppSettingManager::GetInstance();
    const AppUserSettings defaults;
    const AppUserSettings& user = settings ? settings->userSettings : defaults;
    if (ownDensity && ownDensity->useOwnDensity) {
        run.record.density = ownDensity->density;
    } else {
        debugLine(u"Get Print Density:Call");
        run.record.density = user.printDensity;
    }
    debugLine(u"Get Print Margin:Call");
    run.record.margin = user.printMargin;
    debugLine(u"Get PaperFeedAndCut:Call");
    run.record.paperFeedAndCut = user.paperFeedCut;
    debugLine(u"Get Print Pages:Call");
    // A negative page count becomes 0, which makes the copy loops run no job at all.
    run.copies = std::max<int>(0, user.printPages);
    return run;
}

// The density step for one label of a file run: its own if it has one, else the user's.
// PrintLabelFiles calls this for each job, replacing the density that readSettings put into the
// record.
std::int32_t settingsDensity(const Label& label) {
    if (label.labelProperty.useOwnDensity)
        return label.labelProperty.density;
    debugLine(u"Get Print Density:Call");
    const AppSettingManager* settings = AppSettingManager::GetInstance();
    return settings ? settings->userSettings.printDensity : 0;
}

// The static empty list lets the function return a reference for a label without a root group too.
const std::vector<RefPtr<LabelObject>>& topLevelObjects(const Label& label) {
    static const std::vector<RefPtr<LabelObject>> none;
    return label.root ? label.root->objects() : none;
}

// Null when no listed type has the label's id; buildLabelJob then works without offsets and feed
// values.
std::shared_ptr<KBXLabelType> labelTypeOf(const Label& label) {
    debugLine(u"Get Label Type Array:Call");
    if (const AppSettingManager* settings = AppSettingManager::GetInstance())
        for (const auto& type : settings->labelTypeList)
            if (type && type->labelTypeId == label.labelTypeId)
                return type;
    return nullptr;
}

// Whether the image of a linked or clip-art picture can be read; logs the ones that cannot.
bool pictureImageLoads(LabelObject* object, int logLine) {
    std::u16string path;
    // Objects without an image file of their own pass, so callers can run this over all objects.
    if (!PictureFilePath(object, path))
        return true;
    QImage image;
    const auto native = platform::toNativePath(path);
    if (!native.empty() && image.load(QString::fromStdString(native.string())))
        return true;
    std::u16string line = u"File Path = ";
    line += path;
    if (OutputLogSwitch) {
        KbxOutputLog_APP_DBG_CONV(line.c_str(), OutputLogSwitch, 0);
        KbxOutputLog_ERR(KBXLOG_APP, u"[3001] Failed to Read Image File", line.c_str(), kSourceFile, logLine,
                         OutputLogSwitch, kLogCodeImageUnreadable, 0, 0, 0);
    }
    return false;
}

// All three must hold: a field link other than "NONE", a position and a type. PrintTextFile uses
// this to decide how a record reaches the text object.
bool hasBarcodeBand(const CWinTextLabelObject& text) {
    const auto* p = dynamic_cast<const TextProperty*>(text.property.get());
    return p && p->postalFieldLink.view() != u"NONE" && p->postalBarcodePosition != 0 &&
           p->postalBarcodeType != 0;
}

// The density limits of a model code's family.
int lowestDensity(int modelCode) {
    return modelCode == 1 || modelCode == 2 || modelCode == kModelCodeCurrentSeries ? 70 : 50;
}
constexpr int kHighestDensity = 130;

// The serial value and the ask-at-print flag of an object's property record, or null where it has none.
struct SerialFields {
    std::uint32_t* value = nullptr;
    bool prompt = false;
};
// The pointer leads into the object's property record and is valid only as long as that record.
// Groups give none; their children are asked one by one instead.
SerialFields serialFieldsOf(LabelObject* object) {
    if (!object || dynamic_cast<GroupLabelObject*>(object))
        return {};
    if (auto* b = dynamic_cast<BarcodeProperty*>(object->property.get()))
        return {&b->serialStart, b->serialPrompt != 0};
    if (auto* t = dynamic_cast<TextProperty*>(object->property.get()))
        return {&t->serialStart, t->serialPrompt != 0};
    return {};
}

// Walks the groups depth first and stops at the first cancelled question, which makes every level
// return 0. A missing group has nothing to ask and counts as success, while a missing PrintUi
// counts as a cancel once a question is due.
int askSerialStarts(GroupLabelObject* group, std::vector<LabelObject*>& asked, PrintUi* ui) {
    if (!group)
        return 1;
    for (const auto& child : group->objects()) {
        LabelObject* object = child.get();
        CWinLabelObject* drawable = CWinLabelObject::from(object);
        if (drawable && drawable->HasSerialNumber() != 0) {
            const SerialFields serial = serialFieldsOf(object);
            if (serial.value && serial.prompt && object->property) {
                // Saved before the question, since the dialog works on the property itself.
                // PrepareSerialNumbers restores from this value for each object in the list.
                drawable->SetSavedSerialValue(int(*serial.value));
                debugLine(u"Start Serialization:Construct");
                const bool ok = ui && ui->askSerialStart(*object->property);
                debugLine(u"Start Serialization:Destroy");
                if (!ok)
                    return 0;
                asked.push_back(object);
            }
        }
        if (auto* inner = dynamic_cast<GroupLabelObject*>(object))
            if (!askSerialStarts(inner, asked, ui))
                return 0;
    }
    return 1;
}

} // namespace

void setPrintUi(PrintUi* ui) {
    installedUi = ui;
}

PrintUi* printUi() {
    return installedUi;
}

// Adds to the counts without clearing them, so the caller starts with zeros. Groups are not
// counted themselves: a group of two texts and a picture adds 3.
int CountObjectKinds(const std::vector<RefPtr<LabelObject>>& objects, ObjectKindCounts& counts) {
    int counted = 0;
    for (const auto& object : objects) {
        if (!object)
            continue;
        if (auto* group = dynamic_cast<GroupLabelObject*>(object.get())) {
            counted += CountObjectKinds(group->objects(), counts);
            continue;
        }
        ++counted;
        // Tested before the object kind, because a text object that carries a barcode image has to
        // count as a barcode for the density.
        if (auto* text = dynamic_cast<CWinTextLabelObject*>(object.get())) {
            if (text->barcodeMetafile)
                ++counts.barcodes;
            else
                ++counts.plainText;
        } else if (object->getObjectKind() == LabelObjectKind::Text) {
            ++counts.plainText;
        } else if (object->getObjectKind() == LabelObjectKind::Barcode) {
            ++counts.barcodes;
        } else {
            ++counts.others;
        }
    }
    return counted;
}

// Replaces the density step in the settings with a percent, so it may run only once on a record.
// Example for model code 1: step 2 with offset 5 gives 100 + 5 + 10 = 115; step -10 without offset
// gives 50 and is raised to 70; step 8 without offset gives 140 and is cut to 130.
int CalcPrintDensity(int modelCode, const KBXLabelType& labelType, PrintSettingRecord& settings,
                     const ObjectKindCounts& counts) {
    const bool onlyPlainText = counts.barcodes == 0 && counts.others == 0;
    // Which content decides depends on the model. Codes 1 and 2 and the current series know only
    // plain text or not; for the others a single barcode outweighs all else, and other objects
    // outweigh plain text.
    int kind;
    if (modelCode == 1 || modelCode == 2)
        kind = onlyPlainText ? kContentPlainText : kContentBarcodes;
    else if (modelCode == kModelCodeCurrentSeries)
        kind = onlyPlainText ? kContentPlainText : kContentOtherObjects;
    else
        kind = counts.barcodes ? kContentBarcodes : counts.others ? kContentOtherObjects : kContentPlainText;

    // The device record by position, not by its pattern.
    const std::size_t position = modelCode == 0 ? 1 : modelCode == 1 ? 3 : modelCode == 2 ? 2 : 0;
    debugLine(u"Get Manufacturing Country:Call");
    const AppSettingManager* manager = AppSettingManager::GetInstance();
    const std::int32_t country = manager ? manager->userSettings.manufacturingCountry : 0;
    int offset = 0;
    const auto& devices = labelType.currentData.devices;
    // Records and entries come from a package file: a missing one counts as no offset.
    if (position < devices.size()) {
        const auto& entries = devices[position].entries;
        const std::size_t e = country == 1 ? 1 : 0;
        if (e < entries.size())
            offset = entries[e].offsets[std::size_t(kind)];
    }
    const int density = 100 + offset + 5 * settings.density;
    settings.density = std::clamp(density, lowestDensity(modelCode), kHighestDensity);
    settings.contentKind = kind;
    return 1;
}

int AskSerialStartNumbers(GroupLabelObject* group, std::vector<LabelObject*>& asked) {
    return askSerialStarts(group, asked, printUi());
}

// Must succeed before any job of the label is built. Returns 0 for a null label or a cancelled
// question, and redraws the view after success so that it shows the new start numbers.
int PrepareSerialNumbers(Label* label) {
    if (!label)
        return 0;
    std::vector<LabelObject*> asked;
    if (!AskSerialStartNumbers(label->root.get(), asked)) {
        // Start numbers entered before the cancel are undone.
        for (LabelObject* object : asked)
            if (CWinLabelObject* drawable = CWinLabelObject::from(object))
                if (const SerialFields serial = serialFieldsOf(object); serial.value)
                    *serial.value = std::uint32_t(drawable->GetSavedSerialValue());
        return 0;
    }
    if (PrintUi* ui = printUi())
        ui->redrawView();
    return 1;
}

namespace kbxprint {

// Cuts at the last separator of either kind, so "C:\Labels\Box" gives "Box". A path that ends in a
// separator gives an empty name, which PrepareFilePrint refuses. A label without a path gets the
// untitled text, and if that cannot be loaded, a message is shown and the name stays empty.
std::u16string jobNameOf(const Label& label) {
    std::u16string name = label.filePath.str();
    if (const auto cut = name.find_last_of(u'\\'); cut != std::u16string::npos)
        name.erase(0, cut + 1);
    if (const auto cut = name.find_last_of(u'/'); cut != std::u16string::npos)
        name.erase(0, cut + 1);
    if (!label.filePath.view().empty())
        return name;
    std::u16string untitled;
    PrintUi* ui = printUi();
    if (ui && ui->loadString(kStrUntitled, untitled))
        return untitled;
    if (ui)
        ui->showMessage(kMsgFileOpenFailed, PrintUi::Icon::Error);
    return {};
}

// The settings go in with a density step and come out with a percent, so each call needs a fresh
// copy. Objects are bracketed by PrepareForPrint and EndPrint: returns before the prepare loop
// have nothing to undo, and later ones come after endPrint has run.
BuildResult buildLabelJob(int jobNumber, int resolution, int modelCode, Label& label,
                          PrintSettingRecord& settings, int record, CKbxLabelDrawer& drawer,
                          std::vector<std::uint8_t>& job, std::span<const std::uint8_t> devMode) {
    job.clear();
    CDC screen(1, 1, CDC::Depth::Color);
    drawer.UpdateCanvas(&screen, &label, resolution, 1.0f, TRUE);
    CDC* canvas = drawer.canvasDC();
    if (!canvas || !canvas->isValid())
        return BuildResult::NoCanvas;
    if (!label.root)
        return BuildResult::NoRootGroup;
    const auto& objects = label.root->objects();

    bool refused = false;
    for (const auto& object : objects) {
        CWinLabelObject* drawable = CWinLabelObject::from(object.get());
        if (!drawable)
            continue;
        // A record of -1 means that none is applied. With a record, the answer of ApplyRecord is
        // the one that counts. Zero lets the object print; anything else refuses the whole job.
        int answer = drawable->PrepareForPrint();
        if (record != -1)
            answer = drawable->ApplyRecord(record);
        if (answer != 0) {
            refused = true;
            break;
        }
    }

    ObjectKindCounts counts;
    CountObjectKinds(objects, counts);
    const std::shared_ptr<KBXLabelType> type = labelTypeOf(label);
    if (type) {
        // Runs after the prepare loop, since the counts ask whether a text object carries a
        // barcode image, and applying a record may change that.
        CalcPrintDensity(modelCode, *type, settings, counts);
        if (!type->currentData.devices.empty()) {
            // The feed values come from the first device record for every model code, unlike the
            // density offset, whose record depends on the model.
            settings.reverseFeed = type->currentData.devices.front().reverseFeed;
            settings.forwardFeed = type->currentData.devices.front().forwardFeed;
        }
    } else {
        // Both encoders take a percent: without a label type the dialog's step is turned into one on the
        // base of 100, so that a negative step never reaches them.
        settings.density = std::clamp(100 + 5 * settings.density, lowestDensity(modelCode), kHighestDensity);
    }

    // Goes over all objects, so after a refusal it also reaches those behind the refusing one,
    // which were not prepared.
    auto endPrint = [&objects] {
        for (const auto& object : objects)
            if (CWinLabelObject* drawable = CWinLabelObject::from(object.get()))
                drawable->EndPrint();
    };
    if (refused) {
        endPrint();
        return BuildResult::Refused;
    }

    // Only reached when no object refused. The contents are brought up to date after the record
    // was applied and before anything is drawn.
    for (const auto& object : objects)
        if (CWinLabelObject* drawable = CWinLabelObject::from(object.get()))
            drawable->UpdateContents();
    // Shared state that marks drawing for output; it is set for this one call only and has to be 0
    // again for later drawing.
    OutputRenderingFlag = 1;
    drawer.DrawLabelObjects(&objects, nullptr, nullptr);
    OutputRenderingFlag = 0;
    endPrint();

    // A run builds label after label of one size: the bitmaps keep their room from one label to the next.
    thread_local PrintBitmap image, folded;
    thread_local CurrentSeriesRows rows;
    // Without a label type the turned value counts as 0. The image is turned when orientation and
    // type disagree in this sense: landscape on a type with 0 turns, portrait on a type with 1
    // turns, and landscape on a type with 1 does not.
    const int turnedType = type ? type->currentData.turned : 0;
    const int orientation = label.labelProperty.orientation;
    const bool turn = (orientation == kbx::kOrientationLandscape && turnedType == 0) ||
                      (orientation == kbx::kOrientationPortrait && turnedType == 1);
    // Follows the drawing and precedes the reading of the margins and the canvas image, so that
    // the bits taken below come from the reduced canvas. Without a device mode the canvas keeps
    // its size.
    if (!devMode.empty())
        drawer.ReduceCanvas(platform::printAreaFactor(devMode, resolution, drawer.DotsAcrossHead(turn)));
    // The canvas holds the print area only: it is placed on the label as the printer puts it.
    const RECT m = drawer.placedMargins(turn, label.labelProperty.labelForm == kbx::kLabelFormFolded);
    const bool placed = placedBitsOfMonoCanvas(canvas->image(), int(m.left), int(m.top), int(m.right),
                                               int(m.bottom), turn, image);
    if (!placed)
        return BuildResult::NoCanvas;
    if (label.labelProperty.labelForm == kbx::kLabelFormFolded) {
        if (!foldLabel(image, turn, folded))
            return BuildResult::NoCanvas;
        // Swapping instead of copying makes the folded bitmap the current one and keeps the memory
        // of both for the next label.
        std::swap(image, folded);
    }

    RasterResult encoded;
    // Two encoders: one gets the model code, the other the job number and the label type code,
    // which therefore has to be in the settings before the call. Both read the bitmap through a
    // raster that only points to its bits.
    if (!usesCurrentSeriesStream(modelCode)) {
        const RasterImage raster{image.width, image.height, image.stride, image.bits.data()};
        encoded = DNLKBXProcessBitmap::Encode(modelCode, settings, raster, job);
    } else {
        const std::int32_t typeId = std::int32_t(label.labelTypeId);
        const bool continuous = typeId >= DNLQHProcessBitmap::kFirstContinuousPaper &&
                                typeId <= DNLQHProcessBitmap::kLastContinuousPaper;
        RasterImage raster;
        if (!currentSeriesRaster(image, continuous, kContinuousPaperMinimumRows, rows, raster))
            return BuildResult::NoCanvas;
        settings.labelTypeCode = typeId;
        encoded = DNLQHProcessBitmap::Encode(jobNumber, settings, raster, job);
    }
    // An empty job counts as a failure even if the encoder reported success. Clearing makes sure
    // that no partial data is left for the caller to send.
    if (encoded != RasterResult::Ok || job.empty()) {
        job.clear();
        return BuildResult::EncoderFailed;
    }
    return BuildResult::Built;
}

// Returns 1 only if every byte was written, page and document were ended and the close succeeded.
// The data type RAW has the spooler pass the bytes on as they are, so the job has to be complete
// printer data.
int sendRawJob(const std::u16string& printerName, const std::u16string& jobName, int jobNumber,
               std::span<const std::uint8_t> job) {
    platform::PrinterHandle printer;
    if (platform::openPrinter(printerName, printer) != ERROR_SUCCESS)
        return 0;
    bool printed = false;
    DWORD jobId = 0;
    if (platform::startDocPrinter(printer, {jobName, {}, u"RAW"}, jobId) == ERROR_SUCCESS) {
        if (platform::startPagePrinter(printer) == ERROR_SUCCESS) {
            DWORD written = 0;
            // A short write counts as a failure even when the call itself succeeds.
            const bool wrote =
                platform::writePrinter(printer, job, written) == ERROR_SUCCESS && written == job.size();
            // Only the first job of a run is dumped, and only after it was written in full.
            if (wrote && jobNumber == 0)
                KbxOutputFileData(kFirstJobDumpName, job.data(), std::uint32_t(job.size()), OutputLogSwitch,
                                  1);
            const bool pageEnded = platform::endPagePrinter(printer) == ERROR_SUCCESS;
            const bool documentEnded = pageEnded && platform::endDocPrinter(printer) == ERROR_SUCCESS;
            printed = wrote && documentEnded;
        } else {
            // The document was started although no page could be, so it has to be ended before the
            // printer is closed.
            platform::endDocPrinter(printer);
        }
    }
    // The close tells whether the printer took the whole document.
    const DWORD closed = platform::closePrinter(printer);
    return printed && closed == ERROR_SUCCESS ? 1 : 0;
}

} // namespace kbxprint

namespace {

// One job with the run's drawer (a run draws one label again and again; the drawer keeps its canvas while
// the label's geometry stays the same), or a drawer of its own when runDrawer is null.
int printJob(CKbxLabelDrawer* runDrawer, int jobNumber, const std::u16string& printerName, int modelCode,
             Label* label, const PrintSettingRecord& settings, int* barcodeError, int record) {
    // Cleared before any return, so the caller does not take an earlier job's refusal for this
    // one's.
    if (barcodeError)
        *barcodeError = 0;
    if (PrintUi* ui = printUi())
        ui->endInPlaceEditing();
    if (!label)
        return 0;
    const std::u16string name = kbxprint::jobNameOf(*label);
    std::unique_ptr<CKbxLabelDrawer> ownDrawer;
    if (!runDrawer) {
        ownDrawer = std::make_unique<CKbxLabelDrawer>();
        runDrawer = ownDrawer.get();
    }
    DWORD resolution = 0;
    std::vector<std::uint8_t> devMode;
    {
        // Opened here only to read the resolution and preferences and closed before the drawing
        // starts; sendRawJob opens the printer again for the data.
        platform::PrinterHandle printer;
        if (platform::openPrinter(printerName, printer) != ERROR_SUCCESS)
            return 0;
        // An unreadable resolution or one of 0 ends the job. Missing preferences do not: the
        // device mode then stays empty and the canvas is not reduced.
        const DWORD read = platform::getPrinterResolution(printer, resolution);
        // The user's printing preferences of the printer (else its stored ones) reach the job too.
        platform::PrinterInfo info;
        if (platform::getPrinterInfo(printer, info) == ERROR_SUCCESS)
            devMode = platform::jobDevMode(info);
        platform::closePrinter(printer);
        if (read != ERROR_SUCCESS || resolution == 0)
            return 0;
    }
    // The view shows barcodes with the modules of the printer labels go to.
    setPaperResolution(int(resolution));
    // A copy for each job, because buildLabelJob writes the percent into it. With one shared
    // record, step 2 would become 110 for the first copy, and the second would compute 100 + 5 *
    // 110 and print at the upper limit of 130.
    PrintSettingRecord own = settings;
    std::vector<std::uint8_t> job;
    switch (kbxprint::buildLabelJob(jobNumber, int(resolution), modelCode, *label, own, record, *runDrawer,
                                    job, devMode)) {
    case kbxprint::BuildResult::Built:
        break;
    case kbxprint::BuildResult::Refused:
        if (barcodeError)
            *barcodeError = 1;
        return 0;
    default:
        return 0;
    }
    return kbxprint::sendRawJob(printerName, name, jobNumber, job);
}

} // namespace

// Answers only for pictures with image source 4, a file in the Clipart folder of the application
// data, or 1, a path used as it is stored. For everything else it returns false and leaves the
// path untouched.
bool PictureFilePath(LabelObject* object, std::u16string& path) {
    auto* picture = dynamic_cast<PictureLabelObject*>(object);
    if (!picture)
        return false;
    const auto* property = dynamic_cast<const PictureProperty*>(picture->property.get());
    if (!property || (property->imageSource != 4 && property->imageSource != 1))
        return false;
    path.clear();
    if (property->imageSource == 4) {
        // On failure the path is emptied, so nothing the lookup may have left in it gets in front
        // of the folder name.
        if (!getAppDataFolder(path))
            path.clear();
        path += u"\\Clipart\\";
        path += picture->imagePath.view();
    } else {
        path = picture->imagePath.str();
    }
    return true;
}

// Without a shared drawer each call sets up its own canvas; PrintLabelFiles prints this way, as
// its labels differ from file to file.
int PrintLabelJob(int jobNumber, const std::u16string& printerName, int modelCode, Label* label,
                  const PrintSettingRecord& settings, int* barcodeError, int record) {
    return printJob(nullptr, jobNumber, printerName, modelCode, label, settings, barcodeError, record);
}

// Prints the open label, once per marked record or else without a record. The result is that of
// the last job tried, so 1 does not say that every job went through.
int PrintLabel(Label* label) {
    PrintUi* ui = printUi();
    if (!ui || !label)
        return 0;
    BarcodeQuestion question;
    ui->endInPlaceEditing();
    const std::int32_t current = ui->currentModelCode();
    const PrintUi::DialogResult dialog =
        ui->showPrintDialog({label, current >= kModelCodeCurrentSeries, label->labelProperty.labelTypeId});
    // Done before the test for OK, so a printer model chosen in the dialog is kept after Cancel
    // too. The series flag has to be set before the layout is updated from it.
    if (dialog.modelCode != current) {
        ui->setCurrentModelCode(dialog.modelCode);
        label->labelProperty.currentSeries = dialog.modelCode >= kModelCodeCurrentSeries ? 1 : 0;
        ui->updateLabelLayout(*label);
    }
    if (!dialog.ok)
        return 0;
    RunSettings run = readSettings(&label->labelProperty);
    if (!PrepareSerialNumbers(label))
        return 0;

    int linkedObjects = 0;
    bool serial = false, imagesLoad = true;
    for (const auto& object : topLevelObjects(*label)) {
        if (CWinLabelObject* drawable = CWinLabelObject::from(object.get())) {
            linkedObjects += drawable->HasFieldLinks() != 0 ? 1 : 0;
            serial = serial || drawable->HasSerialNumber() != 0;
        }
        // The loop goes on after a failure, so each unreadable image gets its log line while the
        // user sees a single message.
        if (!pictureImageLoads(object.get(), 1819))
            imagesLoad = false;
    }
    if (!imagesLoad) {
        ui->showMessage(kMsgCannotOpenFile, PrintUi::Icon::Warning);
        return 0;
    }

    // Only the first database counts, and only if an object is linked to fields. If no record is
    // marked, the list stays empty and the label prints through the loop without records.
    std::vector<int> marked;
    if (linkedObjects != 0)
        if (DatabaseManager* manager = DatabaseManager::GetInstance())
            if (DatabaseSet* set = manager->getDatabase(); set && !set->databases.empty()) {
                const auto& records = set->databases.front().records;
                for (std::size_t i = 0; i < records.size(); ++i)
                    if (records[i].printMark)
                        marked.push_back(int(i));
            }
    // Several records, several copies and serial numbers do not go together: 3 marked records with
    // 2 copies and a serial number end here, while 3 records with 1 copy print.
    if (marked.size() > 1 && run.copies > 1 && serial) {
        ui->showMessage(kMsgSerialManyRecords, PrintUi::Icon::Warning);
        return 0;
    }

    CKbxLabelDrawer drawer;
    int result = 0;
    if (!marked.empty()) {
        // The total covers the whole run: 3 records with 2 copies make 6 jobs, numbered 0 to 5
        // across the records.
        run.record.totalJobs = int(marked.size()) * run.copies;
        int jobNumber = 0;
        for (const int record : marked) {
            for (int copy = 0; copy < run.copies; ++copy) {
                int barcodeError = 0;
                result = printJob(&drawer, jobNumber++, dialog.printerName, dialog.modelCode, label,
                                  run.record, &barcodeError, record);
                // After a refusal, Yes drops the remaining copies of this record and goes on with
                // the next; No ends the run. A failure without the barcode flag asks nothing, and
                // the loop continues.
                if (result == 0 && barcodeError) {
                    if (!question.ask(*ui))
                        return result;
                    break;
                }
            }
        }
        return result;
    }
    run.record.totalJobs = run.copies;
    for (int copy = 0; copy < run.copies; ++copy) {
        int barcodeError = 0;
        result = printJob(&drawer, copy, dialog.printerName, dialog.modelCode, label, run.record,
                          &barcodeError, -1);
        // Without records every copy would be refused alike, so the question is shown but its
        // answer changes nothing and the run stops.
        if (result == 0 && barcodeError) {
            bool tick = false;
            ui->askBarcodeError(tick);
            break;
        }
    }
    return result;
}

// Prints label files one after another with one dialog and one question state for all. A file that
// does not open or has an unreadable picture is skipped with a message; a cancelled serial
// question, a failed close or the answer No ends the run.
int PrintLabelFiles(const std::vector<std::u16string>& paths) {
    PrintUi* ui = printUi();
    if (!ui)
        return 0;
    BarcodeQuestion question;
    ui->endInPlaceEditing();
    const PrintUi::DialogResult dialog =
        ui->showPrintDialog({nullptr, ui->currentModelCode() >= kModelCodeCurrentSeries, 0});
    if (!dialog.ok)
        return 0;
    ui->setCurrentModelCode(dialog.modelCode);
    RunSettings run = readSettings(nullptr);
    // Counted over all files: 2 files with 3 copies make 6. The job number likewise runs on from
    // file to file, so number 0 occurs once in a run.
    run.record.totalJobs = run.copies * int(paths.size());

    DatabaseManager* databases = DatabaseManager::GetInstance();
    LabelManager* labels = LabelManager::GetInstance();
    if (!databases || !labels)
        return 0;
    int result = 0;
    int jobNumber = 0;
    for (const auto& path : paths) {
        std::unique_ptr<DatabaseSet> set;
        if (databases->newDatabaseSetInto(nullptr, &set) != 0 || !set)
            break;
        std::int32_t databaseState = -1;
        // Cleared before the open and copied right after it fails, so the log line does not show
        // an error left by an earlier call.
        errno = 0;
        Label* label = labels->openLabel(path.c_str(), false, &databaseState, &set);
        if (!label) {
            const int error = errno;
            if (OutputLogSwitch)
                KbxOutputLog_ERR(KBXLOG_APP, u"[3008] Failed to Read Label Info", u"", kSourceFile, 1981,
                                 OutputLogSwitch, std::uint32_t(error), 1, 0, 0);
            ui->showMessage(kMsgFileOpenFailed, PrintUi::Icon::Warning);
            continue;
        }
        // Closes the label and frees the set on every way out of this file.
        bool closeFailed = false;
        struct Close {
            LabelManager* labels;
            Label*& label;
            bool& failed;
            ~Close() { failed = labels->closeLabel(&label) != 0; }
        };
        bool answerNo = false, endRun = false;
        {
            // Lives only in this block, so the label is closed at its end. closeFailed has no
            // meaning before that point.
            Close close{labels, label, closeFailed};
            // Labels in 72 units per inch are scaled to 96, so x = 36 becomes 48. Setting the
            // resolution as well keeps the label from being scaled twice.
            if (label->coordinateResolution == 72) {
                label->coordinateResolution = 96;
                for (const auto& object : topLevelObjects(*label)) {
                    if (object->property) {
                        object->property->x *= 96.0f / 72.0f;
                        object->property->y *= 96.0f / 72.0f;
                    }
                    object->width *= 1.3333334f;
                    object->height *= 1.3333334f;
                }
            }
            // Both a cancelled serial question and a label without a root group stop the remaining
            // files, not just this one.
            if (!PrepareSerialNumbers(label) || !label->root) {
                endRun = true;
            } else {
                int linkCount = 0;
                bool imagesLoad = true;
                Database* source = set && !set->databases.empty() ? &set->databases.front() : nullptr;
                for (const auto& object : topLevelObjects(*label)) {
                    if (CWinLabelObject* drawable = CWinLabelObject::from(object.get())) {
                        // The source is set before the refresh, so the refreshed contents and the
                        // link count belong to the file's own database. The source is null when
                        // the set holds no database.
                        if (databaseState != -1)
                            drawable->SetDataSource(source);
                        drawable->Refresh();
                        linkCount += drawable->GetFieldLinkCount();
                    }
                    if (!pictureImageLoads(object.get(), 2069))
                        imagesLoad = false;
                }
                if (!imagesLoad) {
                    ui->showMessage(kMsgCannotOpenFile, PrintUi::Icon::Warning);
                } else {
                    // No links print without a record, state 0 uses the record index stored in the
                    // label, and any other state falls back to record 0.
                    const int record = linkCount == 0       ? -1
                                       : databaseState == 0 ? int(label->selectedRecordIndex)
                                                            : 0;
                    for (int copy = 0; copy < run.copies; ++copy) {
                        // Taken from the run's record for each copy, as the density depends on the
                        // label and must not carry over to the next file.
                        PrintSettingRecord settings = run.record;
                        settings.density = settingsDensity(*label);
                        int barcodeError = 0;
                        result = PrintLabelJob(jobNumber++, dialog.printerName, dialog.modelCode, label,
                                               settings, &barcodeError, record);
                        if (result == 0 && barcodeError) {
                            answerNo = !question.ask(*ui);
                            break;
                        }
                    }
                }
            }
        }
        // Freed only after the label is closed, because the label's objects were given a pointer
        // to a database inside this set.
        set.reset();
        if (endRun || closeFailed || answerNo)
            break;
    }
    return result;
}

// Saves a copy of the current label in the temporary work folder and opens that copy. The label
// stays null unless everything succeeds, but the path is set before the save, so it can name a
// copy that was not written or opened.
int PrepareFilePrint(std::u16string& path, Label*& label) {
    label = nullptr;
    std::u16string work;
    LabelManager* labels = LabelManager::GetInstance();
    Label* current = labels ? labels->getCurrentLabel() : nullptr;
    if (!getTempWorkFolder(work) || !current)
        return 0;
    PrintUi* ui = printUi();
    const int row = ui ? ui->firstSelectedDatabaseRow() : -1;
    // Row 3 gives index 2 and row 1 gives index 0; row 0 and a missing selection both give -1. It
    // is set before the save, as PrintLabelFiles takes the record from this field of the label it
    // opens.
    current->selectedRecordIndex = std::int16_t(row <= 0 ? -1 : row - 1);
    const std::u16string name = kbxprint::jobNameOf(*current);
    std::u16string copy = work;
    copy += u'\\';
    copy += name;
    // An empty name would leave just the folder as the path, and a path of more than 260
    // characters is refused as well.
    if (name.empty() || copy.size() > kMaxPathChars)
        return 0;
    path = copy;
    if (labels->saveLabelCopy(copy.c_str(), true, LabelSaveUser) != 0)
        return 0;
    DatabaseManager* databases = DatabaseManager::GetInstance();
    std::unique_ptr<DatabaseSet> set;
    if (!databases || databases->newDatabaseSetInto(nullptr, &set) != 0)
        return 0;
    std::int32_t databaseState = -1;
    label = labels->openLabel(copy.c_str(), false, &databaseState, &set);
    return label ? 1 : 0;
}

// Prints the label once per text record and copy, putting the record's texts into one text object.
// Leaving the dialog, cancelling a serial question and the outcome of the last job have separate
// result codes. With no records nothing is sent, and the result is kTextPrintOther.
int PrintTextFile(Label* label, CWinTextLabelObject* textObject,
                  const std::vector<std::vector<std::u16string>>& records) {
    PrintUi* ui = printUi();
    if (!ui || !label || !textObject)
        return kTextPrintDialogCancelled;
    BarcodeQuestion question;
    ui->endInPlaceEditing();
    const PrintUi::DialogResult dialog = ui->showPrintDialog(
        {label, ui->currentModelCode() >= kModelCodeCurrentSeries, label->labelProperty.labelTypeId});
    if (!dialog.ok)
        return kTextPrintDialogCancelled;
    ui->setCurrentModelCode(dialog.modelCode);
    RunSettings run = readSettings(nullptr);
    if (!PrepareSerialNumbers(label))
        return kTextPrintSerialCancelled;

    bool serial = false;
    int otherLinks = 0;
    for (const auto& object : topLevelObjects(*label)) {
        CWinLabelObject* drawable = CWinLabelObject::from(object.get());
        if (!drawable)
            continue;
        drawable->Refresh();
        serial = serial || drawable->HasSerialNumber() != 0;
        // The text object is left out because its values come from the records; only links of
        // other objects call for a database row.
        if (object.get() != static_cast<LabelObject*>(textObject))
            otherLinks += drawable->GetFieldLinkCount();
    }
    const int record = otherLinks != 0 ? ui->firstSelectedDatabaseRow() : -1;
    const bool ownLinks = textObject->HasFieldLinks() != 0;
    if (ownLinks && records.size() > 1 && run.copies > 1 && serial) {
        ui->showMessage(kMsgSerialManyRecords, PrintUi::Icon::Warning);
        return kTextPrintOther;
    }
    // Decides how the texts get in: an object with field links or a barcode band receives them as
    // replacement values for its links, any other has its text replaced directly.
    const bool readsRecord = ownLinks || hasBarcodeBand(*textObject);

    run.record.totalJobs = int(records.size()) * run.copies;
    CKbxLabelDrawer drawer;
    int result = 0;
    int jobNumber = 0;
    for (const auto& texts : records) {
        if (readsRecord)
            textObject->replacementValues = texts;
        else
            textObject->ReplaceTextData(texts);
        bool answerNo = false;
        for (int copy = 0; copy < run.copies; ++copy) {
            int barcodeError = 0;
            result = printJob(&drawer, jobNumber++, dialog.printerName, dialog.modelCode, label, run.record,
                              &barcodeError, record);
            // As with label files, a refusal ends the copies of this record, and No ends the run
            // as well. The clean-up below still runs in both cases.
            if (result == 0 && barcodeError) {
                answerNo = !question.ask(*ui);
                break;
            }
        }
        // Cleared after each record, also after a refusal, so that later drawing of the object
        // does not use the values of a printed record.
        textObject->replacementValues.clear();
        if (answerNo)
            break;
    }
    return result == 1 ? kTextPrintLastSent : kTextPrintOther;
}
