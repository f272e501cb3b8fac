/*
 * Turns requests in a shared data area into 1-bit label images. ServerCode claims the
 * single-instance token, opens the channel and runs its loop on a second thread, while the calling
 * thread waits for the exit event or that thread's end. A request passes from
 * CallbackClientRequest to HandleRequest, which opens the label, fills in the replacement data,
 * renders through GetBitmapLabel and writes the reply over the request in the same area. The
 * document, replacement table, buffers and printer name are members reused from one request to the
 * next without a lock, so requests must not overlap. Prepare has to run before serving.
 */
#include "CKBXApp.h"

#include "KxmLog.h"
#include "ObjectReplace.h"
#include "ServiceLabelManager.h"
#include "ServicePictureLabelObject.h"
#include "ServiceSettings.h"

#include "CommLib/ByteFields.h"
#include "CommLib/ProcessCtrl.h"
#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"
#include "app/render/CKbxLabelDrawer.h"
#include "app/render/CWinLabelObject.h"
#include "app/render/DrawingObjectCreators.h"
#include "platform/kernel/KernelObjects.h"
#include "platform/spooler/PrintArea.h"
#include "platform/spooler/Spooler.h"

#include <QFont>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <thread>

using namespace platform;
using namespace commlib;
namespace lr = labelrequest;

std::atomic<bool> CKBXApp::s_exitRequested{false};

namespace {

// The first two are compared with a label's orientation, the third with its labelForm.
constexpr int kLandscape = 1101, kPortrait = 1102, kDoubled = 1202;
constexpr DWORD kThreadEndWaitMs = 30000;
constexpr DWORD kRenderFailed = 1804;
constexpr DWORD kUnchanged = 0xFFFFFFFF;

// Text of at most places UTF-16 characters at p, up to its NUL; false when no NUL comes within them.
bool boundedText(const BYTE* p, std::size_t places, std::u16string& out) {
    // Bytes are joined low byte first, so 41 00 gives 0x0041 whatever the machine's byte order.
    // With 260 places, 259 characters and their NUL still pass; 260 characters without a NUL fail,
    // and out then holds the characters read so far.
    out.clear();
    for (std::size_t i = 0; i < places; ++i) {
        const char16_t c = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
        if (c == 0)
            return true;
        out.push_back(c);
    }
    return false;
}

// The canvas's printer resolution, as a printer device context reports it.
bool printerResolution(const std::u16string& printer, int& dpi) {
    PrinterHandle handle;
    DWORD r = openPrinter(printer, handle);
    DWORD value = 0;
    if (r == ERROR_SUCCESS)
        r = getPrinterResolution(handle, value);
    // A resolution of 0 or above 2400 counts as a failure even when the calls succeed, because the
    // canvas is sized from it; the log then shows ERROR_INVALID_DATA in place of the success code.
    if (r != ERROR_SUCCESS || value == 0 || value > 2400) {
        KXM_LOG(LOG_ERROR, "CKBXApp::GetBitmapLabel", u"CreateDC failed. Printer name:%s Err:%d",
                printer.c_str(), int(r ? r : ERROR_INVALID_DATA));
        return false;
    }
    dpi = int(value);
    return true;
}

// The canvas's dots as a printer image (the canvas packs its own rows where it can).
bool CanvasDots(CDC& dc, int width, int height, LabelBitmap& out) {
    const QImage& image = dc.image();
    // The direct path needs an 8-bit gray image of exactly the wanted size; other canvases go
    // through monoBits below, cut to the smaller of the two sizes.
    if (image.format() == QImage::Format_Grayscale8 && image.width() == width && image.height() == height) {
        if (!out.reset(width, height))
            return false;
        packMonoRows(image, out.rows.data(), std::size_t(out.bytesPerRow));
        const int b = LabelBitmap::pixelBytes(width);
        // Keeps just the pixels inside the width: for 13 dots, 13 % 8 is 5 and 0xFF << 3 leaves
        // 0xF8, five bits. Stray bits past the width or in the row padding would reach the printer
        // image, and LastPrintedRow relies on the former being clear.
        const std::uint8_t lastMask = width % 8 ? std::uint8_t(0xFF << (8 - width % 8)) : 0xFF;
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = out.rows.data() + std::size_t(y) * out.bytesPerRow;
            row[b - 1] &= lastMask;
            std::fill(row + b, row + out.bytesPerRow, std::uint8_t(0));
        }
        return true;
    }
    int stride = 0;
    const std::vector<std::uint8_t> bits = dc.monoBits(&stride);
    return LabelBitmapFromBits(bits.data(), stride, std::min(width, image.width()),
                               std::min(height, image.height()), out);
}

} // namespace

CKBXApp::CKBXApp() = default;

// The order matters: the document and label types are let go while the settings object still
// exists, and the singletons go last. Swapping with an empty vector gives back a buffer's memory,
// which clear() need not do.
CKBXApp::~CKBXApp() {
    m_doc.reset();
    for (std::vector<BYTE>& b : m_buffers)
        std::vector<BYTE>().swap(b);
    if (AppSettingManager* settings = AppSettingManager::existingInstance())
        closeLabelTypes(*settings);
    // Only the folders this process made in its work folder go (and the folder when nothing else is left).
    AppSettingManager::DestroyInstance();
    ServiceLabelManager::DestroyInstance();
    DatabaseManager::setInstance(nullptr);
}

// The flag is set before the event. ServerCode resets the event and then reads the flag, so a
// request arriving before the reset is found through the flag, and one arriving after the check
// leaves the event signaled. Reversing the two steps here could lose a request.
void CKBXApp::RequestExit() {
    s_exitRequested = true;
    KernelHandle exitEvent;
    createEvent(kLabelServiceExitEventName, true, false, exitEvent);
    if (exitEvent.valid())
        setEvent(exitEvent);
}

BOOL CKBXApp::InitInstance() {
    Prepare();
    m_dwExitCode = ServerCode();
    return FALSE;
}

void CKBXApp::Prepare() {
    SetLogModule(LOG_MODULE_SDK_KXM);
    InitServiceDataFolder();
    // A settings failure is logged and start-up goes on; later users of the settings therefore
    // test for a null instance.
    if (!CreateServiceSettings())
        KXM_LOG(LOG_ERROR, "CKBXApp::InitInstance", u"Fail to create settings.");
    RegisterDrawingObjectCreators();
    // Has to follow the general registration, so that this creator is the one standing for
    // pictures.
    ObjectDidovavTable[LabelObjectKind::Picture] = &ServicePictureLabelObject::create;
    if (AppSettingManager* settings = AppSettingManager::existingInstance())
        FillEmptyDefaultFontNames(*settings, QGuiApplication::font().family().toStdU16String());
}

DWORD CKBXApp::ServerCode() {
    static const char* const fn = "CKBXApp::ServerCode";
    std::unique_ptr<CProcessCtrl> ctrl;
    DWORD r = CProcessCtrl::CreateInstance(kLabelServiceBaseName, ctrl);
    if (r != ERROR_SUCCESS) {
        KXM_LOG(LOG_ERROR, fn, u"CProcessCtrl::CreateInstance failed.[err:%d]", int(r));
        return r;
    }
    // The check for another copy comes before the exit event is touched: the event is shared by
    // name, and a second copy resetting it could wipe out a stop request meant for the running
    // one.
    r = ctrl->LauncheeBeforeInit();
    if (r == CProcessCtrl::kAnotherCopyRuns) {
        KXM_LOG(LOG_WARNING, fn, u"This program is already running.");
        return r;
    }
    if (r != ERROR_SUCCESS) {
        KXM_LOG(LOG_ERROR, fn, u"LauncheeBeforeInit failed.[err:%d]", int(r));
        return r;
    }
    KernelHandle exitEvent;
    r = createEvent(kLabelServiceExitEventName, true, false, exitEvent);
    // The handle decides, not the code: a nonzero result with a valid handle does not stop the
    // start.
    if (!exitEvent.valid()) {
        KXM_LOG(LOG_ERROR, fn, u"CreateEvent failed.[err:%d]", int(r));
        return r;
    }
    // A signal left by a copy that has ended must not end this one; an exit asked for during start-up
    // still counts.
    resetEvent(exitEvent);
    if (s_exitRequested)
        setEvent(exitEvent);
    std::unique_ptr<CSharedMem> shm;
    // The channel exists, and its thread is started, before LauncheeAfterInit reports readiness.
    r = CSharedMem::CreateInstance(kLabelServiceBaseName, kShmDataSize, &CKBXApp::CallbackClientRequest, this,
                                   shm);
    if (r != ERROR_SUCCESS) {
        KXM_LOG(LOG_ERROR, fn, u"CSharedMem::CreateInstance failed.[err:%d]", int(r));
        return r;
    }
    // std::thread has no timed join, so the thread signals this event as its last act. That lets
    // its end be waited for together with the exit event, and later with a time limit.
    KernelHandle threadDone;
    createEvent(u"", true, false, threadDone);
    std::thread server;
    try {
        server = std::thread([&shm, &threadDone] {
            shm->ThreadProc();
            setEvent(threadDone);
        });
    } catch (const std::system_error& e) {
        KXM_LOG(LOG_ERROR, fn, u"Creating thread failed.[err:%d]", e.code().value());
        return DWORD(e.code().value());
    }
    // Serving goes on until the exit event or the server thread's end; a service that could not report
    // readiness ends at once.
    const DWORD result = ctrl->LauncheeAfterInit();
    if (result != ERROR_SUCCESS) {
        KXM_LOG(LOG_ERROR, fn, u"pPec->Process failed.[err:%d]", int(result));
    } else {
        const KernelHandle* ends[] = {&exitEvent, &threadDone};
        // Returns as soon as one of the two is signaled. In both cases result stays ERROR_SUCCESS,
        // so a server thread that ends by itself also gives exit code 0.
        waitForMultipleObjects(ends, false, INFINITE);
    }
    // Reached after a failed readiness report as well, since the thread is already running then
    // and has to be told to stop.
    shm->Cancel();
    KXM_LOG(LOG_DEBUG, fn, u"Waiting thread terminated.");
    if (waitForSingleObject(threadDone, kThreadEndWaitMs) == WAIT_OBJECT_0) {
        server.join();
    } else {
        KXM_LOG(LOG_WARNING, fn, u"Timeout for waiting thread terminated.");
        // The thread may still use the channel: it is left to the process's end.
        server.detach();
        (void)shm.release();
    }
    return result;
}

// The return value says nothing about the request; its outcome travels in the header's dwResult.
DWORD CKBXApp::CallbackClientRequest(void* context, CSharedMem*, BYTE* dataArea) {
    if (context && dataArea)
        static_cast<CKBXApp*>(context)->HandleRequest(dataArea);
    return ERROR_SUCCESS;
}

void CKBXApp::HandleRequest(BYTE* area) {
    static const char* const fn = "CallbackClientRequest";
    LabelRequestHeader head;
    // With a header that does not pass, the area is left as it is and no reply is written.
    if (!CheckWrittenHeader(area, &head))
        return;
    // Kept in a member because GetBitmapLabel takes the printer from there, not from a parameter.
    m_printerName = head.printerName();
    const std::uint32_t requestLength = head.dwLength;
    LabelBitmap image;
    // Runs once; a break skips the remaining steps but still reaches the header write below.
    do {
        if (!m_doc) {
            m_doc.reset(new (std::nothrow) CKBXDoc());
            if (!m_doc) {
                KXM_LOG(LOG_ERROR, fn, u"Fail to create instance CKBXDoc.");
                break;
            }
        }
        std::u16string path;
        const bool terminated = boundedText(area + lr::kOffPath, lr::kMaxPathLength + 1, path);
        if (!terminated || path.empty()) {
            KXM_LOG(LOG_ERROR, fn, u"Invalid Kabrix file path.");
            head.dwResult = ERROR_FILE_NOT_FOUND;
            break;
        }
        // The replacement entries start right after the path's NUL: a path of 10 characters takes
        // 22 bytes, so they begin at kOffPath + 22.
        const std::size_t entries = lr::kOffPath + 2 * (path.size() + 1);
        const DWORD taken =
            LabelObjReplaceData(area + entries, DWORD(kShmDataSize - entries), &m_table, &m_buffers);
        // The request's own length must cover every payload it hands over.
        if (taken == 0 || entries + taken > requestLength) {
            KXM_LOG(LOG_ERROR, fn, u"Fail to load set replace data.");
            head.dwResult = ERROR_BAD_LENGTH;
            break;
        }
        // Makes the label current in ServiceLabelManager, which is where ReplaceObjContents and
        // the rendering below fetch it; it must come before both.
        if (!m_doc->OnOpenDocument(path.c_str())) {
            head.dwResult = ERROR_FILE_NOT_FOUND;
            break;
        }
        std::uint32_t labelTypeId = 0;
        const DWORD replaced = ReplaceObjContents(&labelTypeId);
        // Stored before the result is tested, so the reply carries whatever id was found even when
        // the replacement fails.
        head.dwLabelTypeId = labelTypeId;
        head.dwResult = replaced;
        if (replaced != ERROR_SUCCESS) {
            KXM_LOG(LOG_ERROR, fn, u"Fail to set replace data.");
            break;
        }
        ServiceLabelManager* labels = ServiceLabelManager::GetInstance();
        if (!GetBitmapLabel(labels ? labels->getCurrentLabel() : nullptr, image) || image.height == 0) {
            KXM_LOG(LOG_ERROR, fn, u"Fail to get bitmap.");
            head.dwResult = kRenderFailed;
            break;
        }
        if (!WriteLabelBitmap(area, image)) {
            KXM_LOG(LOG_ERROR, fn, u"Fail to get bitmap. size:%d", int(image.byteCount()));
            head.dwResult = kRenderFailed;
            break;
        }
        // The header size is added after the loop: 120000 bytes of rows give a final dwLength of
        // 120576, as header and description together take 576.
        head.dwLength = std::uint32_t(lr::kBitmapInfoSize + image.byteCount());
        head.dwResult = ERROR_SUCCESS;
    } while (false);
    head.dwLength += std::uint32_t(lr::kHeaderSize);
    head.write(area);
}

bool CKBXApp::WriteLabelBitmap(BYTE* area, const LabelBitmap& image) {
    // The rows must fit behind the reply's head in the data area; they are never written past it.
    if (image.byteCount() > kShmDataSize - lr::kOffRows ||
        image.byteCount() != std::size_t(image.bytesPerRow) * std::size_t(image.height))
        return false;
    LabelBitmapInfo info;
    info.bmWidth = std::int32_t(image.width);
    info.bmHeight = std::int32_t(image.height);
    info.bmWidthBytes = std::int32_t(image.bytesPerRow);
    // An address within this process; the rows themselves are copied to kOffRows.
    info.qwBits = std::uint64_t(reinterpret_cast<std::uintptr_t>(image.rows.data()));
    info.write(area + lr::kOffBitmapInfo);
    std::memcpy(area + lr::kOffRows, image.rows.data(), image.byteCount());
    return true;
}

DWORD CKBXApp::ReplaceObjContents(std::uint32_t* labelTypeId) {
    ServiceLabelManager* labels = ServiceLabelManager::GetInstance();
    // The leading :: picks the free function; without it the name would find this member.
    return ::ReplaceObjContents(labels ? labels->getCurrentLabel() : nullptr, &m_table, &m_buffers,
                                labelTypeId);
}

// Draws the label on a canvas at the printer's resolution, packs it to one bit per dot, then adds
// margins, turns, doubles and cuts, in that order. Each stage works on the bitmap of the one
// before, so the order fixes what the margins and row counts refer to. out is filled near the end
// and holds an image only when true is returned.
bool CKBXApp::GetBitmapLabel(Label* label, LabelBitmap& out) {
    static const char* const fn = "CKBXApp::GetBitmapLabel";
    bool ok = false;
    do {
        if (!label || !label->root)
            break;
        const std::shared_ptr<KBXLabelType> labelType = CKBXDoc::GetLabelType(label->labelTypeId);
        // Without a label type the label is treated as not turned.
        const int turnFlag = labelType ? labelType->currentData.turned : 0;
        int dpi = 0;
        if (!printerResolution(m_printerName, dpi))
            break;
        CKbxLabelDrawer drawer;
        CDC screen(1, 1, CDC::Depth::Color);
        // The flag is global, so the way out below and the normal path both put the old value
        // back; a new exit between here and the restore must do the same.
        const int savedFlag = OutputRenderingFlag;
        OutputRenderingFlag = 1;
        drawer.UpdateCanvas(&screen, label, dpi, 1.0f, TRUE);
        if (!drawer.canvasDC()) {
            OutputRenderingFlag = savedFlag;
            KXM_LOG(LOG_ERROR, fn, u"CreateDC failed from display.");
            break;
        }
        const CKbxLabelDrawer::ObjectList& objects = label->root->objects();
        // Contents are updated once the canvas exists and before drawing. Objects that are not
        // drawable are passed over.
        for (const auto& object : objects)
            if (CWinLabelObject* drawable = CWinLabelObject::from(object.get()))
                drawable->UpdateContents();
        drawer.DrawLabelObjects(&objects, nullptr, nullptr);
        OutputRenderingFlag = savedFlag;
        const int orientation = label->labelProperty.orientation;
        // Landscape on an unturned type and portrait on a turned type need the quarter turn; the
        // other pairings print as drawn.
        const bool turn =
            (orientation == kLandscape && turnFlag == 0) || (orientation == kPortrait && turnFlag != 0);
        // The user's reduction, fit width or scale of the printer, as the design application's print draws
        // it; the label's paper and orientation stay the label's own.
        drawer.ReduceCanvas(platform::printerAreaFactor(m_printerName, dpi, drawer.DotsAcrossHead(turn)));
        LabelBitmap canvas;
        if (!CanvasDots(*drawer.canvasDC(), drawer.canvasWidth(), drawer.canvasHeight(), canvas)) {
            KXM_LOG(LOG_ERROR, fn, u"Lack mem area bitmap. size :%d",
                    drawer.canvasWidth() * drawer.canvasHeight() / 8);
            break;
        }
        // The print area placed on the label as the design application's print places it, so that a label
        // lies in one place on the paper whichever program printed it.
        const RECT m = drawer.placedMargins(turn, label->labelProperty.labelForm == kDoubled);
        if (m.left || m.top || m.right || m.bottom) {
            LabelBitmap placed;
            if (!WithMargins(canvas, int(m.left), int(m.top), int(m.right), int(m.bottom), placed)) {
                KXM_LOG(LOG_ERROR, fn, u"Lack mem area bitmap. size :%d",
                        drawer.canvasWidth() * drawer.canvasHeight() / 8);
                break;
            }
            canvas = std::move(placed);
        }
        LabelBitmap turned;
        if (turn && !TurnClockwise(canvas, turned)) {
            KXM_LOG(LOG_ERROR, fn, u"CreateCompatibleBitmap failed. DC:0x%x, x:%d, y:%d Err:%d", 0,
                    canvas.height, canvas.width, int(ERROR_NOT_ENOUGH_MEMORY));
            break;
        }
        // A reference, not a copy; the chosen bitmap is moved into out or read by the doubling.
        LabelBitmap& single = turn ? turned : canvas;
        if (label->labelProperty.labelForm == kDoubled) {
            LabelBitmap doubled;
            if (!DoubleLabelBitmap(single, turn, doubled)) {
                KXM_LOG(LOG_ERROR, fn, u"CreateCompatibleBitmap failed. DC:0x%x, width:%d, height:%d", 0,
                        single.width, single.height);
                break;
            }
            out = std::move(doubled);
        } else {
            out = std::move(single);
        }
        // Comes last, so that the row count is that of the finished image, turned and doubled.
        // Label type ids 48000 to 48299 take this path.
        if (isContinuousPaper(label->labelTypeId) && !CutAfterLastPrintedRow(out, kMinimumContinuousRows)) {
            KXM_LOG(LOG_ERROR, fn, u"Lack mem area bitmap(linerfree). size :%d", int(out.byteCount()));
            // Drops the uncut image, so that a failure does not hand one back.
            out = LabelBitmap();
            break;
        }
        ok = true;
    } while (false);
    KXM_LOG(LOG_INFO, fn, u"[OUT] %s", ok ? u"true" : u"false");
    return ok;
}
