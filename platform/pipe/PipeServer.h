#pragma once
// The server end of a named pipe: one listening Unix socket in the pipe folder, from which any number of
// connections (the pipe's instances) are accepted, from one accept loop or from several threads at once. A
// server that wants one instance (one client at a time) accepts the next client only after the last one is
// done; clients that come meanwhile wait in their connect, as for a busy pipe.
//
// Access is the socket file's mode (in place of a security descriptor): connecting needs write permission.
// The folder is created when missing (its parents 0755, itself folderMode) and must belong to the server's
// user and give no more write permission than folderMode. Only one server holds a name at a time (a lock file
// beside the socket); a socket file left by a server that ended is removed when it is a socket of the same
// user, and anything else in the way is refused, never removed.

#include "PipeCancel.h"
#include "PipeConnection.h"

#include "platform/win32/Win32Error.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

#pragma GCC visibility push(default)
namespace platform {

struct PipeServerOptions {
    std::filesystem::path folder;
    unsigned socketMode = 0600; // 0666 for a pipe open to every local user
    unsigned folderMode = 0755;
    std::size_t maxMessage = kDefaultPipeMessage; // for every accepted connection
    int backlog = 16;
    // Watched by accept and handed to every accepted connection.
    std::shared_ptr<PipeCancel> cancel;
};

class PipeServer {
public:
    PipeServer() = default;
    ~PipeServer();
    PipeServer(PipeServer&& other) noexcept;
    PipeServer& operator=(PipeServer&& other) noexcept;
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    // ERROR_SUCCESS; ERROR_PIPE_BUSY when another server holds the name; ERROR_ALREADY_EXISTS when the
    // socket's place holds something that is not a socket; ERROR_ACCESS_DENIED for a folder or socket of
    // another user, or a folder others may write; ERROR_INVALID_PARAMETER for bad options; the name errors of
    // pipeSocketName; other Win32 codes of the system calls. Sets the thread's last error too.
    static DWORD create(std::u16string_view pipeName, const PipeServerOptions& options, PipeServer& out);

    bool valid() const { return listen_ >= 0; }
    explicit operator bool() const { return valid(); }
    // The next client within the time-out: ERROR_SUCCESS, ERROR_TIMEOUT, ERROR_CANCELLED, or a system error.
    // A client that gave up before it was taken is skipped. Safe to call from several threads.
    DWORD accept(PipeConnection& out, DWORD timeoutMs);
    // Waits until a client waits to be taken: ERROR_SUCCESS, ERROR_TIMEOUT, ERROR_CANCELLED.
    DWORD waitForClient(DWORD timeoutMs);
    // Takes the next waiting client out of the system's queue without telling it yet, so that a server may
    // choose whom it serves first and drop the rest: ERROR_SUCCESS, ERROR_NO_DATA for a client that already
    // gave up (it is closed; out stays empty), ERROR_NO_MORE_ITEMS when nobody waits, or a system error. A
    // caller that takes many in a row counts both kinds, so a flood of clients that give up cannot keep it
    // from the ones that did not. The client's connect ends only once the
    // server calls PipeConnection::sendAccepted (or drops it, which the client takes for a busy pipe).
    DWORD takeWaiting(PipeConnection& out);
    // Removes the socket (when it is still the one this server made) and stops listening. Connections already
    // accepted stay open.
    void close();

    const std::filesystem::path& socketPath() const { return path_; }
    // The listening socket, for an event loop to wait on (readable: a client is waiting); -1 when closed.
    int listenDescriptor() const { return listen_; }
    const std::string& fileName() const { return fileName_; }

private:
    int listen_ = -1;
    int folder_ = -1;
    int lock_ = -1;
    dev_t socketDevice_ = 0;
    ino_t socketInode_ = 0;
    std::filesystem::path path_;
    std::string fileName_;
    std::size_t maxMessage_ = kDefaultPipeMessage;
    std::shared_ptr<PipeCancel> cancel_;
};

} // namespace platform
#pragma GCC visibility pop
