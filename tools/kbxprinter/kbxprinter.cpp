// kbxprinter: printers, drivers and ports of the spooler layer, and a printer's preferences or properties.

#include "PrinterTool.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    return kbxprinter::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
