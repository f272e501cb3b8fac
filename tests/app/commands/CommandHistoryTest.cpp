// The history as one trace table: each row a script of history calls, the commands' calls it must produce
// (execute e, undo u, redo r, destroyed d, each with the command's number) and the counts afterwards.

#include "app/commands/CCommandHistory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each command appends its letter, its number and a space to one string shared by the whole test,
// so calls and destructions stand in a single sequence. The destructor writes there too, which
// makes visible the moment the last reference to a command is given up, for example "e1 d1 ".
class TraceCommand : public CCommand {
public:
    TraceCommand(int number, std::string& trace) : number_(number), trace_(trace) {}
    ~TraceCommand() override { log('d'); }
    void Execute() override { log('e'); }
    void Undo() override { log('u'); }
    void Redo() override { log('r'); }

private:
    void log(char what) {
        trace_ += what;
        trace_ += std::to_string(number_);
        trace_ += ' ';
    }
    int number_;
    // The string must outlive the commands, since their destructors still write to it. Both tests
    // therefore declare it outside the scope that holds the history.
    std::string& trace_;
};

// A row with a null script and a null trace takes the strings built at run time for eleven steps.
struct TraceCase {
    const char* what;
    const char*
        script; // B begin, E end, A add the next command, U undo, R redo, C clear all, G a dispatch runs
    const char* trace;
    unsigned undoCount;
    unsigned redoCount;
    bool groupOpen;
};

std::string repeat(const char* part, int times) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += part;
    return s;
}

// Traces of n steps of one command each: "e1 e2 ...".
std::string executes(int from, int to) {
    // Both ends are included: from 1 to 3 gives "e1 e2 e3 ".
    std::string s;
    for (int i = from; i <= to; ++i)
        s += "e" + std::to_string(i) + " ";
    return s;
}

} // namespace

TEST(CommandHistory, TraceTable) {
    const std::string elevenSteps = repeat("BAE", 11);
    // The limit is ten steps, so command 1 goes once command 11 has run: the trace ends in "e11 d1
    // ".
    const std::string elevenTrace = executes(1, 11) + "d1 ";
    static const TraceCase cases[] = {
        {"an event without commands leaves the list alone, its group open", "BE", "", 0, 0, true},
        {"three commands of one event undo newest first, redo in their order", "BAAAEUR",
         "e1 e2 e3 u3 u2 u1 r1 r2 r3 ", 1, 0, false},
        {"the eleventh step releases the oldest", nullptr, nullptr, 10, 0, false},
        {"a new command after an undo clears the redo step", "BAEUBAE", "e1 u1 e2 d1 ", 1, 0, false},
        {"without an open group a command runs, is not kept and goes with its creator", "A", "e1 d1 ", 0, 0,
         false},
        {"a handler that closes the group: a second command of the event is not kept", "BAEAE", "e1 e2 d2 ",
         1, 0, false},
        {"during a dispatch the second command opens a step of its own", "GBAEAE", "e1 e2 ", 2, 0, false},
        {"clearing with an open group empties it and leaves it open", "BAC", "e1 d1 ", 0, 0, true},
        {"undo and redo of empty lists do nothing", "URUR", "", 0, 0, false},
        {"an undo-redo pair keeps the step", "BAEURUR", "e1 u1 r1 u1 r1 ", 1, 0, false},
        {"an empty group stays open and takes the next event's commands", "BEBAE", "e1 ", 1, 0, false},
        {"a step after an undo: the undone step goes, the older one stays", "BAEBAEUBAE", "e1 e2 u2 e3 d2 ",
         2, 0, false},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const TraceCase& c = cases[row];
        const std::string script = c.script ? c.script : elevenSteps;
        const std::string expected = c.trace ? c.trace : elevenTrace;
        std::string trace;
        {
            // A fresh history for each row, with numbering from 1, keeps the rows independent of
            // their order.
            CCommandHistory history;
            int next = 1;
            for (char op : script) {
                switch (op) {
                case 'B':
                    history.BeginGroup();
                    break;
                case 'E':
                    history.EndGroup();
                    break;
                case 'A': {
                    // The creator's reference ends with this case block. A command the history did
                    // not keep is destroyed right here, before the next letter of the script runs,
                    // which is why the script "A" gives "e1 d1 ".
                    auto command = RefPtr<CCommand>::adopt(new TraceCommand(next++, trace));
                    history.AddCommand(command.get());
                    break;
                }
                case 'U':
                    history.Undo();
                    break;
                case 'R':
                    history.Redo();
                    break;
                case 'C':
                    history.ClearAll();
                    break;
                case 'G':
                    CCommandHistory::SetDispatchActive(true);
                    break;
                }
            }
            // The history is still alive at this point, so the commands it holds have not yet
            // added their d.
            EXPECT_EQ(trace, expected) << "row " << row << ": " << c.what;
            EXPECT_EQ(history.GetUndoCount(), c.undoCount) << "row " << row << ": " << c.what;
            EXPECT_EQ(history.GetRedoCount(), c.redoCount) << "row " << row << ": " << c.what;
            EXPECT_EQ(history.IsGroupOpen(), c.groupOpen) << "row " << row << ": " << c.what;
            // The dispatch flag is static and not part of one history; left on, it would change
            // how the following rows group their commands.
            CCommandHistory::SetDispatchActive(false);
            if (c.groupOpen) {
                EXPECT_EQ(history.GetOpenGroupSize(), 0u) << "row " << row;
            }
        }
    }
}

TEST(CommandHistory, DestructionReleasesEveryStepAndTheOpenGroup) {
    std::string trace;
    {
        // With room for one step, closing the group of command 2 pushes out step 1, hence d1
        // before e3.
        CCommandHistory history(1);
        for (int i = 1; i <= 3; ++i) {
            history.BeginGroup();
            auto command = RefPtr<CCommand>::adopt(new TraceCommand(i, trace));
            history.AddCommand(command.get());
            if (i < 3)
                history.EndGroup();
        }
        history.Undo(); // step 2 moves to the redo list; command 3 is still in the open group
        EXPECT_EQ(history.GetMaximumSteps(), 1u);
    }
    // Read after the scope has closed: d2 comes from the redo list and d3 from the group never
    // ended, in that order.
    EXPECT_EQ(trace, "e1 e2 d1 e3 u2 d2 d3 ");
}
