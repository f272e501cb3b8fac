// A stand-in for the printer utility module: it records the block it was called with in
// $KBX_ROOT/utility-call.txt and refuses printers whose name holds "Refusing".

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Param {
    char16_t printerName[260];
    void* ownerWindow;
    std::int32_t startPage;
    std::int32_t reserved1;
    const void* modelDefinition;
    std::int32_t mode;
    std::int32_t reserved2;
};
static_assert(sizeof(Param) == 552);

} // namespace

extern "C" __attribute__((visibility("default"))) int DlgPrinterUtility(const Param* p) {
    std::string name;
    for (const char16_t* c = p->printerName; *c; ++c)
        name.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
    const char* root = std::getenv("KBX_ROOT");
    const std::string file = std::string(root ? root : ".") + "/utility-call.txt";
    if (FILE* f = std::fopen(file.c_str(), "a")) {
        std::fprintf(f, "%s|page=%d|mode=%d|model=%s|owner=%s|reserved=%d\n", name.c_str(), p->startPage,
                     p->mode, p->modelDefinition ? "set" : "null", p->ownerWindow ? "set" : "null",
                     p->reserved1 | p->reserved2);
        std::fclose(f);
    }
    return name.find("Refusing") != std::string::npos ? 101 : 0;
}
