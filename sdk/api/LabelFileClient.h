#pragma once
// The label-file printing state of a session and its exchange with the label rendering service: the label
// path, the replacement table and its payloads, the request and reply area and the channel objects, which
// stay between prints.

#include "CommLib/LabelBitmapInfo.h"
#include "CommLib/LabelRequestHeader.h"
#include "CommLib/ProcessCtrl.h"
#include "CommLib/ReplaceObjEntry.h"
#include "CommLib/SharedMem.h"

#include "platform/win32/Win32Types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ModelDefinition;
class CSession;

inline constexpr std::size_t kLabelPathChars = 260; // with the terminator
inline constexpr std::size_t kMaxReplaceTextChars = 9999;
inline constexpr std::uint32_t kMaxLabelImageLines = 4095;

// The channel objects of the label service, created on first use and kept between prints.
class CAlliveShMem {
public:
    // Sends the request and copies the reply (up to replySize bytes) into reply; *timeoutMs is the budget on
    // entry and the time left on return. Win32 codes; 258 when the budget ran out.
    DWORD SharedMemWriteAndRead(const BYTE* request, DWORD length, BYTE* reply, DWORD replySize,
                                DWORD* timeoutMs);
    void Reset();

private:
    std::unique_ptr<CProcessCtrl> ctrl_;
    std::unique_ptr<CSharedMem> shm_;
};

struct LabelFileState {
    std::u16string labelPath;
    ReplaceObjTable table{};
    std::array<std::vector<BYTE>, kReplaceObjEntryCount> payloads;
    std::vector<BYTE> imageBuffer; // kShmDataSize bytes once a print ran
    bool hasImage = false;
    LabelBitmapInfo image;
    LabelRequestHeader requestHeader;
    CAlliveShMem channel;

    void ClearImage();
    void DropReplacements();
};

// True when the model offers label-file printing (a session without model does not).
bool HasLabelFileFeature(const ModelDefinition* model);

// The session's label state, made on first use (never null).
LabelFileState& LabelStateOf(CSession& session);

DWORD RegKXFilePath(CSession& session, const char16_t* path);
DWORD SetReplaceObjData(CSession& session, BYTE kind, std::int32_t objectId, const void* data, DWORD size);
// Renders the selected label through the service; *timeoutMs is the budget on entry, the time left on
// return.
DWORD OpenKXFile(CSession& session, DWORD* timeoutMs);
// Writes the request into the state's image buffer: its length, or 0 when it does not fit.
DWORD BuildLabelRequest(CSession& session);
DWORD ReadLabelReply(CSession& session);

// Label feeds and placement as the design application's print engine sends them to a printer of the series.
inline constexpr BYTE kLabelReverseFeed = 68;
inline constexpr BYTE kLabelForwardFeed = 5; // without a feed adjustment of the label type
inline constexpr std::uint32_t kLabelPositionOrigin = 432;
inline constexpr std::uint32_t kFirstContinuousLabelType = 48000, kLastContinuousLabelType = 48299;

// The print stream of a 1-bit label image of widthDots: the feeds (the label type's feed adjustment when
// adjust is set), the print position that centres the label on the stock, the raster command (compressed rows
// when that is shorter) and the label's end: the cut of continuous paper, or the label end and the cut.
std::vector<BYTE> BuildLabelPrintStream(const BYTE* rows, std::uint32_t widthDots, std::uint32_t bytesPerRow,
                                        std::uint32_t height, std::uint32_t labelTypeId, bool adjust,
                                        std::uint8_t feed);

// The code page of a character set index (0 the system's), or -1 for an index without one.
std::int32_t KabrixCharacterSetCodePage(std::uint32_t index);

// Tests: drops the channel objects this library made for its user (before the test's root goes).
void ResetLabelChannelForTesting();

// Tests: the start routine of the label service (null goes back to starting the program).
void SetLabelServiceStartForTesting(ProcessStartFunction start, std::uintptr_t argument);
