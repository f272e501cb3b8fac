// The dialog tests run under one QApplication on the offscreen platform, with the English texts.

#include "AppLogLines.h"
#include "TempRoot.h"
#include "app/frame/LanguageLibrary.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kbxtest::rememberStartLogFolder();
    ::testing::InitGoogleTest(&argc, argv);
    // QApplication holds a reference to this count, so it must be a variable that outlives it; 1
    // passes on the program name alone.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    LanguageLibrary english;
    const std::filesystem::path library = kbxtest::builtBinFolder() / "libKbxAppENU.so";
    if (const DWORD error = english.load(library); error != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot load the English language library %s: error %u\n", library.c_str(),
                     static_cast<unsigned>(error));
        return 2;
    }
    setResourceLibrary(&english);
    const int result = RUN_ALL_TESTS();
    // The pointer is cleared before english is destroyed.
    setResourceLibrary(nullptr);
    return result;
}
