#pragma once
// Font helpers: turn a stored font request (face, full name, weight, style, character set) into a LOGFONTW of
// an installed font, picking the regular member of a family, picking or synthesizing bold and italic, and
// falling back to the configured fallback face and then to the message font. Also the script-grouped font
// lists of the font dialogs. The installed fonts come from the platform's font database; results are 0 for
// success and 1 for failure unless a function says otherwise.

#include "app/render/CDC.h"
#include "app/render/GdiTypes.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

struct FontScriptList {
    static constexpr std::size_t kCharSetSlots = 20;
    std::vector<std::pair<std::u16string, BYTE>> scripts; // script name and character set, first met first
    std::array<std::vector<ENUMLOGFONTEXW>, kCharSetSlots> candidates;
};

// The slot of a character set in FontScriptList::candidates (19 for any unlisted value).
std::size_t fontCharSetSlot(BYTE charSet);

// The face used when a requested face is not installed: a CJK-capable face (default "Noto Sans CJK JP").
const std::u16string& fontFallbackFace();
void setFontFallbackFace(std::u16string face);
// Forgets the answers of earlier lookups (after fonts were installed or removed).
void clearFontLookupCache();
// Changes whenever the lookup answers are forgotten: what was built from earlier answers is stale then.
unsigned fontLookupGeneration();

// The installed fonts as the platform's enumeration delivers them for a request: every style of every family
// whose name equals the request's face (case-insensitively; every family for an empty face), once per script
// of the family, limited to the request's character set unless it is DEFAULT_CHARSET.
std::vector<ENUMLOGFONTEXW> enumerateFonts(const LOGFONTW& request);

int EnumFontsByScriptProc(const ENUMLOGFONTEXW* candidate, const TEXTMETRICW* metrics, DWORD fontType,
                          FontScriptList* list);
int FillFontComboList(CDC* dc, const WCHAR* faceName, FontScriptList* list);
int EnumAllFontsProc(const ENUMLOGFONTEXW* candidate, const TEXTMETRICW* metrics, DWORD fontType,
                     std::vector<ENUMLOGFONTEXW>* candidates);
// dc may be null (the screen's is used). fullName, when given, holds 64 characters.
int GetLOGFONTFullData_From_LOGFONT(CDC* dc, int bold, int italic, LOGFONTW* font, WCHAR* fullName);
int Search_Default_LOGFONT(LOGFONTW* out, const std::vector<ENUMLOGFONTEXW>& candidates);
int Search_Use_LOGFONT_Base(int bold, int italic, const std::vector<ENUMLOGFONTEXW>& candidates,
                            LOGFONTW base, LOGFONTW* out, WCHAR* fullName);
// Missing names are null or empty. outFace holds 32 characters, outFull 64.
int SetFontNamesFromCommonUnitInfo(const WCHAR* faceName, const WCHAR* fullName, WCHAR* outFace,
                                   WCHAR* outFull);
int GetMessageLOGFONT(LOGFONTW* out);

// Bounded copy of a terminated name into a fixed buffer of capacity characters (always terminated).
void copyFontName(WCHAR* out, std::size_t capacity, const WCHAR* name);
std::u16string_view fontNameView(const WCHAR* name, std::size_t capacity);
