#pragma once
// The shared memory of the label-service channel: a mapping of SharedMemHeader (12 bytes) and the data area,
// the client mutex "_ShmMtx" (one client at a time), the write mutex "_ShmWrt" (whoever writes the data
// area), the request event "_ShmClt" and the reply event "_ShmSrv". The SDK service creates the objects, the
// printer API library is the client, the label service the server.

#include "LabelRequestHeader.h"
#include "ProcessCtrl.h"

#include "platform/kernel/KernelObjects.h"
#include "platform/win32/Win32Types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

inline constexpr DWORD ShmStateIdle = 0x00000000;
inline constexpr DWORD ShmStateLocked = 0x00FF55AA;
inline constexpr DWORD ShmStateRequest = 0xFF00AA55;
inline constexpr DWORD ShmStateProcessing = 0x00AA55FF;
inline constexpr DWORD ShmStateReply = 0xAA00FF55;

inline constexpr DWORD kShmVersion = 1;
inline constexpr DWORD kShmDataSize = 0x500000;
inline constexpr char16_t kLabelServiceBaseName[] = u"KbxVqKxm";
// Set to end the label service (manual reset, in the service user's own namespace).
inline constexpr char16_t kLabelServiceExitEventName[] = u"Local\\DnlSdkKxm_Exit";

// The head of the mapping, little-endian: version, size of the data area, state.
struct SharedMemHeader {
    DWORD dwVersion = 0;
    DWORD dwDataSize = 0;
    DWORD dwState = 0;

    static constexpr std::size_t kStoredSize = 12;
    static SharedMemHeader read(const BYTE* stored);
    void write(BYTE* stored) const;
};
static_assert(sizeof(SharedMemHeader) == SharedMemHeader::kStoredSize);

class CSharedMem;
// The server's work on one request: reads the request from the data area and writes the reply there.
using ShmServerCallback = DWORD (*)(void* userData, CSharedMem* shm, BYTE* dataArea);

class CSharedMem {
public:
    enum Role : DWORD { RoleCreator = 0, RoleServer = 1, RoleClient = 2 };

    static constexpr DWORD kWrongRole = 61;    // ERROR_PRINTQ_FULL, as the channel reports misuse
    static constexpr DWORD kCancelled = 62;    // the object's cancel event ended the wait
    static constexpr DWORD kServerEnded = 63;  // the label service ended while a request was pending
    static constexpr DWORD kBadHeader = 13;    // ERROR_INVALID_DATA
    static constexpr DWORD kNoCallback = 1359; // ERROR_INTERNAL_ERROR

    // The creator (SDK service), kept in keep.
    static DWORD CreateInstanceBoss(const char16_t* baseName, DWORD dataSize,
                                    std::unique_ptr<CSharedMem>& keep);
    // The client (printer API library); ctrl is its launcher, used to start the service again.
    static DWORD CreateInstance(const char16_t* baseName, DWORD dataSize, CProcessCtrl* ctrl,
                                std::unique_ptr<CSharedMem>& out);
    // The server (label service).
    static DWORD CreateInstance(const char16_t* baseName, DWORD dataSize, ShmServerCallback callback,
                                void* userData, std::unique_ptr<CSharedMem>& out);
    static DWORD CreateInstanceBody(Role role, const char16_t* baseName, DWORD dataSize, CProcessCtrl* ctrl,
                                    ShmServerCallback callback, void* userData,
                                    std::unique_ptr<CSharedMem>& out);

    ~CSharedMem() = default;
    CSharedMem(const CSharedMem&) = delete;
    CSharedMem& operator=(const CSharedMem&) = delete;

    // Client.
    DWORD WaitForLockSharedMem(DWORD timeoutMs, BYTE** dataArea);
    DWORD RequestToSrv();
    DWORD WaitForSrvResponse(DWORD timeoutMs, BYTE** dataArea);
    DWORD UnlockSharedMem();
    // Server.
    DWORD WaitForCltRequest(BYTE** dataArea);
    DWORD ResponseToClt();
    // The body of the server thread: serves requests until the cancel event is set.
    DWORD ThreadProc();

    // Ends this object's waits (the server thread at the service's end).
    void Cancel();
    Role role() const { return m_dwRole; }
    DWORD DataSize() const { return m_dwExpectedSize; }
    SharedMemHeader Header() const;

private:
    CSharedMem(Role role, const char16_t* baseName, DWORD dataSize, CProcessCtrl* ctrl,
               ShmServerCallback callback, void* userData);
    bool BuildNames(std::u16string& mem, std::u16string& mtx, std::u16string& wrt, std::u16string& clt,
                    std::u16string& srv) const;
    DWORD ConstructCreator();
    DWORD ConstructPeer();
    void SetState(DWORD state);
    bool HeaderIs(DWORD state, SharedMemHeader& found) const;
    bool WrongRole(Role wanted, const char* function) const;

    platform::KernelHandle m_hWritingMtx;
    Role m_dwRole;
    std::u16string m_szBaseName;
    platform::KernelHandle m_hShmMutex;
    platform::KernelHandle m_hMapping;
    platform::MappedView m_view;
    BYTE* m_pDataArea = nullptr;
    platform::KernelHandle m_hRequestEvent;
    platform::KernelHandle m_hReplyEvent;
    DWORD m_dwExpectedVersion = kShmVersion;
    DWORD m_dwExpectedSize = kShmDataSize;
    DWORD m_dwInitialState = ShmStateIdle;
    BYTE* m_pHeader = nullptr;
    ShmServerCallback m_pfnCallback = nullptr;
    void* m_pUserData = nullptr;
    platform::KernelHandle m_hCancel;
    CProcessCtrl* m_pProcessCtrl = nullptr;
    bool m_bHoldsWriting = false;
    DWORD m_dwResult = ERROR_SUCCESS;
};

// The head that starts the data area (its first 32-bit field is the written flag).
inline constexpr std::size_t kLabelRequestHeaderSize = LabelRequestHeader::kStoredSize;
// When the data area holds a written head, copies it into head, clears the flag there and returns 1; else 0.
BOOL CheckWrittenHeader(BYTE* dataArea, LabelRequestHeader* head);

// The time left of a request's budget that started at startTick (tickCount64), for the next wait.
DWORD ChannelTimeLeft(std::uint64_t startTick, DWORD budgetMs);
