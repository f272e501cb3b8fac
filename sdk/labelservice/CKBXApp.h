#pragma once
// CKBXApp: the label rendering service. It takes the single-instance token of the user's label service,
// serves requests of the label-service channel on one thread (one request at a time: open the label named,
// replace object data by id, render it for the printer named and write the 1-bit image back) and ends when
// its exit event is set (SIGTERM sets it) or the server thread ends.

#include "CKBXDoc.h"
#include "LabelBitmap.h"

#include "CommLib/LabelBitmapInfo.h"
#include "CommLib/LabelRequestHeader.h"
#include "CommLib/ReplaceObjEntry.h"
#include "CommLib/SharedMem.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class Label;

// The request and reply layout of the channel's data area (offsets from its start): the head, then the label
// path in a request, or the bitmap description and the rows in a reply.
namespace labelrequest {
inline constexpr std::size_t kHeaderSize = LabelRequestHeader::kStoredSize;
inline constexpr std::size_t kOffPath = kHeaderSize;
inline constexpr std::size_t kMaxPathLength = 259;
inline constexpr std::size_t kOffBitmapInfo = kHeaderSize;
inline constexpr std::size_t kBitmapInfoSize = LabelBitmapInfo::kStoredSize;
inline constexpr std::size_t kOffRows = kOffBitmapInfo + kBitmapInfoSize;
static_assert(kOffRows == 576);
} // namespace labelrequest

// The first continuous-paper row count kept, and the label type ids of continuous paper.
inline constexpr int kMinimumContinuousRows = 163;
constexpr bool isContinuousPaper(std::uint32_t labelTypeId) {
    return labelTypeId >= 48000 && labelTypeId <= 48299;
}

class CKBXApp {
public:
    CKBXApp();
    ~CKBXApp();
    CKBXApp(const CKBXApp&) = delete;
    CKBXApp& operator=(const CKBXApp&) = delete;

    // The whole life of the service; always FALSE (there is no message loop). The result of the serving is
    // in exitCode().
    BOOL InitInstance();
    DWORD exitCode() const { return m_dwExitCode; }
    // What the serving needs (log module, folders, settings, drawable objects), without serving.
    void Prepare();

    // Runs the service: 0 or the first failure.
    DWORD ServerCode();
    // Handles one request in the data area (the channel's callback).
    static DWORD CallbackClientRequest(void* context, CSharedMem* shm, BYTE* dataArea);
    DWORD ReplaceObjContents(std::uint32_t* labelTypeId);
    // The current label for the printer of the request: at its resolution, turned, doubled and cut as the
    // label asks.
    bool GetBitmapLabel(Label* label, LabelBitmap& out);

    // Writes the image's description and rows behind the reply's head; false (nothing written) when the rows
    // do not fit into the data area (kShmDataSize bytes).
    static bool WriteLabelBitmap(BYTE* dataArea, const LabelBitmap& image);

    // Asks the service to end (what SIGTERM does): sets the exit event, also before the service made it.
    static void RequestExit();

    const std::u16string& printerName() const { return m_printerName; }
    void setPrinterName(std::u16string name) { m_printerName = std::move(name); }

private:
    void HandleRequest(BYTE* dataArea);

    ReplaceObjTable m_table{};
    ReplaceObjBuffers m_buffers;
    std::u16string m_printerName;
    std::unique_ptr<CKBXDoc> m_doc;
    DWORD m_dwExitCode = ERROR_SUCCESS;
    static std::atomic<bool> s_exitRequested;
};
