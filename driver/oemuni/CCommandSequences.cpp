// Turns the settings in the devmode and the page geometry in pdev_ into the ordered command runs
// that open and close a job and its pages. The closing run depends on pdev_.totalPages, which
// GetTotalPages refreshes from the spooler. With a known count SendEndPageCommand closes the page
// itself and takes a count of 1 as the last page; with a count of 0 the closing waits for the next
// SendStartPageCommand or for SendEndDocCommand. On centring models the Print Start part also
// waits, until the first page has set its left margin.
#define KBX_LOG_SOURCE ".\\Command"
// The document and page sequences: printer set-up, the user's option records at Print Start, Page Start,
// Page End and Print End, the marked-paper form feed, cuts and the back feeds around the cutter.
#include "CCommand.h"

#include "COemPDEV.h"
#include "CommLib/ModelDefinition.h"
#include "OemLog.h"
#include "platform/codepage/CodePage.h"
#include "platform/spooler/JobRecords.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace oemuni {
namespace {

// Option record fields.
constexpr std::size_t kLogo = 0, kKey = 1, kPos = 3, kBuzzer = 4, kFeed = 6, kDrawer = 8, kOnTime = 10,
                      kOffTime = 12, kCustomLength = 16, kCustom = 20, kExBuzzer = 148, kExCount = 149;

// Bit 0 of other5 selects the models whose left margin is worked out for each page. A null model
// or device gives false.
bool centring(const ModelDefinition* model) {
    return model && model->device && (model->device->other5 & 1) != 0;
}

} // namespace

// Sends nothing unless the logo field is exactly 1. With closingAlign false the logo's alignment
// stays in force, so the caller has to send alignment 0 itself, as SendStartPageCommand does at
// its end.
void CCommand::SendOptionLogo(Moment m, bool closingAlign) {
    const DevmodeView dm(pdevobj_);
    if (dm.u8(dm.option(m, kLogo)) != 1)
        return;
    SendAlineCommand(dm.u8(dm.option(m, kPos)));
    SendNVIDCommand(dm.u8(dm.option(m, kKey)), dm.u8(dm.option(m, kKey + 1)));
    if (closingAlign)
        SendAlineCommand(0);
}

// The sign picks the direction: 40 feeds 40 dots forward, -40 goes to the back feed together with
// the devmode's limit, and 0 sends nothing, since even a feed of 0 would print the buffer.
void CCommand::SendOptionFeed(Moment m) {
    const DevmodeView dm(pdevobj_);
    const SHORT feed = dm.i16(dm.option(m, kFeed));
    if (feed > 0)
        SendFeedCommand(feed);
    else if (feed < 0)
        SendBackFeedCommand(feed, dm.i16(OEMDevmode::kOffBackFeedLimit));
}

// Custom bytes go out first, then the drawer, then the buzzers. Only the Print Start and Print End
// calls pass drawer as true, so the drawer field of a page moment has no effect.
void CCommand::SendOptionCommands(Moment m, bool drawer) {
    const DevmodeView dm(pdevobj_);
    const DWORD length = dm.u32(dm.option(m, kCustomLength));
    if (length != 0)
        SendUserCommand(dm.data() + dm.option(m, kCustom), length);
    if (drawer && dm.u8(dm.option(m, kDrawer)) != 0)
        SendDrawerCommand(dm.u8(dm.option(m, kDrawer)), dm.u16(dm.option(m, kOnTime)),
                          dm.u16(dm.option(m, kOffTime)));
    if (dm.u8(dm.option(m, kBuzzer)) == 1)
        SendBuzzerCommand();
    // The off value here is 0xFF, so a pattern of 0 is sent; the buzzer field above works the
    // other way and needs a 1.
    if (dm.u8(dm.option(m, kExBuzzer)) != 0xFF)
        SendOutBuzzerCommand(dm.u8(dm.option(m, kExBuzzer)), dm.u8(dm.option(m, kExCount)));
}

void CCommand::SendBackFeed() {
    const DevmodeView dm(pdevobj_);
    SendBackFeedCommand(dm.i16(OEMDevmode::kOffStartBackFeed), dm.i16(OEMDevmode::kOffBackFeedLimit));
}

// The cut kind byte doubles as the feed to the cutter: 0 cuts with mode 0x00, any other value is
// passed on as the feed with mode 0x41.
void CCommand::SendFullCut() {
    const BYTE cutFeed = DevmodeView(pdevobj_).u8(OEMDevmode::kOffCutKind);
    if (cutFeed == 0)
        SendCutCommand(0, 0x00);
    else
        SendCutCommand(cutFeed, 0x41);
}

void CCommand::SendPartialCut() {
    const BYTE cutFeed = DevmodeView(pdevobj_).u8(OEMDevmode::kOffCutKind);
    if (cutFeed == 0)
        SendCutCommand(0, 0x01);
    else
        SendCutCommand(cutFeed, 0x42);
}

BOOL CCommand::SendStartDocCommand() {
    const DevmodeView dm(pdevobj_);
    // Must run before the first page, because a count of 0 or not decides where page ends are
    // sent. The returned status is of no use here.
    GetTotalPages();
    // The reset has to lead, since it would wipe out any setting sent before it.
    if (dm.u8(OEMDevmode::kOffSendReset) == 1)
        SendResetCommand();
    SendPitchCommand();
    SendBitOrderCommand();
    SendOutputModeCommand();
    const bool deviceFonts = pdev_.CheckQRMFontPossible(pdevobj_) != FALSE;
    if (deviceFonts && platform::ansiCodePage() == 932)
        SendKanjiCommand(TRUE);
    // For head division, density and speed, 0xFF means that no command is sent and the printer's
    // own setting stands.
    if (dm.u8(OEMDevmode::kOffHeadDivision) != 0xFF)
        SendHeadCommand(dm.u8(OEMDevmode::kOffHeadDivision));
    if (deviceFonts) {
        SendInterCharCommand(dm.u16(OEMDevmode::kOffInternationalCharSet));
        SendCodePageCommand(dm.u16(OEMDevmode::kOffCodePage));
    }
    if (dm.u8(OEMDevmode::kOffPrintDensity) != 0xFF)
        SendDensityCommand(dm.u8(OEMDevmode::kOffPrintDensity));
    if (dm.u8(OEMDevmode::kOffPrintSpeed) != 0xFF)
        SendSpeedCommand(dm.u8(OEMDevmode::kOffPrintSpeed));
    const ModelDefinition* model = pdev_.model(pdevobj_);
    // Without a model the job goes on with the set-up sent so far; the Print Start part is left
    // out, here and in SendStartPageCommand alike.
    if (!model) {
        KBX_CASSERT(__func__, ERROR_INVALID_DATA);
        return TRUE;
    }
    // The Print Start logo must fall inside the margin and width that only the first page sets, so
    // SendStartPageCommand sends that part after them.
    if (centring(model)) {
        OEM_LOG(LOG_DEBUG, u"[%s] Hold command ejection in startdoc", printerName_.c_str());
        return TRUE;
    }
    return SendStartDocCmdInternal();
}

BOOL CCommand::SendStartDocCmdInternal() {
    const DevmodeView dm(pdevobj_);
    const BYTE margin = dm.margin(), cut = dm.u8(OEMDevmode::kOffCutTiming);
    // Timings 1, 3 and 5 are the ones whose job ends in a full cut, as SendJobEndCommands shows.
    if ((margin == 0 || margin == 1) && (cut == 1 || cut == 3 || cut == 5))
        SendBackFeed();
    SendOptionCommands(Moment::PrintStart, true);
    // Page 1 gets its Page Start commands here, because SendStartPageCommand sends them only from
    // the second page on. The Page Start logo and feed are not split this way and stay there for
    // every page.
    SendOptionCommands(Moment::PageStart, false);
    SendOptionLogo(Moment::PrintStart, true);
    SendOptionFeed(Moment::PrintStart);
    return TRUE;
}

BOOL CCommand::SendStartPageCommand() {
    const DevmodeView dm(pdevobj_);
    // With no page count, SendEndPageCommand did nothing for the previous page, as it could not
    // tell whether that was the last. A further page starting proves it was not, so its closing
    // commands go out now, ahead of this page's.
    if (pdev_.totalPages == 0) {
        OEM_LOG(LOG_DEBUG, u"[%s] TotalPages is Disable.", printerName_.c_str());
        if (pdev_.pageNumber != 1) {
            OEM_LOG(LOG_DEBUG, u"[%s] Endpage processing.", printerName_.c_str());
            SendPageEndCommands();
        }
    }
    const ModelDefinition* model = pdev_.model(pdevobj_);
    const DEVMODEW* pub = pdevobj_ ? pdevobj_->pPublicDM : nullptr;
    if (!model || !pub) {
        KBX_CASSERT(__func__, ERROR_INVALID_DATA);
    } else if (centring(model)) {
        LONG base = pdev_.margins.left;
        LONG width = pdev_.margins.right + pdev_.margins.left + pdev_.scaledPrintableWidth;
        // A landscape page lies turned on the paper, so its bottom margin is the one at the head's
        // left, and top and bottom add up to the paper width.
        if (pub->dmOrientation == DMORIENT_LANDSCAPE) {
            base = pdev_.margins.bottom;
            width = pdev_.margins.top + pdev_.margins.bottom + pdev_.scaledPrintableWidth;
        }
        const LONG margin = base;
        pdev_.leftOffset = pdev_.leftMarginWidth(pdevobj_, width);
        // A paper wider than the head lies centred on it as a narrower one does: the head's first dot is
        // (width - head) / 2 into the paper, inside the paper's own margin. Kept as a margin on the head,
        // that margin would print every dot that far right of where the page has it and cut the page's right
        // edge.
        const LONG head = model->device && !model->device->paperWidths.empty()
                              ? LONG(model->device->paperWidths[0].printableWidthMm) * 8
                              : 0;
        // Example: a 72 mm head has 72 * 8 = 576 dots; on paper 640 dots wide the overhang is (640
        // - 576) / 2 = 32. With a page margin of 40 the margin sent becomes 8, and with one of 20
        // it stops at 0.
        const LONG overhang = head > 0 && width > head ? (width - head) / 2 : 0;
        if (pdev_.leftOffset > 0 && pdev_.printableWidth > 0)
            base = LONG(SHORT(base + pdev_.leftOffset));
        else if (pdev_.leftOffset < 0 && overhang > 0)
            base = std::max<LONG>(0, margin - overhang);
        SendLeftMarginCommand(base);
        // A negative offset means no print area width is sent. leftOffset then takes the shift
        // from the page's margin to the one sent, 8 - 40 = -32 in the example, or 0 if there is no
        // overhang.
        if (pdev_.leftOffset >= 0)
            SendPrintAreaWidthCommand(pdev_.scaledPrintableWidth);
        else
            pdev_.leftOffset = overhang > 0 ? base - margin : 0;
        if (pdev_.pageNumber == 1)
            SendStartDocCmdInternal();
    }
    if (pdev_.pageNumber != 1) {
        OEM_LOG(LOG_DEBUG, u"[%s] Startpage processing.", printerName_.c_str());
        const BYTE margin = dm.margin(), cut = dm.u8(OEMDevmode::kOffCutTiming),
                   cutFeed = dm.u8(OEMDevmode::kOffCutKind);
        // The back feed in SendStartDocCmdInternal covers only the start of the job. Later pages
        // get one here, but only on mark-sensor models with mark mode 1.
        if (model && model->device && (model->device->flags & kDeviceMarkSensor) &&
            model->device->minEventFeed != 0 && dm.u8(OEMDevmode::kOffMarkMode) == 1 &&
            (margin == 0 || margin == 1) && (cut == 1 || (cut == 3 && cutFeed != 1)))
            SendBackFeed();
        SendOptionCommands(Moment::PageStart, false);
    }
    // The alignment is left open so that the feeds below run under it; the last command of this
    // method closes it.
    SendOptionLogo(Moment::PageStart, false);
    SendOptionFeed(Moment::PageStart);
    const LONG a = dm.i8(kOffFeedBeforePrint);
    const LONG p = std::max<LONG>(pdev_.positioningFeed, 0);
    // Both distances merge into one move: a = -10 with a positioning feed of 30 gives a single
    // forward feed of 20. A back feed is sent only when there is no positioning feed.
    if (a > 0 || p > 0)
        SendFeedCommand(a + p);
    else if (a < 0)
        SendBackFeedCommand(SHORT(a), dm.i16(OEMDevmode::kOffBackFeedLimit));
    SendAlineCommand(0);
    return TRUE;
}

// Closes a page that is not the last. The mark command and the feed must come between the custom
// bytes and the buzzers, which is why SendOptionCommands is not used.
void CCommand::SendPageEndCommands() {
    const DevmodeView dm(pdevobj_);
    SendOptionLogo(Moment::PageEnd, true);
    const DWORD length = dm.u32(dm.option(Moment::PageEnd, kCustomLength));
    if (length != 0)
        SendUserCommand(dm.data() + dm.option(Moment::PageEnd, kCustom), length);
    // Only mode 1 seeks the mark after each page; other non-zero modes do so just once, in
    // SendJobEndCommands.
    if (dm.u8(OEMDevmode::kOffMarkMode) == 1)
        SendMarkCommand(dm.i16(OEMDevmode::kOffMarkAdjustment));
    SendOptionFeed(Moment::PageEnd);
    if (dm.u8(dm.option(Moment::PageEnd, kBuzzer)) == 1)
        SendBuzzerCommand();
    if (dm.u8(dm.option(Moment::PageEnd, kExBuzzer)) != 0xFF)
        SendOutBuzzerCommand(dm.u8(dm.option(Moment::PageEnd, kExBuzzer)),
                             dm.u8(dm.option(Moment::PageEnd, kExCount)));
    const BYTE cut = dm.u8(OEMDevmode::kOffCutTiming), margin = dm.margin();
    // Timing 5 cuts partially here but fully at the end of the job. The back feed follows a full
    // cut only if that cut had its own feed.
    if (cut == 3) {
        SendFullCut();
        if (dm.u8(OEMDevmode::kOffCutKind) != 0 && (margin == 0 || margin == 1))
            SendBackFeed();
    } else if (cut == 4 || cut == 5) {
        SendPartialCut();
    }
}

// Closes the last page and the job in one run, so the Page End and Print End logos follow each
// other and their feeds are merged.
void CCommand::SendJobEndCommands() {
    const DevmodeView dm(pdevobj_);
    SendOptionLogo(Moment::PageEnd, true);
    SendOptionLogo(Moment::PrintEnd, true);
    if (dm.u8(OEMDevmode::kOffMarkMode) != 0)
        SendMarkCommand(dm.i16(OEMDevmode::kOffMarkAdjustment));
    // Feeds of 100 and -40 become one forward feed of 60. A sum of 0 still goes out as a feed,
    // which prints what is in the buffer before the cut.
    const SHORT s =
        SHORT(dm.i16(dm.option(Moment::PrintEnd, kFeed)) + dm.i16(dm.option(Moment::PageEnd, kFeed)));
    if (s < 0)
        SendBackFeedCommand(s, dm.i16(OEMDevmode::kOffBackFeedLimit));
    else
        SendFeedCommand(s);
    SendOptionCommands(Moment::PageEnd, false);
    const BYTE cut = dm.u8(OEMDevmode::kOffCutTiming), cutFeed = dm.u8(OEMDevmode::kOffCutKind);
    // Per-page timings cut before the Print End commands, per-job timings after them, so custom
    // bytes of Print End land on either side of the cut depending on the timing.
    if (cut == 3 || cut == 5)
        SendFullCut();
    else if (cut == 4)
        SendPartialCut();
    SendOptionCommands(Moment::PrintEnd, true);
    if (cut == 1)
        SendFullCut();
    else if (cut == 2)
        SendPartialCut();
    else if (cut == 255 && cutFeed == 1)
        SendCutCommand(1, 0x41);
    if (dm.u8(OEMDevmode::kOffSendReset) == 1)
        SendResetCommand();
}

BOOL CCommand::SendEndPageCommand() {
    // Zero means the count is unknown; the page is closed by the next page's start or by
    // SendEndDocCommand.
    if (pdev_.totalPages == 0)
        return TRUE;
    DWORD status = GetTotalPages();
    OEM_LOG(LOG_DEBUG, u"[%s] Endpage processing.[total pages:%d]", printerName_.c_str(),
            int(pdev_.totalPages));
    if (pdev_.totalPages == 1) {
        DWORD delay = 1;
        const auto start = std::chrono::steady_clock::now();
        // While the job is still spooling, a count of 1 may yet grow, and ending the job now would
        // cut too early. The waits double from 1 ms: eleven add up to 2047 ms, so the twelfth,
        // 2048 ms, normally passes the 3000 ms limit and the page is then taken as the last. A
        // failed query returns status 0, which also ends the loop.
        while (status & platform::JOB_STATUS_SPOOLING) {
            OEM_LOG(LOG_WARNING, u"[%s] [status:0x%08x(JOB_STATUS_SPOOLING), total pages:%d]",
                    printerName_.c_str(), unsigned(status), int(pdev_.totalPages));
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            delay *= 2;
            status = GetTotalPages();
            const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start)
                                    .count();
            if (passed > 3000) {
                OEM_LOG(LOG_ERROR, u"[%s] Failed to get spool exit status.[total pages:%d, timeout:%d]",
                        printerName_.c_str(), int(pdev_.totalPages), int(passed));
                break;
            }
        }
        if (!(status & platform::JOB_STATUS_SPOOLING))
            OEM_LOG(LOG_DEBUG, u"[%s] [status:0x%08x(NOT JOB_STATUS_SPOOLING), total pages:%d]",
                    printerName_.c_str(), unsigned(status), int(pdev_.totalPages));
    }
    if (pdev_.totalPages <= 1) {
        OEM_LOG(LOG_DEBUG, u"[%s] Endpage processing of last page.[total pages:%d]", printerName_.c_str(),
                int(pdev_.totalPages));
        SendJobEndCommands();
    } else {
        OEM_LOG(LOG_DEBUG, u"[%s] Endpage processing other than last page.[total pages:%d]",
                printerName_.c_str(), int(pdev_.totalPages));
        SendPageEndCommands();
    }
    return TRUE;
}

BOOL CCommand::SendEndDocCommand() {
    // With a known count SendEndPageCommand has already sent the job's end; doing it again would
    // repeat logos and cuts.
    if (pdev_.totalPages != 0)
        return TRUE;
    OEM_LOG(LOG_DEBUG, u"[%s] Endpage processing of last page and Enddoc processing.[total pages:%d]",
            printerName_.c_str(), int(pdev_.totalPages));
    SendJobEndCommands();
    return TRUE;
}

DWORD CCommand::GetTotalPages() {
    const auto* printer =
        pdevobj_ ? static_cast<const platform::PrinterHandle*>(pdevobj_->hPrinter) : nullptr;
    platform::JobInfo job;
    const DWORD e = printer ? platform::getJob(*printer, pdev_.jobId, job) : ERROR_INVALID_HANDLE;
    if (e == ERROR_SUCCESS) {
        // A count once known is never replaced by 0. Falling back to 0 would switch to the
        // deferred closing in mid-job, and the page just closed would be closed again.
        if (pdev_.totalPages != 0 && job.totalPages == 0) {
            OEM_LOG(LOG_WARNING,
                    u"[%s] The total page couldn't be acquired any more from the way.[total page:%d -> %d]",
                    printerName_.c_str(), int(pdev_.totalPages), 0);
        } else {
            pdev_.totalPages = job.totalPages;
            OEM_LOG(LOG_DEBUG,
                    u"[%s] Succeeded in getting the total number of pages.[total pages:%d, status:0x%08x]",
                    printerName_.c_str(), int(job.totalPages), unsigned(job.status));
        }
        return job.status;
    }
    // On failure the old count stays, and status 0 reads as not spooling.
    OEM_LOG(LOG_WARNING, u"[%s] Failed to get JOB information.[win:%d]", printerName_.c_str(), int(e));
    if (pdev_.totalPages != 0)
        OEM_LOG(LOG_WARNING,
                u"[%s] The total page couldn't be acquired any more from the way.[total page:%d]",
                printerName_.c_str(), int(pdev_.totalPages));
    KBX_CASSERT(__func__, e);
    return 0;
}

} // namespace oemuni
