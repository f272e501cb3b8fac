/*
 * Keeps a picture object to pixels held in the label itself. linked() tells pictures that refer to
 * something outside, UpdateContents passes only the others on to the base class, and
 * ReplaceImageData decodes a file, turns it to grey and stores the result through setImageData.
 */
#include "ServicePictureLabelObject.h"

#include "KxmLog.h"

#include "Models/Common/KbxImageProcessor.h"
#include "Models/Common/KbxModelLog.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <QImageReader>
#include <QString>

#include <filesystem>

RefPtr<LabelObject> ServicePictureLabelObject::create(const void*) {
    return createObjectLogged<ServicePictureLabelObject>(__FILE_NAME__, __LINE__);
}

// Source 1 counts as linked with or without a path, source 4 only with a non-empty one. A missing
// property reads as source 0, not linked, so callers test kindProperty() themselves.
bool ServicePictureLabelObject::linked() const {
    const PictureProperty* property = kindProperty();
    const int source = property ? property->imageSource : 0;
    const bool named = imagePath.get() && *imagePath.get();
    return source == 1 || (source == 4 && named);
}

int ServicePictureLabelObject::UpdateContents() {
    static const char* const fn = "CWinPictureLabelObject::UpdateContents";
    KXM_LOG(LOG_TRACE, fn, u"[IN] ");
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0, w = 0, h = 0;
    // The order matters: getImageData is asked only for a picture that is not linked, so a linked
    // one is neither logged as an error nor drawn.
    if (!kindProperty() || (!linked() && (getImageData(&data, &size, &w, &h) != kbx::kResultOk || !data))) {
        KBX_LOG_ERR(u"[1017] Failed to Read Data", u"PictureLabelObject::getImageData", 0x20001040);
    } else if (!linked()) {
        CWinPictureLabelObject::UpdateContents();
    }
    KXM_LOG(LOG_TRACE, fn, u"[OUT] ");
    return 1;
}

int ServicePictureLabelObject::ReplaceImageData(const std::u16string& path) {
    static const char* const fn = "CWinPictureLabelObject::ReplaceImageData";
    if (!kindProperty()) {
        KXM_ASSERT(fn, ERROR_INVALID_PARAMETER);
        return 1;
    }
    // Needs a path as well: a picture of source 1 without one goes on and takes the new pixels.
    if (linked() && imagePath.get() && *imagePath.get())
        return 0;
    std::filesystem::path native = !path.empty() && path.front() == u'/'
                                       ? std::filesystem::path(platform::utf16ToUtf8(path))
                                       : platform::toNativePath(path);
    std::error_code error;
    // The size limit is tested before decoding, so an oversized file is never read into memory. On
    // an error file_size returns the largest value, which fails the limit too.
    const bool readable = !native.empty() && std::filesystem::is_regular_file(native, error) &&
                          std::filesystem::file_size(native, error) <= kMaxImageFileBytes && !error;
    QImage image;
    if (readable)
        image = QImageReader(QString::fromStdString(native.string())).read();
    if (image.isNull()) {
        KXM_LOG(LOG_ERROR, fn, u"CImage() data load failed. path:%s Err:%d", path.c_str(),
                int(ERROR_INVALID_DATA));
        return 1;
    }
    // CreateRawImage hands over a raw pointer; raw owns it, so each return below releases it.
    const RawGrayImagePtr raw(UImage::CreateRawImage(&image, 0));
    if (!raw || raw->width == 0 || raw->height == 0) {
        KXM_LOG(LOG_ERROR, fn, u"Convert grayscale image failed. path:%s Err:%d", path.c_str(),
                int(ERROR_INVALID_DATA));
        return 1;
    }
    return setImageData(raw->pixels(), raw->pixelCount, raw->width, raw->height,
                        KbxImageProcessor::kFormatGray) == kbx::kResultOk
               ? 0
               : 1;
}
