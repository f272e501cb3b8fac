/*
 * Answers font requests from the fonts in Qt's database. enumerateFonts turns families and styles
 * into flat records, one per style and script, and the searches choose among those records. A
 * lookup enters at GetLOGFONTFullData_From_LOGFONT, which asks a shared, locked cache and on a
 * miss calls lookUpFont. That gathers candidates, widening the search step by step, and passes
 * them to pickFrom, which settles on a base member first and then judges bold and italic relative
 * to it. The font dialogs' lists are built from the same records, grouped by character set.
 */
#include "app/render/MyFont.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// The position here is the slot number in FontScriptList::candidates, so reordering moves the
// lists. The 19 entries take slots 0 to 18, which leaves the last of the 20 slots for other
// values.
constexpr std::array<BYTE, 19> kSlotCharSets{
    gdi::ANSI_CHARSET,       gdi::BALTIC_CHARSET,  gdi::CHINESEBIG5_CHARSET, gdi::DEFAULT_CHARSET,
    gdi::EASTEUROPE_CHARSET, gdi::GB2312_CHARSET,  gdi::GREEK_CHARSET,       gdi::HANGUL_CHARSET,
    gdi::MAC_CHARSET,        gdi::OEM_CHARSET,     gdi::RUSSIAN_CHARSET,     gdi::SHIFTJIS_CHARSET,
    gdi::SYMBOL_CHARSET,     gdi::TURKISH_CHARSET, gdi::VIETNAMESE_CHARSET,  gdi::JOHAB_CHARSET,
    gdi::HEBREW_CHARSET,     gdi::ARABIC_CHARSET,  gdi::THAI_CHARSET};

struct Script {
    // Points at a string literal, so a Script can be copied freely and its name never dangles.
    const char16_t* name;
    BYTE charSet;
};

// The scripts a family of the font database is listed under, with the character sets they stand for.
std::vector<Script> scriptsOf(const QString& family) {
    std::vector<Script> scripts;
    for (QFontDatabase::WritingSystem ws : QFontDatabase::writingSystems(family)) {
        switch (ws) {
        // Qt has one Latin system where GDI has several character sets, so a Latin family yields
        // four scripts.
        case QFontDatabase::Latin:
            scripts.push_back({u"Western", gdi::ANSI_CHARSET});
            scripts.push_back({u"Central European", gdi::EASTEUROPE_CHARSET});
            scripts.push_back({u"Turkish", gdi::TURKISH_CHARSET});
            scripts.push_back({u"Baltic", gdi::BALTIC_CHARSET});
            break;
        case QFontDatabase::Cyrillic:
            scripts.push_back({u"Cyrillic", gdi::RUSSIAN_CHARSET});
            break;
        case QFontDatabase::Greek:
            scripts.push_back({u"Greek", gdi::GREEK_CHARSET});
            break;
        case QFontDatabase::Hebrew:
            scripts.push_back({u"Hebrew", gdi::HEBREW_CHARSET});
            break;
        case QFontDatabase::Arabic:
            scripts.push_back({u"Arabic", gdi::ARABIC_CHARSET});
            break;
        case QFontDatabase::Thai:
            scripts.push_back({u"Thai", gdi::THAI_CHARSET});
            break;
        case QFontDatabase::Vietnamese:
            scripts.push_back({u"Vietnamese", gdi::VIETNAMESE_CHARSET});
            break;
        case QFontDatabase::Japanese:
            scripts.push_back({u"Japanese", gdi::SHIFTJIS_CHARSET});
            break;
        case QFontDatabase::SimplifiedChinese:
            scripts.push_back({u"CHINESE_GB2312", gdi::GB2312_CHARSET});
            break;
        case QFontDatabase::TraditionalChinese:
            scripts.push_back({u"CHINESE_BIG5", gdi::CHINESEBIG5_CHARSET});
            break;
        case QFontDatabase::Korean:
            scripts.push_back({u"Hangul", gdi::HANGUL_CHARSET});
            break;
        case QFontDatabase::Symbol:
            scripts.push_back({u"Symbol", gdi::SYMBOL_CHARSET});
            break;
        default:
            break;
        }
    }
    // Deduplicate by character set, keeping the first.
    std::vector<Script> unique;
    for (const Script& s : scripts)
        if (std::none_of(unique.begin(), unique.end(),
                         [&](const Script& u) { return u.charSet == s.charSet; }))
            unique.push_back(s);
    // A family with none of the systems above still needs one script, because enumerateFonts emits
    // its records per script and would otherwise drop the family.
    if (unique.empty())
        unique.push_back({u"Western", gdi::ANSI_CHARSET});
    return unique;
}

// The platform's families hold every style; the faces of a font request hold at most regular, bold, italic
// and bold italic. Other styles (condensed, light, medium, ...) are faces of their own, named by the family
// and those words, as the font requests of stored labels name them.
struct FaceStyle {
    QString face;
    QString fullName;
};

// Splits the style into words: those not in memberWords become part of the face, while the full
// name keeps the whole style. With family "Noto Sans", "Bold" gives face "Noto Sans" and full name
// "Noto Sans Bold"; "Light Italic" gives "Noto Sans Light" and "Noto Sans Light Italic".
FaceStyle faceOfStyle(const QString& family, const QString& style) {
    static const char* const memberWords[] = {"Regular", "Book",   "Normal", "Roman",
                                              "Bold",    "Italic", "Oblique"};
    QStringList rest;
    bool onlyRegular = true;
    for (const QString& word : style.split(u' ', Qt::SkipEmptyParts)) {
        const bool member = std::any_of(std::begin(memberWords), std::end(memberWords), [&](const char* m) {
            return word.compare(QLatin1String(m), Qt::CaseInsensitive) == 0;
        });
        if (!member)
            rest << word;
        const bool regular = member && word.compare(QLatin1String("Bold"), Qt::CaseInsensitive) != 0 &&
                             word.compare(QLatin1String("Italic"), Qt::CaseInsensitive) != 0 &&
                             word.compare(QLatin1String("Oblique"), Qt::CaseInsensitive) != 0;
        // Stays true for an empty style or one made just of words like "Regular" or "Book". The
        // full name is then the bare family and equals the face, which is how
        // Search_Default_LOGFONT recognises the regular member.
        onlyRegular = onlyRegular && regular;
    }
    const QString face = rest.isEmpty() ? family : family + u' ' + rest.join(u' ');
    return {face, onlyRegular ? family : family + u' ' + style};
}

// Cuts the text to capacity - 1 UTF-16 units and terminates it. Capacity must be at least 1, since
// 0 would wrap around in the subtraction.
void copyQString(WCHAR* out, std::size_t capacity, const QString& text) {
    const std::size_t n = std::min<std::size_t>(std::size_t(text.size()), capacity - 1);
    std::memcpy(out, text.utf16(), n * sizeof(WCHAR));
    out[n] = 0;
}

QString toQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

std::u16string g_fallbackFace = u"Noto Sans CJK JP";

} // namespace

std::size_t fontCharSetSlot(BYTE charSet) {
    const auto it = std::find(kSlotCharSets.begin(), kSlotCharSets.end(), charSet);
    return it == kSlotCharSets.end() ? 19 : std::size_t(it - kSlotCharSets.begin());
}

const std::u16string& fontFallbackFace() {
    return g_fallbackFace;
}

// The new face is stored before the cache is emptied, so a lookup that starts after the clearing
// cannot be answered with the old fallback.
void setFontFallbackFace(std::u16string face) {
    g_fallbackFace = std::move(face);
    clearFontLookupCache();
}

void copyFontName(WCHAR* out, std::size_t capacity, const WCHAR* name) {
    if (!out || capacity == 0)
        return;
    // One character is held back for the terminator. A null name gives an empty view and so an
    // empty string in out.
    const std::u16string_view view = name ? fontNameView(name, capacity - 1) : std::u16string_view();
    std::copy(view.begin(), view.end(), out);
    out[view.size()] = 0;
}

// Stops at the terminator or at capacity, so a fixed field filled to its last character is read no
// further than its end. The view borrows the caller's buffer and must not outlive it.
std::u16string_view fontNameView(const WCHAR* name, std::size_t capacity) {
    if (!name)
        return {};
    std::size_t n = 0;
    while (n < capacity && name[n])
        ++n;
    return std::u16string_view(name, n);
}

// The number of records is styles times matching scripts: a family with Latin and Greek has 4 + 1
// = 5 scripts, so four styles give 20 records under DEFAULT_CHARSET, but 4 under GREEK_CHARSET.
std::vector<ENUMLOGFONTEXW> enumerateFonts(const LOGFONTW& request) {
    std::vector<ENUMLOGFONTEXW> out;
    const QString face = toQString(fontNameView(request.lfFaceName, 32));
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        // A prefix test, not equality, because the face may carry style words: "Noto Sans Light"
        // has to reach the family "Noto Sans". The exact comparison follows per style, once
        // faceOfStyle has built the face.
        if (!face.isEmpty() && !face.startsWith(family, Qt::CaseInsensitive))
            continue;
        if (QFontDatabase::isPrivateFamily(family))
            continue;
        const std::vector<Script> scripts = scriptsOf(family);
        const QStringList styles = QFontDatabase::styles(family);
        for (const QString& style : styles) {
            const FaceStyle member = faceOfStyle(family, style);
            if (!face.isEmpty() && member.face.compare(face, Qt::CaseInsensitive) != 0)
                continue;
            for (const Script& script : scripts) {
                if (request.lfCharSet != gdi::DEFAULT_CHARSET && request.lfCharSet != script.charSet)
                    continue;
                // Fields not set below stay zero, the height among them, so a font chosen from
                // these records carries no size.
                ENUMLOGFONTEXW e{};
                copyQString(e.elfLogFont.lfFaceName, 32, member.face);
                e.elfLogFont.lfWeight = LONG(QFontDatabase::weight(family, style));
                // One fixed value for italic matters: Search_Use_LOGFONT_Base compares the italic
                // fields of two records for equality.
                e.elfLogFont.lfItalic = QFontDatabase::italic(family, style) ? 255 : 0;
                e.elfLogFont.lfCharSet = script.charSet;
                copyQString(e.elfFullName, 64, member.fullName);
                copyQString(e.elfStyle, 32, style);
                copyFontName(e.elfScript, 32, script.name);
                out.push_back(e);
            }
        }
    }
    return out;
}

// Works as an enumeration callback, where 1 means go on and 0 means stop. The script name is
// listed once, while each candidate is filed under its character set's slot.
int EnumFontsByScriptProc(const ENUMLOGFONTEXW* candidate, const TEXTMETRICW*, DWORD, FontScriptList* list) {
    if (!candidate || !list)
        return 0;
    const std::u16string script(fontNameView(candidate->elfScript, 32));
    if (std::none_of(list->scripts.begin(), list->scripts.end(),
                     [&](const auto& s) { return s.first == script; }))
        list->scripts.emplace_back(script, candidate->elfLogFont.lfCharSet);
    list->candidates[fontCharSetSlot(candidate->elfLogFont.lfCharSet)].push_back(*candidate);
    return 1;
}

// Adds to the list without emptying it, so candidates from an earlier call also count towards the
// result 0. The device context is tested for null and not used further.
int FillFontComboList(CDC* dc, const WCHAR* faceName, FontScriptList* list) {
    if (!dc || !faceName || !list)
        return 1;
    LOGFONTW request{};
    copyFontName(request.lfFaceName, 32, faceName);
    request.lfCharSet = gdi::DEFAULT_CHARSET;
    for (const ENUMLOGFONTEXW& e : enumerateFonts(request))
        EnumFontsByScriptProc(&e, nullptr, 0, list);
    for (const auto& slot : list->candidates)
        if (!slot.empty())
            return 0;
    return 1;
}

int EnumAllFontsProc(const ENUMLOGFONTEXW* candidate, const TEXTMETRICW*, DWORD,
                     std::vector<ENUMLOGFONTEXW>* candidates) {
    if (!candidate || !candidates)
        return 0;
    candidates->push_back(*candidate);
    return 1;
}

namespace {

// Emptying first lets lookUpFont retry with the same vector and see just the latest search.
void enumerateInto(const LOGFONTW& search, std::vector<ENUMLOGFONTEXW>& candidates) {
    candidates.clear();
    for (const ENUMLOGFONTEXW& e : enumerateFonts(search))
        EnumAllFontsProc(&e, nullptr, 0, &candidates);
}

// Expects at least one candidate; lookUpFont checks that before each call. The base is found
// without regard to bold and italic, which are then applied relative to it.
int pickFrom(const std::vector<ENUMLOGFONTEXW>& candidates, int bold, int italic, LOGFONTW* font,
             WCHAR* fullName) {
    LOGFONTW base{};
    Search_Default_LOGFONT(&base, candidates);
    return Search_Use_LOGFONT_Base(bold, italic, candidates, base, font, fullName);
}

} // namespace

namespace {

// Lookups are answered from the installed fonts, which do not change while a label is drawn: each request is
// looked up once (cleared when the fallback face changes).
// The face is held in place (zero past its end), so that a lookup allocates nothing.
struct LookupKey {
    std::array<WCHAR, 32> face;
    // Together with the face and the two flags this is all that lookUpFont reads of a request. If
    // the lookup comes to depend on another field, that field must join the key, or different
    // requests would share an answer.
    BYTE charSet;
    int bold, italic;
    friend bool operator==(const LookupKey&, const LookupKey&) = default;
};
struct LookupKeyHash {
    // The shifts put the character set in bits 1 to 8, bold in bit 9 and italic in bit 10, so
    // flags of 0 or 1 do not overlap it. Collisions are settled by operator==.
    std::size_t operator()(const LookupKey& k) const {
        return std::hash<std::u16string_view>()(fontNameView(k.face.data(), k.face.size())) ^
               (std::size_t(k.charSet) << 1) ^ (std::size_t(k.bold) << 9) ^ (std::size_t(k.italic) << 10);
    }
};
struct LookupResult {
    // False when the lookup changed nothing; a cache hit then leaves the caller's font and full
    // name as they are.
    bool found;
    LOGFONTW font;
    WCHAR fullName[64];
    int result;
};
// Guards g_lookups. The generation counter is atomic so that it can be read without this lock.
std::mutex g_lookupLock;
std::unordered_map<LookupKey, LookupResult, LookupKeyHash> g_lookups;
std::atomic<unsigned> g_lookupGeneration{0};

int lookUpFont(int bold, int italic, LOGFONTW* font, WCHAR* fullName);

} // namespace

void clearFontLookupCache() {
    std::lock_guard<std::mutex> guard(g_lookupLock);
    g_lookups.clear();
    ++g_lookupGeneration;
}

unsigned fontLookupGeneration() {
    // Relaxed order is enough for comparing counter values; it does not order access to other
    // data.
    return g_lookupGeneration.load(std::memory_order_relaxed);
}

// On success the whole of *font is replaced, not just its face, so a caller that needs its own
// height has to set it again afterwards. Null fullName is allowed.
int GetLOGFONTFullData_From_LOGFONT(CDC*, int bold, int italic, LOGFONTW* font, WCHAR* fullName) {
    if (!font)
        return 1;
    LookupKey key{{}, font->lfCharSet, bold, italic};
    const std::u16string_view face = fontNameView(font->lfFaceName, 32);
    // The rest of key.face is already zero, so characters left behind the terminator in the
    // request cannot make equal faces differ.
    std::copy(face.begin(), face.end(), key.face.begin());
    {
        // The lock is held for the search of the map and released before the slow enumeration. Two
        // threads may therefore look up the same key at once; emplace keeps the entry that arrives
        // first.
        std::lock_guard<std::mutex> guard(g_lookupLock);
        if (auto it = g_lookups.find(key); it != g_lookups.end()) {
            if (it->second.found) {
                *font = it->second.font;
                if (fullName)
                    copyFontName(fullName, 64, it->second.fullName);
            }
            return it->second.result;
        }
    }
    LookupResult entry{};
    LOGFONTW probe = *font;
    entry.result = lookUpFont(bold, italic, &probe, entry.fullName);
    // Nothing returned by lookUpFont tells "not found", so it is inferred from what was written.
    // The full name is tested too, because the font found may equal the request byte for byte.
    entry.found = std::memcmp(&probe, font, sizeof probe) != 0 || entry.fullName[0] != 0;
    entry.font = probe;
    *font = probe;
    if (fullName && entry.found)
        copyFontName(fullName, 64, entry.fullName);
    std::lock_guard<std::mutex> guard(g_lookupLock);
    // Bounds the memory: the map grows to 4097 entries and the next new one starts it afresh. The
    // generation stays the same, since the dropped answers are still valid.
    if (g_lookups.size() > 4096)
        g_lookups.clear();
    g_lookups.emplace(std::move(key), entry);
    return entry.result;
}

namespace {

// Tries in turn the requested face with its character set, the same face with any set, the
// fallback face and the message font. The first step that leaves candidates decides.
int lookUpFont(int bold, int italic, LOGFONTW* font, WCHAR* fullName) {
    LOGFONTW search{};
    search.lfCharSet = font->lfCharSet;
    copyFontName(search.lfFaceName, 32, font->lfFaceName);
    std::vector<ENUMLOGFONTEXW> candidates;
    enumerateInto(search, candidates);
    // The face may be installed without the requested character set; keeping the face is preferred
    // to keeping the set.
    if (candidates.empty()) {
        search.lfCharSet = gdi::DEFAULT_CHARSET;
        enumerateInto(search, candidates);
    }
    // A face that is not installed, or whose members do not carry its name, falls back to the fallback face
    // (with the character set of the last search).
    const std::u16string_view face = fontNameView(search.lfFaceName, 32);
    std::vector<ENUMLOGFONTEXW> kept;
    // An empty face is found at position 0 of each full name, so such a request keeps all the
    // candidates.
    for (const ENUMLOGFONTEXW& e : candidates)
        if (fontNameView(e.elfFullName, 64).find(face) != std::u16string_view::npos)
            kept.push_back(e);
    if (kept.empty()) {
        copyFontName(search.lfFaceName, 32, fontFallbackFace().c_str());
        enumerateInto(search, kept);
        // When the search already ran with DEFAULT_CHARSET, a second run would give the same empty
        // result.
        if (kept.empty() && search.lfCharSet != gdi::DEFAULT_CHARSET) {
            search.lfCharSet = gdi::DEFAULT_CHARSET;
            enumerateInto(search, kept);
        }
    }
    candidates = std::move(kept);
    if (!candidates.empty())
        return pickFrom(candidates, bold, italic, font, fullName);
    LOGFONTW message{};
    if (GetMessageLOGFONT(&message) == 0) {
        const BYTE ownCharSet = message.lfCharSet;
        // The requested character set is tried on the message font first, then the font's own.
        message.lfCharSet = font->lfCharSet;
        enumerateInto(message, candidates);
        if (candidates.empty()) {
            message.lfCharSet = ownCharSet;
            enumerateInto(message, candidates);
        }
        if (!candidates.empty())
            return pickFrom(candidates, bold, italic, font, fullName);
    }
    // Reached with font and fullName unwritten; the caller detects this by comparing, as the
    // result is 0 here as well.
    return 0;
}

} // namespace

int Search_Default_LOGFONT(LOGFONTW* out, const std::vector<ENUMLOGFONTEXW>& candidates) {
    if (!out)
        return 0;
    // A full name equal to the face marks the regular member, whatever its weight, and ends the
    // search.
    for (const ENUMLOGFONTEXW& e : candidates) {
        if (fontNameView(e.elfFullName, 64) == fontNameView(e.elfLogFont.lfFaceName, 32)) {
            *out = e.elfLogFont;
            return 0;
        }
    }
    // Italic members are eligible as base just when there is nothing upright to choose.
    const bool allItalic =
        !candidates.empty() && std::all_of(candidates.begin(), candidates.end(),
                                           [](const auto& e) { return e.elfLogFont.lfItalic != 0; });
    const ENUMLOGFONTEXW* best = nullptr;
    int bestDistance = 900;
    // No distance is negative, so -1 matches none.
    int previousDistance = -1;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const ENUMLOGFONTEXW& e = candidates[i];
        const int d = std::abs(400 - int(e.elfLogFont.lfWeight));
        // A candidate at the same distance as the one before it is passed over, so the repeats of
        // one style for its scripts leave the first script in place.
        const bool kept = (e.elfLogFont.lfItalic == 0 || allItalic) && (i == 0 || d != previousDistance);
        previousDistance = d;
        // With "<=" a later candidate wins a tie unless it directly follows its equal: weights
        // 300, 700, 500 have distances 100, 300, 100, and 500 is taken.
        if (kept && d <= bestDistance) {
            bestDistance = d;
            best = &e;
        }
    }
    if (best)
        *out = best->elfLogFont;
    return 0;
}

// Looks for a real member with the wanted style and otherwise synthesizes one from the base. Flags
// other than 0 and 1 fit no case and give the base itself.
int Search_Use_LOGFONT_Base(int bold, int italic, const std::vector<ENUMLOGFONTEXW>& candidates,
                            LOGFONTW base, LOGFONTW* out, WCHAR* fullName) {
    if (!out || candidates.empty())
        return 1;
    LOGFONTW result = base;
    WCHAR full[64] = {};
    // Stands as the full name for a plain request and for a style synthesized from the base.
    copyFontName(full, 64, base.lfFaceName);
    if (bold != 0 || italic != 0) {
        const ENUMLOGFONTEXW* taken = nullptr;
        const ENUMLOGFONTEXW* remembered = nullptr;
        for (const ENUMLOGFONTEXW& e : candidates) {
            const LOGFONTW& lf = e.elfLogFont;
            bool match = false;
            if (bold == 0 && italic == 1)
                match = lf.lfItalic != 0 && lf.lfWeight == base.lfWeight;
            else if (bold == 1 && italic == 0)
                match = lf.lfItalic == base.lfItalic && lf.lfWeight > base.lfWeight;
            else if (bold == 1 && italic == 1)
                match = lf.lfItalic != 0 && lf.lfWeight > base.lfWeight;
            if (match) {
                taken = &e;
                break;
            }
            // Collects the nearest substitute for a missing bold italic: the first italic met,
            // replaced by any heavier member that follows. Its full name is copied along with it.
            if (bold == 1 && italic == 1) {
                if ((!remembered && lf.lfItalic != 0) || lf.lfWeight > base.lfWeight) {
                    remembered = &e;
                    copyFontName(full, 64, e.elfFullName);
                }
            }
        }
        if (taken) {
            result = taken->elfLogFont;
            copyFontName(full, 64, taken->elfFullName);
        } else if (bold == 0 && italic == 1) {
            result.lfItalic = 255;
        } else if (bold == 1 && italic == 0) {
            // With a regular base of 400 this gives 700, the usual bold weight.
            result.lfWeight = base.lfWeight + 300;
        } else if (bold == 1 && italic == 1) {
            if (!remembered) {
                result.lfWeight = base.lfWeight + 300;
                result.lfItalic = 255;
            } else {
                result = remembered->elfLogFont;
                // Adds what the substitute lacks. With a base of 400 and members Italic 400 and
                // upright Bold 700, in that order, Bold is remembered last and gets italic here;
                // with Italic alone, its weight is raised to 700 below.
                if (result.lfItalic == 0)
                    result.lfItalic = 255;
                if (result.lfWeight == base.lfWeight)
                    result.lfWeight += 300;
            }
        }
    }
    *out = result;
    if (fullName)
        copyFontName(fullName, 64, full);
    return 0;
}

int SetFontNamesFromCommonUnitInfo(const WCHAR* faceName, const WCHAR* fullName, WCHAR* outFace,
                                   WCHAR* outFull) {
    // Without a face, a given full name is ignored and both outputs take the message font's face.
    // If that font is unavailable, the outputs stay untouched and 1 is returned.
    const bool noFace = !faceName || faceName[0] == 0;
    if (noFace) {
        LOGFONTW message{};
        const int result = GetMessageLOGFONT(&message);
        if (result == 0) {
            copyFontName(outFace, 32, message.lfFaceName);
            copyFontName(outFull, 64, message.lfFaceName);
        }
        return result;
    }
    copyFontName(outFace, 32, faceName);
    const bool noFull = !fullName || fullName[0] == 0;
    copyFontName(outFull, 64, noFull ? faceName : fullName);
    return 0;
}

int GetMessageLOGFONT(LOGFONTW* out) {
    // QGuiApplication::font() is meaningful once the application object exists, so without one the
    // call fails and leaves out alone.
    if (!out || !QGuiApplication::instance())
        return 1;
    const QFont font = QGuiApplication::font();
    LOGFONTW lf{};
    copyQString(lf.lfFaceName, 32, font.family());
    // Qt reports a pixel size of -1 for a font set in points; that size is converted at 96 dots
    // per inch, so 9 points become 12 pixels.
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    // A negative height means character height in GDI, where a positive one means cell height.
    // Adding 0.5 rounds to the nearest pixel.
    lf.lfHeight = -LONG(pixels + 0.5);
    lf.lfWeight = LONG(font.weight());
    lf.lfItalic = font.italic() ? 255 : 0;
    lf.lfCharSet = gdi::DEFAULT_CHARSET;
    *out = lf;
    return 0;
}
