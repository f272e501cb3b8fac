#pragma once
// Named kernel objects as the system uses them: mutexes (abandoned when their owner thread or process ends),
// manual- and auto-reset events and file mappings, found by their Windows names ("Global\X", "Local\X" or a
// bare name, which is "Local\"), waited for one at a time or several at once (any or all) with time-outs.
//
// Each named object is one file in /dev/shm. With KBX_ROOT set its name comes from a hash of the root and of
// the case-folded name, so programs of one root meet and parallel tests with different roots never do;
// without it from the machine and the name, so a service and every user's programs meet on "Global\" names.
// "Local\" names are per user. Access is the file's permission bits, given at creation in place of a
// security descriptor. An object is gone when the last process holding a handle (or a view) to it has closed
// it or has ended; any number of processes may hold one.
//
// What decides who owns a mutex, who holds an object and who takes an auto-reset event is kept by the kernel
// (open file description locks on the object's file), never in memory another user may write: a user who
// may open a shared object can take it like any holder, but not crash or stall another user's process with
// its contents. Files under an object's name that are no usable object (another user's private file, a
// link, a file left by an object nobody may remove) are passed over, and the object lives beside them.
// A private object (owner only) is always the caller's own: creating one never hands back another user's.
//
// Without a name to share there is nothing to plant: a user's "Local\" and private objects live in a folder
// of that user's own (in /dev/shm, else below the user's cache folder), and root's "Global\" objects in a
// folder only root writes, looked at first by every user. Only other users' shared "Global\" objects live
// in /dev/shm itself.
//
// An empty name makes an unnamed object of this process.
#include "platform/file/UniqueFd.h"
#include "platform/win32/Win32Error.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)
namespace platform {

namespace kernel_detail {
class ObjectMap;
}

// File permissions of a new object: the creating user only, or every user of the machine.
inline constexpr unsigned kObjectOwnerOnly = 0600;
inline constexpr unsigned kObjectEveryone = 0666;

// One handle to a kernel object. Closing the last handle of the last process removes the object.
class KernelHandle {
public:
    KernelHandle() = default;
    KernelHandle(KernelHandle&&) noexcept = default;
    KernelHandle& operator=(KernelHandle&&) noexcept = default;
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;
    ~KernelHandle() = default;

    bool valid() const { return object_ != nullptr; }
    explicit operator bool() const { return valid(); }
    void close() { object_.reset(); }

private:
    friend struct KernelAccess;
    std::shared_ptr<kernel_detail::ObjectMap> object_;
};

// A view of a file mapping. It keeps the mapping alive while it exists.
class MappedView {
public:
    MappedView() = default;
    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool valid() const { return data_ != nullptr; }
    void unmap() {
        object_.reset();
        data_ = nullptr;
        size_ = 0;
    }

private:
    friend struct KernelAccess;
    std::shared_ptr<kernel_detail::ObjectMap> object_;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Creation returns ERROR_SUCCESS for a new object and ERROR_ALREADY_EXISTS (with a valid handle to the
// existing object; initial owner and state are then ignored, as on Windows) for an existing one. A name in
// use by an object of another kind gives ERROR_INVALID_HANDLE. A private or "Local\" object for which no
// folder of the user's own can be had (the shared memory folder's name taken by another user and the home
// folder not writable) gives ERROR_CANNOT_MAKE: such objects never go to the shared folder. Opening a name
// whose only object belongs to another user who keeps it private gives ERROR_ACCESS_DENIED. Every call also
// sets the thread's last error.
DWORD createMutex(std::u16string_view name, bool initialOwner, KernelHandle& out,
                  unsigned mode = kObjectOwnerOnly);
DWORD openMutex(std::u16string_view name, KernelHandle& out);
// ERROR_NOT_OWNER unless the calling thread owns the mutex. Ownership is recursive, as on Windows.
DWORD releaseMutex(const KernelHandle& mutex);

DWORD createEvent(std::u16string_view name, bool manualReset, bool initialState, KernelHandle& out,
                  unsigned mode = kObjectOwnerOnly);
DWORD openEvent(std::u16string_view name, KernelHandle& out);
DWORD setEvent(const KernelHandle& event);
DWORD resetEvent(const KernelHandle& event);

// A mapping of size bytes (zero-filled when new).
DWORD createFileMapping(std::u16string_view name, std::uint64_t size, KernelHandle& out,
                        unsigned mode = kObjectOwnerOnly);
DWORD openFileMapping(std::u16string_view name, KernelHandle& out);
// Maps the first size bytes (0: all of it). ERROR_INVALID_PARAMETER when size exceeds the mapping.
DWORD mapViewOfFile(const KernelHandle& mapping, std::size_t size, MappedView& out);
// True when the object belongs to the calling (effective) user and no other user may open it.
bool isPrivateObject(const KernelHandle& handle);
// An object handed to another process over a socket (SCM_RIGHTS) instead of by name, so that a private object
// reaches exactly the one process it is meant for and its file changes neither owner nor mode: out is a new
// open file of the object (the receiver's locks are its own). The caller treats the object from then on as
// one another user may write.
DWORD shareObject(const KernelHandle& handle, UniqueFd& out);
// A handle to an event whose file came from shareObject: the descriptor becomes the handle's. Its words are
// read and written through the file only, as another user's, unless the file is root's or the caller's; the
// file is never removed through this handle.
// ERROR_INVALID_HANDLE when the file is no event.
DWORD adoptEvent(UniqueFd file, KernelHandle& out);

// The file of a named object (empty for an unnamed one), for diagnostics.
std::string objectFilePath(const KernelHandle& handle);

// Size of a mapping in bytes (0 for other objects).
std::uint64_t mappingSize(const KernelHandle& mapping);

// WAIT_OBJECT_0, WAIT_ABANDONED (the mutex is now the caller's, its previous owner ended without releasing
// it), WAIT_TIMEOUT, or WAIT_FAILED with the last error set. timeoutMs may be INFINITE.
DWORD waitForSingleObject(const KernelHandle& handle, DWORD timeoutMs);
// Up to 64 handles. Any: WAIT_OBJECT_0 + i or WAIT_ABANDONED_0 + i for the lowest index that became
// available. All: every object at once, WAIT_OBJECT_0, or WAIT_ABANDONED_0 + i when mutex i was abandoned.
DWORD waitForMultipleObjects(std::span<const KernelHandle* const> handles, bool waitAll, DWORD timeoutMs);

inline constexpr std::size_t kMaximumWaitObjects = 64;

} // namespace platform
#pragma GCC visibility pop
