#pragma once
// CWinAddressLabelObject: the drawable return address. Its styled text lives in the property and is laid out
// like a text object's, without serial numbers, field values or a barcode band (field links stay marker
// glyphs). The paragraphs are rebuilt from the property at every drawing, so the drawing always shows the
// property's current text.

#include "Models/core/Label/LabelObject/KbxAddressLabelObject.h"
#include "app/render/CTextRenderer.h"
#include "app/render/TextFormatInfo.h"

#include <cstdint>

class CWinAddressLabelObject : public AddressLabelObject, public CTextRenderer {
public:
    // Upper half of a comparison of a record with no partner.
    static constexpr std::uint64_t kUnpairedExtra = 0x20000;

    CWinAddressLabelObject();
    static RefPtr<LabelObject> create(const void* creationArgument);

    int SetFontToolbarInfo(const TextFormatInfo* format, std::uint64_t changes) override;
    void DrawSelf(CDC* dc, float s) override;

    // The property's default font, completed from the installed fonts. 0, -1 without a property, or the
    // completion's failure.
    static int GetFontInfo(const AddressProperty* property, CDC* dc, TextRun* record);
    // The record's values into the property's font group, those the flags select (all without flags).
    static int ApplyTextFormat(AddressProperty* property, const std::uint64_t* changes,
                               const TextRun& record);
    int BuildParagraphs();
    int ImportText(const TextParagraphList& paragraphs);
    static void MakeRunRecord(const KBXStringAttribute& attribute, char16_t firstChar, TextRun& record);
    // What a and b share, as format toolbar flags; without b every flag, with kUnpairedExtra above them.
    static std::uint64_t CompareFontRecords(const TextRun& a, const TextRun* b);
    // What every character of the address shares (all bits for an empty address).
    std::uint64_t GetCommonStyle() const;
};
