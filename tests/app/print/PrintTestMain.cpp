// The print tests draw text, so they run under a GUI application on the offscreen platform.

#include "platform/paths/KnownFolders.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace printtest {
std::filesystem::path startLogFolder;
} // namespace printtest

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Outside a test root the log would be the user's own.
    if (std::getenv("KBX_ROOT"))
        printtest::startLogFolder = platform::toNativePath(u"C:\\DNL\\Kabrix Didovav\\Logs");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
