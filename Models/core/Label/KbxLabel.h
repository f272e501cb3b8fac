#pragma once
// Label: the label document's model: the label-wide settings, the texts and values the document layer keeps
// with it, and the root of its object tree. Its stored form is the body of Label.bin in a label file.

#include "Models/Common/KbxSerializer.h"
#include "Models/Common/ReplaceWideString.h"
#include "Models/core/Label/KbxProperty.h"
#include "Models/core/Label/LabelObject/KbxRootLabelObject.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <memory>

// 1001 a user label, 1002 a template.
enum LabelSaveKind : std::int32_t { LabelSaveUser = 1001, LabelSaveTemplate = 1002 };

class Label {
public:
    static constexpr std::int32_t kFormatVersion = 8;

    std::uint16_t printerDataNumber = 0;
    std::uint32_t labelTypeId = 0;
    OwnedWideString filePath;
    LabelProperty labelProperty;
    RefPtr<RootLabelObject> root;
    std::int32_t saveKind = LabelSaveUser;
    OwnedWideString name;
    std::int32_t thirdLabelValue = 3;
    OwnedWideString linkedDatabasePath;
    OwnedWideString fourthLabelText;
    std::int16_t selectedRecordIndex = -1;
    OwnedWideString templateText1;
    // Label units per inch of a new label's object geometry, until the editing layer places an object (96).
    static constexpr std::int32_t kNewCoordinateResolution = 72;
    std::int32_t coordinateResolution = kNewCoordinateResolution; // label units per inch of the geometry
    float width = 0;                                              // 1/300 inch
    float length = 0;
    float m1 = 0, m2 = 0, m3 = 0, m4 = 0; // print margins, 1/300 inch
    OwnedWideString templateText2;
    OwnedWideString sixthLabelText;
    std::unique_ptr<std::uint8_t[]> imageData;
    std::uint32_t imageSize = 0;
    std::uint32_t imageWidth = 0;
    std::uint32_t imageHeight = 0;
    std::int32_t seventhLabelValue = 0;
    GUID defaultTextObject{};

    // A new label: the defaults above, a new root named "Root" and the user default label property.
    Label();
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;
    virtual ~Label();

    virtual void dump();
    virtual std::uint32_t serialize(Serializer& writer) const;
    // The exact size of the body.
    std::uint64_t storedSize() const;
    // Null buffer: size becomes the body's size. Otherwise writes the body into the buffer (size its room).
    virtual std::uint32_t serializeToBuffer(std::uint8_t* buffer, std::uint32_t* size) const;
    // The body after its version field.
    virtual std::uint32_t loadSerializeData(Serializer& reader);
    // A label read from the reader (version field first), or null.
    static std::unique_ptr<Label> deserialize(Serializer& reader);

    // Replaces the image block by a copy of data; false (unchanged) without memory.
    bool setImage(const std::uint8_t* data, std::uint32_t size, std::uint32_t imageWidth,
                  std::uint32_t imageHeight);

private:
    std::uint32_t loadBody(Serializer& reader);
};
