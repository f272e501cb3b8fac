#pragma once
// The copy-text capture tool's hand-over, once a capture put text on the clipboard: the design application
// is started (a running one comes forward as a second start) and told, with the copied-text notice, to paste
// the clipboard into its label; the notice is sent again while the application answers that it cannot take
// it yet.

#include <filesystem>

struct CopyTextTiming {
    int afterStartMs = 1000;      // after the start
    int notRunningExtraMs = 6000; // and more when it was not running before
    int pollMs = 500;             // until its window answers
    int pollLimitMs = 60000;      // (the tool gives up then; the application never came up)
    int beforeSendMs = 1000;      // before each notice
    int maxSends = 7;
};

// True when a design application of the user answers on its socket.
bool designApplicationRuns();

// The design application's program: beside this program, else the name looked up in PATH.
std::filesystem::path designApplicationProgram();

// Starts the program and sends the notice; the number of notices sent, or -1 when the program could not be
// started (no notice follows), 0 when no application answered in time.
int handOverCopiedText(const std::filesystem::path& program, const CopyTextTiming& timing = {});
