#include "app/editing/ObjectContents.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/Label/LabelObject/KbxAddressLabelObject.h"
#include "Models/core/Label/LabelObject/KbxBarcodeLabelObject.h"
#include "Models/core/Label/LabelObject/KbxFrameLabelObject.h"
#include "Models/core/Label/LabelObject/KbxPictureLabelObject.h"
#include "app/editing/CFrameDlg.h"
#include "app/editing/CPictureDlg.h"
#include "app/editing/CReturnAddressDlg.h"
#include "app/editing/CScreenCaptureDlg.h"
#include "app/editing/EditingMessage.h"
#include "app/editing/EditingText.h"
#include "app/editing/PictureSourceData.h"
#include "app/editing/property/CBarcodeEditDlg.h"
#include "app/editing/property/ObjectControllerTable.h"
#include "app/editing/property/PropertyMasks.h"
#include "app/render/UImage.h"
#include "applog/Kbx6log.h"
#include "platform/paths/KnownFolders.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <chrono>
#include <memory>
#include <thread>

namespace {

constexpr std::uint32_t kClipboardNoBitmap = 0x20001050;
constexpr std::uint32_t kClipboardNotOpen = 0x20001051;
constexpr std::uint32_t kClipboardNoFetch = 0x20001052;

ContentsRecorderSource g_recorder = nullptr;

bool runScreenCapture(PictureSourceData& data) {
    // The dialog writes its own destruction line as it closes, on this road and on the picture page's.
    CScreenCaptureDlg dialog(&data);
    dialog.DoModal();
    return dialog.m_nCaptured != 0;
}

ScreenCaptureRun g_screenCapture = &runScreenCapture;

ContentsRecorder* recorder() {
    return g_recorder ? g_recorder() : nullptr;
}

template <typename Object> Object* as(LabelObject* object) {
    return dynamic_cast<Object*>(object);
}

// The picture's file as the label stores it: Windows text; a clip art keeps its bare name.
std::u16string storedPath(const QString& path) {
    if (!path.startsWith(u'/'))
        return path.toStdU16String();
    const std::u16string windows = platform::toWindowsPath(std::filesystem::path(path.toStdString()));
    return windows.empty() ? path.toStdU16String() : windows;
}

QString sourcePath(const PictureLabelObject& picture) {
    const PictureProperty* property = picture.kindProperty();
    const int source = property ? property->imageSource : 0;
    if ((source != 1 && source != 4) || !picture.imagePath.get())
        return {};
    const std::u16string text = picture.imagePath.str();
    if (source == 4)
        return QString::fromStdU16String(text);
    const std::filesystem::path native = platform::toNativePath(text);
    return native.empty() ? QString::fromStdU16String(text) : QString::fromStdString(native.string());
}

void logImageData(const RawGrayImage& raw) {
    std::u16string line = u"Image Data (Width = ";
    line += QString::number(raw.width).toStdU16String();
    line += u", Height = ";
    line += QString::number(raw.height).toStdU16String();
    line += u", Size = ";
    line += QString::number(raw.pixelCount).toStdU16String();
    line += u")";
    kbxlog::debug(line);
}

// The clipboard's bitmap into the record; false (reported) when there is none.
bool readClipboard(PictureSourceData& data) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    std::uint32_t failure = 0;
    if (!clipboard || !mime)
        failure = kClipboardNotOpen;
    else if (!mime->hasImage())
        failure = kClipboardNoBitmap;
    QImage image;
    if (!failure) {
        image = clipboard->image();
        if (image.isNull())
            failure = kClipboardNoFetch;
    }
    if (failure) {
        KbxOutputLog_ERR(1, u"[1000] Failed to Read Clipboard", u"", __FILE_NAME__, __LINE__, OutputLogSwitch,
                         failure, 0, 0, 0);
        editing::showMessageById(editing::kCannotProcessImage, nullptr, editing::kMbIconWarning);
        data.flag = 0;
        return false;
    }
    data.image = image;
    return true;
}

const BarcodeProperty* defaultBarcode() {
    const AppSettingManager* settings = AppSettingManager::GetInstance();
    return settings ? settings->userDefaults.barcode.get() : nullptr;
}

} // namespace

void setContentsRecorderSource(ContentsRecorderSource source) {
    g_recorder = source;
}

void setScreenCaptureRun(ScreenCaptureRun run) {
    g_screenCapture = run ? run : &runScreenCapture;
}

bool GetPictureImage(PictureSourceData& data) {
    kbxlog::debug(u"Image Object:Get Image");
    bool result = false;
    {
        // The dialog writes its destruction line itself, on every road out of this block.
        CPictureDlg dialog(&data);
        dialog.m_nSourceIndex = 0;
        kbxlog::debug(u"Select Image Dialog:Construct");
        if (dialog.DoModal() == editing::kIdOk) {
            switch (dialog.m_nSourceIndex) {
            case 2:
                result = g_screenCapture(data);
                break;
            case 3:
                result = readClipboard(data);
                break;
            default:
                result = true;
                break;
            }
        }
    }
    return result;
}

bool GetFrameFilePath(std::u16string& fileName) {
    kbxlog::debug(u"Frame Object:Get File Path of Frame");
    CFrameDlg dialog(&fileName); // which writes its own construction line
    return dialog.DoModal() == editing::kIdOk;
}

bool CreateBarcodeObject(LabelObject* object) {
    auto* barcode = as<BarcodeLabelObject>(object);
    BarcodeProperty* property = barcode ? barcode->kindProperty() : nullptr;
    if (!property)
        return false;
    kbxlog::debug(u"Get User Default of Barcode Property:Call");
    if (const BarcodeProperty* defaults = defaultBarcode()) {
        using namespace fieldmask;
        const CommonFieldMask mask{kFace | kFullFace | kStyle | kSize | kHorizontal | kCharSet,
                                   kBarcodeGroup | kBarcodeSerialGroup};
        CopyBarcodePropertyMasked(*property, *defaults, mask);
    }
    return CBarcodeEditDlg::RunStandalone(property) == editing::kIdOk;
}

bool CreatePictureObject(LabelObject* object) {
    auto* picture = as<PictureLabelObject>(object);
    PictureProperty* property = picture ? picture->kindProperty() : nullptr;
    if (!property)
        return false;
    kbxlog::debug(u"Image Object:Create");
    kbxlog::debug(u"Get User Default of Picture Property:Call");
    const AppSettingManager* settings = AppSettingManager::GetInstance();
    const PictureProperty* defaults = settings ? settings->userDefaults.picture.get() : nullptr;
    PictureSourceData data;
    data.sourceKind = defaults ? defaults->imageSource : 0;
    data.filePath = sourcePath(*picture);
    data.flag = 0;
    const bool got = GetPictureImage(data);
    if (got) {
        const RawGrayImagePtr raw(UImage::CreateRawImage(&data.image, 0));
        const bool keepsPath = (data.sourceKind == 1 || data.sourceKind == 4) && !data.filePath.isEmpty();
        // An image that cannot be converted stores nothing (a linked file is read when drawn).
        if (!raw && !keepsPath)
            return data.flag != 0;
        if (raw)
            logImageData(*raw);
        property->imageSource = data.sourceKind;
        if (keepsPath) {
            picture->imagePath.assign(storedPath(data.filePath).c_str());
            picture->clearImageData();
        } else if (raw) {
            picture->setImageData(raw->pixels(), raw->pixelCount, raw->width, raw->height, 1);
        }
    }
    return data.flag != 0 ? true : got;
}

bool CreateFrameObject(LabelObject* object) {
    auto* frame = as<FrameLabelObject>(object);
    DecoProperty* property = frame ? frame->kindProperty() : nullptr;
    if (!property)
        return false;
    kbxlog::debug(u"Frame Object:Create");
    kbxlog::debug(u"Get User Default of Frame Property:Call");
    const AppSettingManager* settings = AppSettingManager::GetInstance();
    std::u16string name;
    if (settings && settings->userDefaults.deco)
        name = settings->userDefaults.deco->frameName.str();
    if (!GetFrameFilePath(name))
        return false;
    property->frameName.assign(name.c_str());
    return true;
}

bool CreateAddressObject(LabelObject* object) {
    auto* address = as<AddressLabelObject>(object);
    AddressProperty* property = address ? address->kindProperty() : nullptr;
    if (!property)
        return false;
    kbxlog::debug(u"Load Address File:Call");
    const AppSettingManager* settings = AppSettingManager::GetInstance();
    if (!settings || settings->returnAddresses.empty()) {
        editing::showMessageById(editing::kNoReturnAddress, nullptr, editing::kMbIconWarning);
        kbxlog::info(u"No Return-Address Message:Ok:Click");
        // A short pause before the dialog, as after any box the user closed.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    kbxlog::debug(u"Get User Default of Return-Address Property:Call");
    if (const AddressProperty* defaults = settings ? settings->userDefaults.address.get() : nullptr) {
        property->faceName = defaults->faceName;
        property->fullName = defaults->fullName;
        property->fontStyle = defaults->fontStyle;
        property->pointSize = defaults->pointSize;
        property->horizontalAlign = defaults->horizontalAlign;
        property->charSet = defaults->charSet;
    }
    CReturnAddressDlg dialog(property);
    dialog.selectOnOpen = 1;
    return dialog.DoModal() == editing::kIdOk;
}

bool EditDateTimeObjectContents(LabelObject* object) {
    return object && EditDateTimeObjectProperty(ObjectSelection{object});
}

bool ChangePictureObjectContents(LabelObject* object) {
    auto* picture = as<PictureLabelObject>(object);
    const PictureProperty* property = picture ? picture->kindProperty() : nullptr;
    if (!property)
        return false;
    kbxlog::debug(u"Image Object:Change");
    PictureSourceData data;
    data.sourceKind = property->imageSource;
    data.filePath = sourcePath(*picture);
    const bool got = GetPictureImage(data);
    if (!got)
        return false;
    const RawGrayImagePtr raw(UImage::CreateRawImage(&data.image, 0));
    const bool keepsPath = (data.sourceKind == 1 || data.sourceKind == 4) && !data.filePath.isEmpty();
    if (!raw && !keepsPath)
        return false;
    if (raw)
        logImageData(*raw);
    if (ContentsRecorder* record = recorder()) {
        RawGrayImage none{0, 0, 0};
        record->changePicture(object, raw ? *raw : none, data.sourceKind,
                              keepsPath ? storedPath(data.filePath) : std::u16string());
    }
    return got;
}

bool EditBarcodeObjectContents(LabelObject* object) {
    auto* barcode = as<BarcodeLabelObject>(object);
    const BarcodeProperty* property = barcode ? barcode->kindProperty() : nullptr;
    if (!property)
        return false;
    auto working = std::make_unique<BarcodeProperty>();
    working->assign(*property);
    if (CBarcodeEditDlg::RunStandalone(working.get()) != editing::kIdOk)
        return false;
    if (ContentsRecorder* record = recorder())
        record->applyBarcode(object, *working);
    return true;
}

bool EditDrawingObjectContents(LabelObject*) {
    return true;
}

bool ChangeFrameObjectContents(LabelObject* object) {
    auto* frame = as<FrameLabelObject>(object);
    DecoProperty* property = frame ? frame->kindProperty() : nullptr;
    if (!property)
        return false;
    kbxlog::debug(u"Frame Object:Change");
    const std::u16string old = property->frameName.str();
    std::u16string name = old;
    if (!GetFrameFilePath(name))
        return false;
    if (ContentsRecorder* record = recorder())
        record->changeFrame(object, old, name);
    else
        property->frameName.assign(name.c_str());
    return true;
}

bool EditAddressObjectContents(LabelObject* object) {
    auto* address = as<AddressLabelObject>(object);
    AddressProperty* property = address ? address->kindProperty() : nullptr;
    if (!property)
        return false;
    CReturnAddressDlg dialog(property);
    dialog.selectOnOpen = 0;
    if (dialog.DoModal() != editing::kIdOk)
        return false;
    if (ContentsRecorder* record = recorder())
        record->updateFormatToolBar();
    return true;
}

void InstallObjectContentsOperations() {
    SetObjectContentsOperations(LabelObjectKind::DateTime, nullptr, &EditDateTimeObjectContents);
    SetObjectContentsOperations(LabelObjectKind::Picture, &CreatePictureObject, &ChangePictureObjectContents);
    SetObjectContentsOperations(LabelObjectKind::Barcode, &CreateBarcodeObject, &EditBarcodeObjectContents);
    SetObjectContentsOperations(LabelObjectKind::Illust, nullptr, &EditDrawingObjectContents);
    SetObjectContentsOperations(LabelObjectKind::Frame, &CreateFrameObject, &ChangeFrameObjectContents);
    SetObjectContentsOperations(LabelObjectKind::Address, &CreateAddressObject, &EditAddressObjectContents);
}
