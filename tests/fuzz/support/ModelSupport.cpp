/*
 * Starts the label model, builds a sample label through the model's own calls and turns labels
 * into file bytes for the fuzz targets. startLabelModel has to succeed first, because
 * buildEveryKindLabel needs the label manager and label type 40001. A step that fails while a
 * sample is built stops the process through require, so callers get no error value to test.
 */
#include "ModelSupport.h"

#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/KbxLabelTypeList.h"
#include "Models/core/Label/KbxLabel.h"
#include "Models/core/Label/LabelObject/KbxGroupLabelObject.h"
#include "Models/core/Label/LabelObject/KbxIllustLabelObject.h"
#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"
#include "Models/core/Label/LabelObject/KbxPictureLabelObject.h"
#include "Models/core/Label/LabelObject/KbxTextLabelObject.h"
#include "platform/paths/KnownFolders.h"

#include <algorithm>

namespace kbxfuzz {
namespace {

// Each object spans x to x + 40 and 10 to 30, so the root's steps of 50 leave gaps of 10. The
// argument is untyped: its pointee must suit the kind, as the 32-bit shape number does for Illust.
// The returned pointer holds no reference; the group has to keep the object alive.
LabelObject* add(GroupLabelObject& group, std::int32_t kind, const char16_t* name, float x,
                 const void* argument = nullptr) {
    RefPtr<LabelObject> made = LabelObjectDidovav::objectCreate({x, 10}, {x + 40, 30}, name, argument, kind);
    require(made && group.addObject(made.get(), true) == 0, "a sample object cannot be made");
    return made.get();
}

} // namespace

std::filesystem::path native(std::u16string_view windowsPath) {
    return platform::toNativePath(windowsPath);
}

std::vector<std::filesystem::path> workFolderEntries() {
    std::u16string work;
    require(getTempWorkFolder(work), "no work folder");
    std::vector<std::filesystem::path> entries;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(native(work), ec))
        entries.push_back(entry.path());
    // Directory order is unspecified; sorting lets listings taken before and after an open be
    // compared directly.
    std::sort(entries.begin(), entries.end());
    return entries;
}

bool startLabelModel() {
    // The order counts: && looks up the label type only once both managers exist.
    return AppSettingManager::GetInstance() && LabelManager::GetInstance() && findLabelType(40001);
}

Label& buildEveryKindLabel(bool linkDatabase) {
    LabelManager* manager = LabelManager::GetInstance();
    require(manager != nullptr, "no label manager");
    manager->createLabel(40001, 1102, 1201, 0x10, 1);
    Label& label = *manager->getCurrentLabel();
    RootLabelObject& root = *label.root;
    // The static_cast is not checked at run time, so the kind passed to add and the class named
    // here must be changed together.
    auto* text = static_cast<TextLabelObject*>(add(root, LabelObjectKind::Text, u"Text", 0));
    text->text.setText(u"Hello \u00e9\u4e16");
    if (linkDatabase && text->kindProperty())
        text->kindProperty()->postalFieldLink.assign(u"FLD01");
    auto* picture = static_cast<PictureLabelObject*>(add(root, LabelObjectKind::Picture, u"Picture", 50));
    // Gray8 takes one byte per pixel, so 3 by 2 pixels need exactly these 6 bytes.
    const std::uint8_t gray[6] = {0, 64, 128, 192, 255, 7};
    require(picture->setImageData(gray, sizeof gray, 3, 2, PictureLabelObject::kFormatGray8) == 0,
            "no sample picture");
    add(root, LabelObjectKind::Barcode, u"Barcode", 100);
    const std::int32_t ellipse = IllustLabelObject::kEllipse;
    add(root, LabelObjectKind::Illust, u"Ellipse", 150, &ellipse);
    add(root, LabelObjectKind::Frame, u"Frame", 200);
    add(root, LabelObjectKind::DateTime, u"Date", 250);
    add(root, LabelObjectKind::Address, u"Address", 300);
    // The group joins the root while still empty and is filled afterwards through the same add.
    auto* group = static_cast<GroupLabelObject*>(add(root, LabelObjectKind::Group, u"Group", 350));
    add(*group, LabelObjectKind::Text, u"Inner text", 360);
    const std::int32_t line = IllustLabelObject::kLine;
    add(*group, LabelObjectKind::Illust, u"Inner line", 370, &line);
    label.templateText1.assign(u"Every kind");
    return label;
}

// Serializes in two passes: the call with a null buffer only yields the size, then the buffer is
// made for header plus body and the second call writes the body right behind the header.
Bytes labelBinBytes(const Label& label, bool asTemplate) {
    std::uint32_t size = 0;
    require(label.serializeToBuffer(nullptr, &size) == 0, "no label size");
    Bytes bytes(LabelFileHeader::kStoredSize + size);
    // The writer covers only the header's part of the buffer; magic, version, kind and the
    // reserved zero have to fit in kStoredSize and be written in this order.
    auto writer = Serializer::memoryWriter(bytes.data(), LabelFileHeader::kStoredSize);
    const std::uint32_t kind = asTemplate ? LabelFileHeader::kTemplateKind : LabelFileHeader::kUserLabelKind;
    const std::uint32_t reserved = 0;
    require(writer.writeBlob(LabelFileHeader::kMagic.data(), 4, false) == 0 &&
                writer.writeBlob(LabelFileHeader::kVersion.data(), 4, false) == 0 &&
                writer.write(kind) == 0 && writer.write(reserved) == 0,
            "no label header");
    require(label.serializeToBuffer(bytes.data() + LabelFileHeader::kStoredSize, &size) == 0,
            "no label body");
    return bytes;
}

} // namespace kbxfuzz
