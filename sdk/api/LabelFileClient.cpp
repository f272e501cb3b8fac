/*
 * Has a separate service process render a label file and turns the returned bitmap into printer
 * commands. The registered path and the replacement objects gather in the session's
 * LabelFileState. OpenKXFile packs them into the image buffer, exchanges that over shared memory
 * through CAlliveShMem, and leaves the checked bitmap rows in the same buffer. A label must be
 * registered before replacements can be set, and registering one drops the earlier replacements.
 * BuildLabelPrintStream uses no session state, only the rows and sizes passed to it, while the
 * objects that create the channel are shared by the whole process under a lock.
 */
#include "LabelFileClient.h"

#include "ApiLog.h"
#include "ApiPaths.h"
#include "Session.h"

#include "CommLib/ByteFields.h"
#include "CommLib/ModelDefinition.h"
#include "CommLib/RasterCompression.h"

#include "platform/clock/Clock.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/InstalledFolders.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <mutex>

namespace fs = std::filesystem;

namespace {

// A request's label path follows its head; a reply's rows follow its head and bitmap description.
constexpr std::size_t kOffPath = LabelRequestHeader::kStoredSize;
// Equal to kOffPath on purpose: the same bytes carry the path in a request and the bitmap
// description in a reply.
constexpr std::size_t kOffBitmapInfo = LabelRequestHeader::kStoredSize;
constexpr std::size_t kOffRows = kOffBitmapInfo + LabelBitmapInfo::kStoredSize;
// Limit for starting the service, separate from the caller's timeout, which is checked once the
// start has returned.
constexpr DWORD kLaunchTimeoutMs = 30000;
constexpr DWORD kNotRegistered = 1626; // no label file selected yet

// While this is null, ProcExec launches the real service program; a test may put its own start
// function here.
std::atomic<ProcessStartFunction> g_start{nullptr};
std::atomic<std::uintptr_t> g_startArgument{0};

std::uint64_t tickMs() {
    return platform::tickCount64();
}

// The label service program: beside this library in the build tree, in the programs' folder of an installed
// tree.
fs::path labelServiceProgram() {
    // The installed program is looked for two levels above the library folder: libraries in
    // /opt/x/lib/y lead to /opt/x/bin/KbxVqKxm.
    const fs::path libraries = platform::suiteLibraryFolder();
    for (const fs::path& candidate :
         {libraries / "KbxVqKxm", libraries.parent_path().parent_path() / "bin" / "KbxVqKxm"}) {
        // The error_code form does not throw, so a folder that cannot be examined simply counts as
        // no match.
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec))
            return candidate;
    }
    // With neither candidate present the first path is returned all the same, so a launch is still
    // attempted with it.
    return libraries / "KbxVqKxm";
}

// Start callback handed to CProcessCtrl::CreateInstance. Its own parameter is ignored; a test
// start function gets the stored argument instead.
DWORD ProcExec(std::uintptr_t) {
    if (ProcessStartFunction start = g_start.load())
        return start(g_startArgument.load());
    const std::u16string program = platform::utf8ToUtf16(labelServiceProgram().string());
    return ExecuteProcess(program.c_str(), u"", 0);
}

// This library makes the channel's named objects for its own user (the service runs in that user's
// session); made once per process, kept for its life.
std::mutex g_channelLock;
std::unique_ptr<CSharedMem> g_channelCreator;

// Tests the two objects separately, so a call after a partial failure makes just the one still
// lacking. The lock keeps two sessions from creating them at the same time.
DWORD makeChannelObjects() {
    std::lock_guard held(g_channelLock);
    if (!CProcessCtrl::Boss())
        if (const DWORD r = CProcessCtrl::CreateInstanceBoss(kLabelServiceBaseName); r != ERROR_SUCCESS)
            return r;
    if (!g_channelCreator)
        if (const DWORD r =
                CSharedMem::CreateInstanceBoss(kLabelServiceBaseName, kShmDataSize, g_channelCreator);
            r != ERROR_SUCCESS)
            return r;
    return ERROR_SUCCESS;
}

} // namespace

// Takes the same lock as makeChannelObjects, so it cannot run in the middle of a creation.
// Channels already opened by sessions are not reset here.
void ResetLabelChannelForTesting() {
    std::lock_guard held(g_channelLock);
    g_channelCreator.reset();
    CProcessCtrl::DestroyBoss();
}

void SetLabelServiceStartForTesting(ProcessStartFunction start, std::uintptr_t argument) {
    // The argument is stored first because ProcExec loads the function first: a thread that sees
    // the new function also sees its argument.
    g_startArgument.store(argument);
    g_start.store(start);
}

bool HasLabelFileFeature(const ModelDefinition* model) {
    // The paper record's last word is the label-file feature set.
    return model && model->paper && (model->paper->other2 & 1u) != 0;
}

// Index 2 gives 932. Index 0 gives 0, a valid entry, so an index beyond the table is reported as
// -1 rather than 0.
std::int32_t KabrixCharacterSetCodePage(std::uint32_t index) {
    static constexpr std::int32_t kPages[] = {0,    874,  932,  936,  949,  950,  1250, 1251,
                                              1252, 1253, 1254, 1255, 1256, 1257, 1258};
    return index < std::size(kPages) ? kPages[index] : -1;
}

// Zeroes the buffer but keeps its size, so OpenKXFile can use it again without allocating.
void LabelFileState::ClearImage() {
    std::fill(imageBuffer.begin(), imageBuffer.end(), BYTE(0));
    hasImage = false;
    image = {};
}

// Entry i of the table describes payload i, so both are emptied together. The shrink asks for the
// memory back, as clear() alone keeps the capacity.
void LabelFileState::DropReplacements() {
    table = {};
    for (auto& p : payloads) {
        p.clear();
        p.shrink_to_fit();
    }
}

// Creates the state on first use, so sessions that never touch label files do not carry one.
LabelFileState& LabelStateOf(CSession& session) {
    if (!session.labelState)
        session.labelState = std::make_unique<LabelFileState>();
    return *session.labelState;
}

// The shared memory was opened with a pointer to the process control object, so it is released
// first.
void CAlliveShMem::Reset() {
    shm_.reset();
    ctrl_.reset();
}

// One request and reply with the service. timeoutMs is both input and output: it brings the whole
// budget in and takes the time left out, or 0 after a timeout. Failures such as a refused lock
// leave it unchanged.
DWORD CAlliveShMem::SharedMemWriteAndRead(const BYTE* request, DWORD length, BYTE* reply, DWORD replySize,
                                          DWORD* timeoutMs) {
    if (!request || !reply || !length || !timeoutMs) {
        KBX_APILOG(LOG_ERROR, u"Invalid parameter. pBuf:0x%x, pReadData:0x%x, pWritten:0x%x, pTimeout:0x%x",
                   unsigned(request != nullptr), unsigned(reply != nullptr), unsigned(length),
                   unsigned(timeoutMs != nullptr));
        return ERROR_INVALID_PARAMETER;
    }
    const std::uint64_t start = tickMs();
    const DWORD budget = *timeoutMs;
    auto left = [&]() -> DWORD { return ChannelTimeLeft(start, budget); };
    // The connection is made on the first call and kept for later ones; if either half is absent,
    // both are made anew.
    if (!ctrl_ || !shm_) {
        Reset();
        DWORD r = makeChannelObjects();
        if (r == ERROR_SUCCESS)
            r = CProcessCtrl::CreateInstance(kLabelServiceBaseName, &ProcExec, 0, kLaunchTimeoutMs, ctrl_);
        if (r == ERROR_SUCCESS)
            r = ctrl_->LauncherChkExec();
        if (r != ERROR_SUCCESS) {
            KBX_APILOG(LOG_ERROR, u"Failed to Launch. 0x%x", unsigned(r));
            ctrl_.reset();
            return r;
        }
        // A slow start may use up the budget by itself: with 5000 ms given and a start of 6000 ms,
        // the call ends here, and dropping ctrl_ makes the next call connect from the beginning.
        if (budget > 0 && tickMs() - start > budget) {
            *timeoutMs = 0;
            ctrl_.reset();
            return WAIT_TIMEOUT;
        }
        r = CSharedMem::CreateInstance(kLabelServiceBaseName, kShmDataSize, ctrl_.get(), shm_);
        if (r != ERROR_SUCCESS || !shm_) {
            Reset();
            // Success without an object is still a failure for the caller, so it gets an error
            // code of its own.
            return r != ERROR_SUCCESS ? r : DWORD(ERROR_OUTOFMEMORY);
        }
    }
    BYTE* area = nullptr;
    // A failure here returns directly because no lock is held yet; from the next step on, every
    // exit must pass UnlockSharedMem.
    if (const DWORD r = shm_->WaitForLockSharedMem(left(), &area); r != ERROR_SUCCESS)
        return r;
    DWORD result = ERROR_SUCCESS;
    // Runs once; each break leads to the single unlock below.
    do {
        if (!area) {
            KBX_APILOG(LOG_ERROR, u"Fail to Get memory area %d", 0);
            break;
        }
        std::memcpy(area, request, std::min<DWORD>(length, kShmDataSize));
        if ((result = shm_->RequestToSrv()) != ERROR_SUCCESS)
            break;
        result = shm_->WaitForSrvResponse(left(), &area);
        if (result != ERROR_SUCCESS) {
            // A failed wait counts as a timeout only when the budget is really spent; an earlier
            // failure keeps its own code.
            if (budget > 0 && tickMs() - start >= budget) {
                KBX_APILOG(LOG_ERROR, u"Fail to srv response timeout. err:%d time:[%d > %d]", int(result),
                           int(tickMs() - start), int(budget));
                *timeoutMs = 0;
                result = WAIT_TIMEOUT;
            }
            break;
        }
        // Copies by buffer size, not by any length the reply states; ReadLabelReply checks those
        // figures afterwards.
        std::memcpy(reply, area, std::min<DWORD>(replySize, kShmDataSize));
        const DWORD rest = left();
        *timeoutMs = rest;
        // A reply that arrives with no time left is reported as a timeout, and OpenKXFile then
        // does not read it.
        if (rest == 0)
            result = WAIT_TIMEOUT;
    } while (false);
    shm_->UnlockSharedMem();
    return result;
}

DWORD RegKXFilePath(CSession& session, const char16_t* path) {
    if (!path) {
        KBX_APILOG(LOG_ERROR, u"Filepath is null.");
        return ERROR_INVALID_PARAMETER;
    }
    LabelFileState& state = LabelStateOf(session);
    // Cleared before the new path is checked, so after a rejected path no label is registered and
    // SetReplaceObjData answers kNotRegistered.
    state.labelPath.clear();
    std::u16string full;
    if (const DWORD r = ConvertFullPathAndExist(path, kLabelFileExtensions, kLabelPathChars, full);
        r != ERROR_SUCCESS)
        return r;
    state.labelPath = std::move(full);
    // The image and replacements belong to the previous registration, so they go even when the
    // same path is registered again.
    state.ClearImage();
    state.DropReplacements();
    return ERROR_SUCCESS;
}

// Sets, replaces or removes the data for one object, identified by kind and id together. A size of
// 0 removes the entry, though data must still be non-null.
DWORD SetReplaceObjData(CSession& session, BYTE kind, std::int32_t objectId, const void* data, DWORD size) {
    if (objectId < 1 || !data) {
        KBX_APILOG(LOG_ERROR, u"Invalid param byObjType:%d ReplaceId:%d pSetData:0x%x cbData:%d", int(kind),
                   int(objectId), unsigned(data != nullptr), int(size));
        return ERROR_INVALID_PARAMETER;
    }
    LabelFileState& state = LabelStateOf(session);
    if (state.labelPath.empty()) {
        KBX_APILOG(LOG_ERROR, u".KX file not registered.");
        return kNotRegistered;
    }
    std::size_t slot = kReplaceObjEntryCount;
    // A matching entry is freed and its slot reused, so an object never takes two slots. This
    // happens before the new data is checked: a rejected image path leaves the object without a
    // replacement.
    for (std::size_t i = 0; i < kReplaceObjEntryCount; ++i) {
        ReplaceObjEntry& e = state.table[i];
        if (e.byKind == kind && e.dwObjectId == DWORD(objectId)) {
            e = {};
            state.payloads[i].clear();
            slot = i;
            break;
        }
    }
    if (slot == kReplaceObjEntryCount)
        for (std::size_t i = 0; i < kReplaceObjEntryCount; ++i)
            if (state.table[i].byKind == kReplaceFree) {
                slot = i;
                break;
            }
    if (slot == kReplaceObjEntryCount) {
        KBX_APILOG(LOG_ERROR, u"No more registered replace data.");
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    if (size == 0)
        return ERROR_SUCCESS;
    std::vector<BYTE> payload;
    switch (kind) {
    case kReplaceText:
    case kReplaceBarcodeData:
        payload.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
        break;
    case kReplaceImageFile: {
        std::u16string full;
        // size counts bytes, so 20 bytes give 10 characters. The string supplies the terminating
        // zero, which the caller's data need not have.
        const std::u16string given(static_cast<const char16_t*>(data), size / 2);
        if (const DWORD r =
                ConvertFullPathAndExist(given.c_str(), kImageFileExtensions, kLabelPathChars, full);
            r != ERROR_SUCCESS) {
            KBX_APILOG(LOG_ERROR, u"ConvertFullPathAndExist failed. Err:%d path:%s", int(r), given.c_str());
            return r;
        }
        // Room for the terminator too: a full path of 10 characters takes 22 bytes, and resize has
        // already zeroed the last two.
        payload.resize(2 * (full.size() + 1));
        for (std::size_t i = 0; i < full.size(); ++i)
            commlib::putU16(payload, 2 * i, full[i]);
        break;
    }
    default:
        KBX_APILOG(LOG_ERROR, u"Invalid type:[%d]", int(kind));
        return ERROR_INVALID_PARAMETER;
    }
    // Filled in only once the payload is complete. The size is the payload's, which for an image
    // path differs from the caller's size.
    ReplaceObjEntry& e = state.table[slot];
    e.byKind = kind;
    e.dwObjectId = DWORD(objectId);
    e.dwDataSize = DWORD(payload.size());
    state.payloads[slot] = std::move(payload);
    // An image rendered with the earlier replacements no longer matches the table.
    state.ClearImage();
    return ERROR_SUCCESS;
}

// Lays out the head, the path with its terminator, then the replacement data, and returns the
// total length or 0 on failure. The image buffer must already have its full size, which OpenKXFile
// sees to.
DWORD BuildLabelRequest(CSession& session) {
    LabelFileState& state = LabelStateOf(session);
    BYTE* area = state.imageBuffer.data();
    std::fill(state.imageBuffer.begin(), state.imageBuffer.end(), BYTE(0));
    LabelRequestHeader& head = state.requestHeader;
    head = LabelRequestHeader{};
    head.dwWritten = 1;
    head.dwResult = LabelRequestHeader::kNoResult;
    head.setPrinterName(session.printerName);
    const std::u16string& path = state.labelPath;
    for (std::size_t i = 0; i < path.size(); ++i)
        commlib::putU16(state.imageBuffer, kOffPath + 2 * i, path[i]);
    // The extra character is the path's terminating zero, left by the fill above: 10 characters
    // put the replacement data 22 bytes after kOffPath.
    const std::size_t entries = kOffPath + 2 * (path.size() + 1);
    ReplaceObjData data{};
    for (std::size_t i = 0; i < kReplaceObjEntryCount; ++i)
        data[i] = state.table[i].dwDataSize ? state.payloads[i].data() : nullptr;
    const DWORD used =
        LabelObjReplaceData(area + entries, DWORD(state.imageBuffer.size() - entries), &state.table, &data);
    if (used == 0)
        return 0;
    const auto length = DWORD(entries + used);
    // The length is known only now, so the head is written last, in front of data already in
    // place.
    head.dwLength = length;
    head.write(area);
    return length;
}

// Checks the reply in the image buffer and moves its rows to the buffer's start. The image is
// published in the state only after all checks have passed.
DWORD ReadLabelReply(CSession& session) {
    LabelFileState& state = LabelStateOf(session);
    BYTE* area = state.imageBuffer.data();
    if (!CheckWrittenHeader(area, &state.requestHeader))
        return ERROR_INVALID_PARAMETER;
    // A non-zero result from the service is handed to the caller unchanged.
    if (const DWORD result = state.requestHeader.dwResult; result != 0)
        return result;
    LabelBitmapInfo image = LabelBitmapInfo::read(area + kOffBitmapInfo);
    // Points to this process's buffer, where the rows will lie after the move below; it holds only
    // while the buffer is not reallocated.
    image.qwBits = std::uint64_t(reinterpret_cast<std::uintptr_t>(area));
    // The raster command carries the row size in 16 bits.
    const auto bytesPerRow = std::uint32_t(image.bmWidthBytes);
    if (bytesPerRow > 0xFFFF) {
        KBX_APILOG(LOG_ERROR, u"Fail to get image: 0x%x", unsigned(bytesPerRow));
        return ERROR_INVALID_DATA;
    }
    // The rows follow the description inside the area: the reply may not claim more than the area holds.
    const std::uint64_t size = std::uint64_t(bytesPerRow) * std::uint32_t(image.bmHeight);
    // The product is formed in 64 bits so that it cannot wrap: 0x8000 bytes by 0x20000 rows would
    // be 0 in 32 bits and pass this test.
    if (size >= kShmDataSize || size > state.imageBuffer.size() - kOffRows) {
        KBX_APILOG(LOG_ERROR, u"Fail to get image: 0x%x", unsigned(size));
        return ERROR_OUTOFMEMORY;
    }
    // Source and target overlap when the rows are longer than the offset, hence memmove. The fill
    // then wipes what remains of the reply behind them.
    std::memmove(area, area + kOffRows, std::size_t(size));
    std::fill(state.imageBuffer.begin() + std::ptrdiff_t(size), state.imageBuffer.end(), BYTE(0));
    state.image = image;
    state.hasImage = true;
    return ERROR_SUCCESS;
}

// Renders the registered label with its replacements and leaves the bitmap in the session.
// timeoutMs is updated as in SharedMemWriteAndRead.
DWORD OpenKXFile(CSession& session, DWORD* timeoutMs) {
    if (!timeoutMs) {
        KBX_APILOG(LOG_ERROR, u"pTimeout is null.");
        return ERROR_INVALID_PARAMETER;
    }
    LabelFileState& state = LabelStateOf(session);
    // Allocated on first use, at exactly the shared area's size, so a complete reply fits. Lack of
    // memory becomes an error code instead of an exception.
    if (state.imageBuffer.size() != kShmDataSize) {
        try {
            state.imageBuffer.assign(kShmDataSize, 0);
        } catch (const std::bad_alloc&) {
            return ERROR_OUTOFMEMORY;
        }
    }
    // From here hasImage stays false until ReadLabelReply accepts a reply, so a failed call does
    // not leave the old image marked as present.
    state.ClearImage();
    const DWORD length = BuildLabelRequest(session);
    if (length == 0) {
        KBX_APILOG(LOG_ERROR, u"Fail to set data for print to KXFile. Err:[%d]", int(ERROR_BAD_LENGTH));
        return ERROR_BAD_LENGTH;
    }
    // The request is sent from a copy: the buffer receives the reply.
    const std::vector<BYTE> request(state.imageBuffer.begin(), state.imageBuffer.begin() + length);
    DWORD r = state.channel.SharedMemWriteAndRead(request.data(), length, state.imageBuffer.data(),
                                                  kShmDataSize, timeoutMs);
    if (r == ERROR_SUCCESS)
        r = ReadLabelReply(session);
    if (r != ERROR_SUCCESS)
        KBX_APILOG(LOG_ERROR, u"Fail to set data for print to KXFile. Err:[%d]", int(r));
    return r;
}

// Builds the complete command stream for one label. rows must hold bytesPerRow times height bytes,
// and both values must fit the 16-bit fields of the raster command.
std::vector<BYTE> BuildLabelPrintStream(const BYTE* rows, std::uint32_t widthDots, std::uint32_t bytesPerRow,
                                        std::uint32_t height, std::uint32_t labelTypeId, bool adjust,
                                        std::uint8_t feed) {
    std::vector<BYTE> image(rows, rows + std::size_t(bytesPerRow) * height);
    auto size = std::uint32_t(image.size());
    BYTE mode = 0;
    // Works on the local copy, so the caller's rows stay untouched. Mode 64 is sent only when
    // compression succeeded; otherwise the mode stays 0.
    if (CompressRasterData(image.data(), &size, bytesPerRow)) {
        image.resize(size);
        mode = 64;
    }
    std::vector<BYTE> out;
    // The commands around the image take at most 26 bytes, so 32 spare bytes avoid a reallocation.
    out.reserve(image.size() + 32);
    // Byte by byte: g++ 12 at -O3 misreads an initializer-list insert after the reserve as an overflow.
    const auto put = [&out](std::initializer_list<BYTE> bytes) {
        for (BYTE b : bytes)
            out.push_back(b);
    };
    // The label goes where the design application's print puts it: the same feeds before it, across the
    // head from the position that centres it on the label stock's 432 dots, and the same end of the label
    // (a centred raster sat on the paper's middle instead, and the job ended without the label's end).
    put({0x1B, 0x6A, kLabelReverseFeed, 0x1B, 0x4A, adjust ? feed : kLabelForwardFeed});
    // With the 432 dots named above as origin, a label 300 dots wide starts at 66. One as wide as
    // the origin or wider starts at 0, which also keeps the unsigned subtraction from wrapping.
    const std::uint32_t position =
        widthDots < kLabelPositionOrigin ? (kLabelPositionOrigin - widthDots) / 2 : 0;
    put({0x1B, 0x24, BYTE(position), BYTE(position >> 8)});
    // Sizes go low byte first, the width in bytes and the height in rows: 54 bytes by 600 rows is
    // sent as 36 00 58 02 in hex.
    put({0x12, 0x3D, 0x01, 0x1D, 0x76, 0x30, mode, BYTE(bytesPerRow), BYTE(bytesPerRow >> 8), BYTE(height),
         BYTE(height >> 8)});
    out.insert(out.end(), image.begin(), image.end());
    if (labelTypeId >= kFirstContinuousLabelType && labelTypeId <= kLastContinuousLabelType)
        put({0x1D, 0x56, 0x41, 0x00}); // continuous paper: fed on and cut
    else
        put({0x1D, 0x0C, 0x1D, 0x56, 0x00}); // to the next label's start, then the cut
    return out;
}
