// The utility module's own life: the log object its entry points built is given back when the module is
// unloaded (its holder goes with the module's memory). The static library the tests link leaves this out, so
// that a test program keeps its log to its end.
#include "CommLib/Log.h"

namespace {

struct ModuleLife {
    ~ModuleLife() { ReleaseProgramLog(); }
};
const ModuleLife moduleLife;

} // namespace
