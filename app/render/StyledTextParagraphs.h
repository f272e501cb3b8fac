#pragma once
// Styled model text and renderer paragraphs, both ways, for the objects that keep their text in the model
// (text and address). Model text to paragraphs: one paragraph per hard line (CR, LF or CR LF), a run per
// attribute run, a field-link placeholder as a run of its own with its field number. Paragraphs to model
// text: the paragraphs joined with CR, one attribute per character from its run.

#include "Models/Common/KbxString.h"
#include "app/render/CTextRenderer.h"

#include <cstdint>
#include <functional>
#include <memory>

// The field number (1 to 22) of a field-link glyph code (0xA0..0xB6 without 0xAD, also with 0xF000 added), or
// 0.
int fieldNumberOfGlyph(char16_t code);
// The glyph code of field n (1 to 22), or 0.
char16_t glyphOfFieldNumber(int field);

// A run with the attribute's look: faces, size, character set, format code (wrap on) and, for a field-link
// character, its field number. Its font is not completed.
void runOfAttribute(const KBXStringAttribute& attribute, char16_t firstChar, TextRun& run);
// The same, with the wrap and fit bits of fitFormat, completed from the installed fonts; null when memory
// runs short.
std::unique_ptr<TextRun> completedRunOfAttribute(const KBXStringAttribute& attribute, char16_t firstChar,
                                                 std::uint32_t fitFormat);
// A stored font name field takes a name from a fixed buffer of capacity characters; nothing is written when
// it already holds that name (rebuilds set the same names again and again).
void setFontName(OwnedWideString& field, const WCHAR* name, std::size_t capacity);
// Effect, underline, strike-through, alignments and inverse of the attribute from an unpacked format.
void setFormatFields(KBXStringAttribute& attribute, const TextFormat& format);
// The attribute that stores a run's look: faces, size, unpacked format, character set, field-link mark.
KBXStringAttribute attributeOfRun(const TextRun& run);

// The run of one attribute run, given its first character; null when memory runs short.
using StyledRunMaker = std::function<std::unique_ptr<TextRun>(const KBXStringAttribute&, char16_t)>;

// Fills out (emptied first) with the paragraphs of text. A text that ends with a line break gets an empty
// last paragraph in the look of its last run. 0, or -1 when memory runs short (out is then empty).
int BuildStyledParagraphs(const KBXString& text, const StyledRunMaker& makeRun, TextParagraphList& out);

// Stores the paragraphs as the styled text. 0, or -1 when memory runs short (text unchanged).
int ImportStyledText(const TextParagraphList& paragraphs, KBXString& text);

// Calls visit(attribute, first character) for each attribute run of text, a field-link character alone,
// until visit returns false.
void forEachAttributeRun(const KBXString& text,
                         const std::function<bool(const KBXStringAttribute&, char16_t)>& visit);
