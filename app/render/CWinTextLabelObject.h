#pragma once
// CWinTextLabelObject: the drawable text object. It turns the model's styled text into renderer paragraphs,
// puts serial numbers and database field values in place of the placeholders the user typed, keeps a postal
// barcode band above or below the text for a field-linked barcode, and draws all of it.

#include "Models/core/Label/LabelObject/KbxTextLabelObject.h"
#include "app/render/CTextRenderer.h"
#include "app/render/StyledTextParagraphs.h"
#include "app/render/TextFormatInfo.h"
#include "platform/barcode/BarcodePicture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The language library's text for a string id of the drawing code; a provider may be installed by the
// application. Without one, the built-in English text (empty for unknown ids).
using RenderStringProvider = std::u16string (*)(int id);
void setRenderStringProvider(RenderStringProvider provider);
std::u16string renderString(int id);

// (mask, extra): the attributes equal in a and b; see the text controller.
std::pair<TextAttributeMask, std::uint32_t> CompareTextAttributes(const TextRun* a, const TextRun* b);

class CWinTextLabelObject : public TextLabelObject, public CTextRenderer {
public:
    static constexpr float kBandHeight = 37.333332f;
    static constexpr int kBarcodeErrorString = 15800;

    CWinTextLabelObject();
    static RefPtr<LabelObject> create(const void* creationArgument);

    int Refresh() override;
    int UpdateContents() override;
    int SetFontToolbarInfo(const TextFormatInfo* format, std::uint64_t changes) override;
    int SetStyledText(const KBXString& styled) override;
    int PrepareForPrint() override;
    int EndPrint() override;
    void SetSize(float w, float h, float s) override;
    int ApplyRecord(int recordIndex) override;
    int HasSerialNumber() override;
    int GetFieldLinkCount() override { return fieldLinkCount; }
    int HasFieldLinks() override { return fieldLinkCount != 0; }
    void SetParagraphs(const TextParagraphList& paragraphs) override;
    float GetReservedHeight() override { return reservedHeight < 0 ? -reservedHeight : reservedHeight; }
    void DrawSelf(CDC* dc, float s) override;

    int ImportText(const TextParagraphList& paragraphs);
    int ReplaceTextData(const std::vector<std::u16string>& texts);
    static int GetFontInfo(const TextProperty* property, CDC* dc, TextRun* run);
    static int ApplyTextFormat(TextProperty* property, const TextAttributeMask* mask, const TextRun& run);
    int GetCommonStyle(std::uint32_t* code) const;
    std::pair<TextAttributeMask, TextAttributeMask> GetUniformAttributes() const;
    int InsertFieldLink(int field, char16_t glyph);

    int BuildParagraphs(int mode);
    void InsertSerialNumbers();
    void SubstituteFieldLinks();
    int PrepareBarcodeBand(float w, float h);

    // State beside the renderer's.
    int recordIndex = -1;
    std::unique_ptr<platform::BarcodePicture> barcodeMetafile;
    float reservedHeight = 0; // > 0 band above the text, < 0 below
    int fieldLinkCount = 0;
    int barcodeStatus = 0;
    int textLineHeight = 0;
    int printing = 0;
    std::u16string savedSerialPlaceholder;
    int fitWarning = 0;
    int fitCheckRequests[2] = {1, 1};
    TextAttributeMask pendingFontMask = textattr::kAll;
    std::vector<std::u16string> replacementValues; // entry n - 1 for field n

private:
    // The paragraphs last built from the model text and what they were built from. Every record rebuilds
    // the same text with the same fonts: it gets a copy of these instead of building them again.
    struct BuiltParagraphs {
        bool valid = false;
        int mode = 0;
        std::uint32_t fontMask = 0;
        unsigned lookups = 0;
        TextRun defaultRun;
        KBXString source;
        bool storedAsBuilt = false; // storing them back left the source as it was
        TextParagraphList paragraphs;
    };

    bool reuseBuiltParagraphs(int mode, const TextRun& defaultRun);
    void keepBuiltParagraphs(int mode, const TextRun& defaultRun);
    void takeDefaultFont(const TextParagraphList& paragraphs);
    int buildParagraphs(int mode, const TextRun& defaultRun);
    std::unique_ptr<TextRun> runFromAttribute(const KBXStringAttribute& attribute, char16_t firstChar,
                                              int mode, const TextRun& defaultRun) const;
    void DrawPostalBarcode(CDC* dc, float s);
    void DrawPostalBarcodePlaceholder(CDC* dc, float s);
    bool bandOn() const;
    int rebuild(int mode);

    BuiltParagraphs built_;
    std::u16string valueBuffer_; // a field's value without CR
};
