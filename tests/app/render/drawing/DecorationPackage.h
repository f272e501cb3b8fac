#pragma once
// A small decoration package for the drawing tests, written into the user's Decoration folder of a test
// root: black pieces, the top row 30 pixels high and the other bands 12 thick, and a white bottom edge
// (7.bmp), so that a render shows where the top row and the bottom middle went.

#include "Models/Common/win/ZipWriter.h"

#include <QImage>
#include <QList>
#include <QString>

#include <cstring>
#include <filesystem>
#include <string>

namespace drawtest {

inline std::filesystem::path decorationFolder(const std::filesystem::path& root) {
    return root / "AppData" / "Roaming" / "DNL Kabrix Didovav" / "Decoration";
}

// False when a piece or the archive could not be written.
inline bool writeDecorationPackage(const std::filesystem::path& root, const std::string& name) {
    const std::filesystem::path stage = root / "stage" / "Contents";
    std::filesystem::create_directories(stage);
    struct Piece {
        const char* file;
        int w, h, level;
    };
    const Piece pieces[] = {{"1.bmp", 12, 30, 0},   {"2.bmp", 10, 30, 0}, {"3.bmp", 12, 30, 0},
                            {"4.bmp", 12, 10, 0},   {"5.bmp", 12, 10, 0}, {"6.bmp", 12, 12, 0},
                            {"7.bmp", 10, 12, 255}, {"8.bmp", 12, 12, 0}};
    QList<QRgb> gray;
    for (int i = 0; i < 256; ++i)
        gray.push_back(qRgb(i, i, i));
    ZipWriter zip;
    std::filesystem::create_directories(decorationFolder(root));
    if (!zip.create(decorationFolder(root) / name))
        return false;
    for (const Piece& p : pieces) {
        QImage image(p.w, p.h, QImage::Format_Indexed8);
        image.setColorTable(gray);
        image.fill(uint(p.level));
        if (!image.save(QString::fromStdString((stage / p.file).string()), "BMP"))
            return false;
        if (!zip.addFile(u"Contents\\" + std::u16string(p.file, p.file + std::strlen(p.file)),
                         stage / p.file))
            return false;
    }
    std::filesystem::remove_all(stage.parent_path());
    return zip.commit("");
}

} // namespace drawtest
