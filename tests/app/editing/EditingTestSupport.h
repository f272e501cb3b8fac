#pragma once
// A private root with the settings manager, message boxes recorded instead of shown, no waiting, and helpers
// to find controls by id and to answer the next modal dialog.

#include "AppLogLines.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/Label/KbxProperty.h"
#include "TempRoot.h"
#include "app/editing/EditingMessage.h"
#include "app/editing/EditingSeams.h"
#include "app/editing/EditingText.h"
#include "platform/paths/KnownFolders.h"
#include "tests/support/WhenModal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace editingtest {

namespace fs = std::filesystem;

struct Box {
    QString text;
    unsigned type;
};

struct EditingFixture : ::testing::Test {
    kbxtest::TempRoot root;
    std::vector<Box> boxes;

    void SetUp() override {
        editing::setMessageBoxHook([this](QWidget*, const QString& text, unsigned type) {
            boxes.push_back({text, type});
            return editing::kIdOk;
        });
        editing::setWaitHook([](int) {});
    }
    void TearDown() override {
        editing::setMessageBoxHook({});
        editing::setWaitHook({});
        editing::setOpenFileHook({});
        AppSettingManager::DestroyInstance();
    }
    // The user's settings folder.
    fs::path settings() const {
        std::u16string folder;
        getAppDataFolder(folder);
        return platform::toNativePath(folder);
    }
    bool boxShown(int stringId) const {
        for (const Box& box : boxes)
            if (box.text == editing::text(stringId))
                return true;
        return false;
    }
};

template <class T> T* control(const QWidget& dialog, int id) {
    T* found = dialog.findChild<T*>(QString::number(id));
    EXPECT_NE(found, nullptr) << "control " << id;
    return found;
}

using kbxtest::clickWhenModal;

using kbxtest::dialogLifeLines;
using kbxtest::whenModal;

// A saved return address in DejaVu Sans of the given size, character set 0.
inline ReturnAddress returnAddressEntry(const char16_t* name, const char16_t* text, int size = 12) {
    ReturnAddress a;
    a.name.assign(name);
    KBXStringAttribute look;
    look.faceName.assign(u"DejaVu Sans");
    look.fullName.assign(u"DejaVu Sans");
    look.pointSize = std::uint16_t(size);
    look.charSet = 0;
    a.text.initialize(text, &look);
    return a;
}

// A small image of one colour saved in the given format.
inline void writeImage(const fs::path& file, QSize size, QColor colour, const char* format) {
    fs::create_directories(file.parent_path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), format)) << file;
}

// Eight gray pieces (corners 8 x 8, edges 4 x 8 and 8 x 4), black, packed as Decoration/name.
inline void writeFramePackage(const fs::path& decoration, const fs::path& stageRoot,
                              const std::string& name) {
    const fs::path stage = stageRoot / ("stage-" + name) / "Contents";
    fs::create_directories(stage);
    const QSize sizes[] = {{8, 8}, {4, 8}, {8, 8}, {8, 4}, {8, 4}, {8, 8}, {4, 8}, {8, 8}};
    for (int i = 0; i < 8; ++i) {
        QImage piece(sizes[i], QImage::Format_Grayscale8);
        piece.fill(0);
        ASSERT_TRUE(
            piece.save(QString::fromStdString((stage / (std::to_string(i + 1) + ".bmp")).string()), "BMP"));
    }
    fs::create_directories(decoration);
    ASSERT_TRUE(packFolder(platform::toWindowsPath(stage), platform::toWindowsPath(decoration / name), ""));
    fs::remove_all(stage.parent_path());
}

// The user's Decoration folder, filled with generated packages named Frame10p.kxdc, Frame11p.kxdc, ...
struct FrameFixture : EditingFixture {
    fs::path decoration;
    void SetUp() override {
        EditingFixture::SetUp();
        ASSERT_NE(AppSettingManager::GetInstance(), nullptr);
        // Only the fixture's own packages: the frames a first start delivered are taken away.
        decoration = settings() / "Decoration";
        fs::remove_all(decoration);
        fs::create_directories(decoration);
        AppSettingManager::GetInstance()->loadFrameList();
    }
    void packages(int count) {
        for (int i = 0; i < count; ++i)
            writeFramePackage(decoration, root.path() / "C", "Frame" + std::to_string(10 + i) + "p.kxdc");
        AppSettingManager::GetInstance()->loadFrameList();
    }
};

} // namespace editingtest
