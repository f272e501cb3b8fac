/*
 * Keeps a return address drawable by moving its styled text between two forms: the character
 * attributes stored in the property and the paragraphs of runs that the text renderer lays out.
 * Drawing goes through both directions: BuildParagraphs makes paragraphs from the property,
 * ImportText stores them back, and the base renderer then draws them. The toolbar path writes to
 * the property and its character attributes alone, so a change shows once the paragraphs are built
 * again. GetFontInfo and ApplyTextFormat are the opposite conversions between the property's
 * default font and a run.
 */
#include "app/render/CWinAddressLabelObject.h"

#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"
#include "app/render/MyFont.h"
#include "app/render/StyledTextParagraphs.h"

#include <QtGlobal>

#include <algorithm>

using namespace textformat;

namespace {

ReturnAddress* returnAddressOf(AddressProperty* property) {
    return property ? &property->returnAddress : nullptr;
}

} // namespace

// AddressLabelObject is the first base, so it is already constructed when the renderer receives
// this object's pointer.
CWinAddressLabelObject::CWinAddressLabelObject() : CTextRenderer(this) {}

RefPtr<LabelObject> CWinAddressLabelObject::create(const void*) {
    return createObjectLogged<CWinAddressLabelObject>(__FILE_NAME__, __LINE__);
}

// Returns -1 before touching the record when either pointer is null; BuildParagraphs relies on
// this as its own check for a missing property.
int CWinAddressLabelObject::GetFontInfo(const AddressProperty* property, CDC* dc, TextRun* record) {
    if (!property || !record)
        return -1;
    SetFontNamesFromCommonUnitInfo(property->faceName.get(), property->fullName.get(),
                                   record->logFont.lfFaceName, record->secondFace);
    record->fontSize = property->pointSize;
    MakeTextFormatCode(&record->format, 0, 1, 0, 0, 0, property->horizontalAlign, 0, property->fontStyle);
    record->logFont.lfCharSet = BYTE(property->charSet);
    // The weight starts at normal because BuildFontInfo derives bold and italic from the format
    // code set above.
    record->logFont.lfWeight = gdi::FW_NORMAL;
    record->logFont.lfWidth = property->fontWidth;
    return BuildFontInfo(dc, record);
}

// The property's font width is not among the values written, so it survives every call, even one
// without flags.
int CWinAddressLabelObject::ApplyTextFormat(AddressProperty* property, const std::uint64_t* changes,
                                            const TextRun& record) {
    if (!property)
        return -1;
    // A null pointer selects everything, whereas a pointer to zero selects nothing.
    const std::uint64_t m = changes ? *changes : textattr::kAll;
    TextFormat f;
    f.style = 0;
    ParseTextFormatCode(record.format, &f);
    if (m & textattr::kFace)
        setFontName(property->faceName, record.logFont.lfFaceName, 32);
    if (m & textattr::kSecondFace)
        setFontName(property->fullName, record.secondFace, 64);
    if (m & textattr::kStyle)
        property->fontStyle = f.style;
    // The size is stored in 16 bits, so it is capped first: 70000 becomes 65535 instead of
    // wrapping to 4464.
    if (m & textattr::kSize)
        property->pointSize = std::uint16_t(std::min<std::uint32_t>(record.fontSize, 0xFFFF));
    if (m & textattr::kHorizontal)
        property->horizontalAlign = f.horizontalAlign;
    if (m & textattr::kCharSet)
        property->charSet = record.logFont.lfCharSet;
    return 0;
}

void CWinAddressLabelObject::MakeRunRecord(const KBXStringAttribute& attribute, char16_t firstChar,
                                           TextRun& record) {
    runOfAttribute(attribute, firstChar, record);
    record.logFont.lfWidth = attribute.fontWidth;
    record.runScale = 1.0f;
}

int CWinAddressLabelObject::BuildParagraphs() {
    // Cleared before the font is looked up, so a failed lookup leaves an empty list rather than
    // paragraphs of older text.
    paragraphs_.clear();
    markLayoutDirty();
    const AddressProperty* property = kindProperty();
    TextRun defaultRun;
    if (GetFontInfo(property, nullptr, &defaultRun) != 0)
        return -1;
    return BuildStyledParagraphs(
        property->returnAddress.text,
        [&](const KBXStringAttribute& a, char16_t first) {
            return completedRunOfAttribute(a, first, defaultRun.format);
        },
        paragraphs_);
}

int CWinAddressLabelObject::ImportText(const TextParagraphList& paragraphs) {
    ReturnAddress* address = returnAddressOf(kindProperty());
    if (!address)
        return -1;
    if (ImportStyledText(paragraphs, address->text) != 0) {
        qWarning("Address object: out of memory while storing its text; the text is kept as it was");
        return -1;
    }
    // The first run of the first paragraph becomes the property's default font, so the default
    // follows the start of the text. With no run there, the default stays as it is.
    if (!paragraphs.empty() && !paragraphs.front()->runs.empty())
        ApplyTextFormat(kindProperty(), nullptr, *paragraphs.front()->runs.front());
    return 0;
}

std::uint64_t CWinAddressLabelObject::CompareFontRecords(const TextRun& a, const TextRun* b) {
    if (!b)
        return (kUnpairedExtra << 32) | textattr::kAll;
    std::uint64_t flags = 0x1;
    const bool sameFace = fontNameView(a.logFont.lfFaceName, 32) == fontNameView(b->logFont.lfFaceName, 32);
    if (sameFace)
        flags |= textattr::kFace;
    if (fontNameView(a.secondFace, 64) == fontNameView(b->secondFace, 64))
        flags |= textattr::kSecondFace;
    if ((a.format & kStyleMask) == (b->format & kStyleMask))
        flags |= textattr::kStyle;
    if (a.fontSize == b->fontSize)
        flags |= textattr::kSize;
    if ((a.format & kHorizontalMask) == (b->format & kHorizontalMask))
        flags |= textattr::kHorizontal;
    // Character sets count as shared only under the same face; equal numbers under different faces
    // do not set the flag.
    if (sameFace && a.logFont.lfCharSet == b->logFont.lfCharSet)
        flags |= textattr::kCharSet;
    return flags;
}

std::uint64_t CWinAddressLabelObject::GetCommonStyle() const {
    const AddressProperty* property = kindProperty();
    if (!property || property->returnAddress.text.attributes().empty())
        return ~std::uint64_t{0};
    std::uint64_t common = ~std::uint64_t{0};
    TextRun previous;
    bool first = true;
    // Comparing neighbours is enough, since a value equal across each adjacent pair is equal
    // throughout. With sizes 12, 14, 12 the second run clears the size flag, and the AND never
    // brings it back. The first run has no partner, so an address of one run reports every toolbar
    // flag.
    forEachAttributeRun(property->returnAddress.text, [&](const KBXStringAttribute& a, char16_t c) {
        TextRun record;
        MakeRunRecord(a, c, record);
        if (first)
            common &= CompareFontRecords(record, nullptr);
        else
            common &= CompareFontRecords(record, &previous);
        first = false;
        previous = record;
        return true;
    });
    return common;
}

int CWinAddressLabelObject::SetFontToolbarInfo(const TextFormatInfo* format, std::uint64_t changes) {
    AddressProperty* property = kindProperty();
    if (!property || !format)
        return 0;
    TextRun current;
    GetFontInfo(property, nullptr, &current);
    // A new face brings its second face and character set along, so the three stay in step. An
    // empty face name, or a size of 0 below, refuses the whole request before anything is written.
    if (changes & textattr::kFace) {
        if (format->faceName.empty())
            return 0;
        changes |= textattr::kSecondFace | textattr::kCharSet;
    }
    if ((changes & textattr::kSize) && format->size == 0)
        return 0;
    const std::uint32_t code = toolbarStyleOrAlignment(current.format, format->format, changes);
    if (!changes)
        return 1;
    TextRun record;
    copyFontName(record.logFont.lfFaceName, 32, format->faceName.c_str());
    copyFontName(record.secondFace, 64, format->secondFace.c_str());
    record.logFont.lfCharSet = format->charSet;
    record.fontSize = format->size;
    record.format = code;
    const std::uint64_t group = changes & (textattr::kFace | textattr::kSecondFace | textattr::kCharSet |
                                           textattr::kSize | textattr::kStyle | textattr::kHorizontal);
    // This must come before the character loop, which takes the capped point size back from the
    // property.
    ApplyTextFormat(property, &group, record);

    TextFormat f;
    f.style = 0;
    ParseTextFormatCode(code, &f);
    // The characters: an alignment change alone, else the last of face, second face, character set, size and
    // style that is present.
    enum class Change { None, Faces, Size, Style, Alignment } change = Change::None;
    if (changes & textattr::kHorizontal)
        change = Change::Alignment;
    else if (changes & textattr::kStyle)
        change = Change::Style;
    else if (changes & textattr::kSize)
        change = Change::Size;
    else if (changes & (textattr::kFace | textattr::kSecondFace | textattr::kCharSet))
        change = Change::Faces;
    KBXString& text = property->returnAddress.text;
    // The attributes are edited in a copy and then written back one position at a time through
    // setAttribute.
    std::vector<KBXStringAttribute> records = text.attributes();
    for (KBXStringAttribute& a : records) {
        switch (change) {
        case Change::Alignment:
            a.horizontalAlign = f.horizontalAlign;
            break;
        case Change::Style:
            a.fontStyle = f.style;
            break;
        case Change::Size:
            a.pointSize = property->pointSize;
            break;
        case Change::Faces:
            a.faceName.assign(format->faceName.c_str());
            a.fullName.assign(format->secondFace.c_str());
            a.charSet = format->charSet;
            break;
        case Change::None:
            break;
        }
    }
    for (std::size_t i = 0; i < records.size(); ++i)
        text.setAttribute(std::int32_t(i), 1, records[i]);
    return 1;
}

void CWinAddressLabelObject::DrawSelf(CDC* dc, float s) {
    if (!dc)
        return;
    BuildParagraphs();
    // An empty list is not imported, so a failed font lookup in BuildParagraphs cannot overwrite
    // the stored address.
    if (!paragraphs_.empty())
        ImportText(paragraphs_);
    markLayoutDirty();
    FloatPair p, z;
    GetPosition(p, s);
    GetSize(z, s);
    const int saved = dc->SaveDC();
    // The far edges truncate the sum, not the parts: position 10.6 with width 5.6 clips from 10 to
    // 16. SaveDC and RestoreDC confine this clip to the one object.
    dc->IntersectClipRect(LONG(p.x), LONG(p.y), LONG(p.x + z.x), LONG(p.y + z.y));
    CTextRenderer::DrawSelf(dc, s);
    dc->RestoreDC(saved);
}
