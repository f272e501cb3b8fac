/*
 * Starts the design application, waits until its socket takes a connection, then repeats the
 * copied-text notice until it is accepted or the limit is reached. The same socket probe tells
 * whether the application ran before the start and when it is ready after it. The waits block the
 * calling thread.
 */
#include "CopyTextHandOver.h"

#include "applog/Kbx6log.h"
#include "platform/appmessage/AppMessage.h"
#include "platform/module/Module.h"
#include "platform/pipe/PipeConnection.h"
#include "platform/process/Process.h"

#include <chrono>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kNoticeTimeoutMs = 5000;

void pause(int ms) {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

bool designApplicationRuns() {
    platform::PipeClientOptions options;
    options.folder = platform::appMessageFolder();
    options.maxMessage = platform::kMaxAppWireMessage;
    options.serverUid = ::getuid();
    platform::PipeConnection connection;
    // A socket of the user's that takes the connection is the application's, running: on a busy machine its
    // accepted message can come later than a zero wait allows (busy), which still says that it runs.
    const DWORD r = platform::PipeConnection::connect(platform::kAppMessagePipeName, options, 0, connection);
    return r == ERROR_SUCCESS || r == ERROR_PIPE_BUSY;
}

fs::path designApplicationProgram() {
    const fs::path beside = platform::programFolder() / "KbxApp";
    std::error_code ec;
    return fs::is_regular_file(beside, ec) ? beside : fs::path("KbxApp");
}

int handOverCopiedText(const fs::path& program, const CopyTextTiming& timing) {
    // Asked before the start, since afterwards a new instance could answer as well.
    const bool wasRunning = designApplicationRuns();
    platform::ProcessStart how;
    how.program = program;
    // A bare "KbxApp" has no parent path and is looked up in PATH; a full path is started as it
    // stands.
    how.searchPath = !program.has_parent_path();
    how.detached = true;
    how.output = platform::StandardStream::null();
    how.error = platform::StandardStream::null();
    platform::Process started;
    if (platform::Process::start(how, started) != ERROR_SUCCESS)
        return -1;
    KbxOutputLog_CTS_DBG(u"Launch Kabrix Didovav", 0);
    // With the default timing this waits 1000 ms for an application that was running, 7000 ms
    // otherwise.
    pause(timing.afterStartMs + (wasRunning ? 0 : timing.notRunningExtraMs));
    // waited counts the pauses alone, not the time of the probes: by default 120 pauses of 500 ms,
    // then 0 is returned.
    for (int waited = 0; !designApplicationRuns(); waited += timing.pollMs) {
        if (waited >= timing.pollLimitMs)
            return 0;
        pause(timing.pollMs);
    }
    KbxOutputLog_CTS_DBG(u"Launched Kabrix Didovav", 0);
    pause(timing.beforeSendMs);
    KbxOutputLog_CTS_DBG(u"Notify to Kabrix Didovav", 0);
    int sends = 0;
    // An answer of 0 means accepted. Starting at 1 lets the loop begin, and a failed send is set
    // back to 1 so that it is retried.
    std::int64_t answer = 1;
    while (answer != 0 && sends < timing.maxSends) {
        if (sends > 0)
            pause(timing.beforeSendMs);
        ++sends;
        if (platform::sendAppMessage({platform::kCopyTextNotifyMessage, 0, 0}, &answer, kNoticeTimeoutMs) !=
            ERROR_SUCCESS)
            answer = 1;
    }
    // The count does not tell success: by default 7 can mean that the last notice was accepted or
    // that none was.
    return sends;
}
