// The dialog tests run under one QApplication on the offscreen platform, with the English texts.

#include "TempRoot.h"
#include "app/frame/LanguageLibrary.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    LanguageLibrary english;
    if (english.load(kbxtest::builtBinFolder() / "libKbxAppENU.so") != ERROR_SUCCESS)
        return 2;
    setResourceLibrary(&english);
    const int result = RUN_ALL_TESTS();
    setResourceLibrary(nullptr);
    return result;
}
