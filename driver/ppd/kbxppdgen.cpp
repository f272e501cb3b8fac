// kbxppdgen: writes the PPD of every model of the model table into a folder (run at build time).

#include "PpdWriter.h"

#include "platform/file/AtomicFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string_view>

// Returns 0 on success, 1 when a file cannot be read or written and 2 on wrong usage. TEXTS is
// read before anything is written, but FACES only after the PPDs, so a failure there leaves the
// PPDs in place.
int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "kbxppdgen " << KBX_PROJECT_VERSION << "\n";
        return 0;
    }
    // With argc 2 only --help gets in here, so it prints to standard output and returns 0; --help
    // followed by more arguments counts as wrong usage.
    if (argc < 2 || argc > 5 || std::string_view(argv[1]) == "--help") {
        (argc == 2 ? std::cout : std::cerr)
            << "Usage: kbxppdgen FOLDER [DRIVER3 [FACES [TEXTS]]]   writes a PPD per model into FOLDER, and\n"
               "                                    the printer description KbxVq.gpd into DRIVER3 when "
               "given,\n"
               "                                    with the device faces of the table FACES; the driver's\n"
               "                                    own options get the UI plug-in's texts of TEXTS\n"
               "       kbxppdgen --help | --version\n"
               "Example: kbxppdgen build/ppd build/bin/driver/3 driver/fonts/DeviceFaces.txt "
               "resources/oemui/ENU.txt\n";
        return argc == 2 ? 0 : 2;
    }
    // The UI plug-in's strings: "id<TAB>text" lines, '#' starting a comment.
    std::map<unsigned, std::string> texts;
    // The arguments go by position, so TEXTS needs DRIVER3 and FACES before it. Without it the map
    // stays empty and ppdText writes an id's number in place of its text.
    if (argc == 5) {
        std::ifstream in(argv[4]);
        if (!in) {
            std::cerr << "kbxppdgen: cannot read " << argv[4] << "\n";
            return 1;
        }
        for (std::string line; std::getline(in, line);) {
            const auto tab = line.find('\t');
            // The first tab ends the id and later tabs belong to the text; a repeated id keeps its
            // last text.
            if (line.empty() || line[0] == '#' || tab == std::string::npos)
                continue;
            texts[unsigned(std::strtoul(line.c_str(), nullptr, 10))] = line.substr(tab + 1);
        }
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    // Passing ec keeps a file system error from throwing; the run goes on to the saves, which
    // report their own failures.
    std::filesystem::create_directories(folder, ec);
    for (const ModelListEntry& model : ModelList()) {
        const std::string text = ppd::ppdText(model, texts);
        // ppdFileName keeps only the last word of the driver name, so models must differ in that
        // word or they get the same path.
        const auto file = folder / ppd::ppdFileName(model.driverName);
        if (!platform::saveWholeFile(file, text, 0644)) {
            std::cerr << "kbxppdgen: cannot write " << file << "\n";
            return 1;
        }
    }
    // One description serves all models, so it is written once, after the loop.
    if (argc >= 3 && !ModelList().empty()) {
        std::string faces;
        if (argc >= 4) {
            std::ifstream in(argv[3]);
            if (!in) {
                std::cerr << "kbxppdgen: cannot read " << argv[3] << "\n";
                return 1;
            }
            faces.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const std::filesystem::path driver3 = argv[2];
        std::filesystem::create_directories(driver3, ec);
        const auto file = driver3 / "KbxVq.gpd";
        if (!platform::saveWholeFile(file, ppd::gpdText(ModelList(), KBX_PROJECT_VERSION, faces), 0644)) {
            std::cerr << "kbxppdgen: cannot write " << file << "\n";
            return 1;
        }
    }
    return 0;
}
