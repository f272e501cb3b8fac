#pragma once
// PictureSourceData: the image chosen for a picture object, filled by the select-image, clip-art, screen and
// camera capture dialogs for the picture's creation or its source page.

#include <QImage>
#include <QString>

#include <cstdint>

struct PictureSourceData {
    // 0 embedded image file, 1 linked image file, 2 screen capture, 3 clipboard, 4 clip art, 5 camera.
    std::int32_t sourceKind = 0;
    // The chosen image file as a Linux path; a clip art's bare file name.
    QString filePath;
    // The image itself (null: none); the record owns it.
    QImage image;
    // Set to 1 when the chosen file could not be read or no camera exists: picture creation keeps the object;
    // on the picture source page it means the image changed.
    std::uint32_t flag = 0;
};
