/*
 * Turns the object's styled text into paragraphs of runs, puts serial numbers and database fields
 * into them, and draws them beside an optional barcode band. The centre is rebuild(), which
 * Refresh and UpdateContents call: it builds paragraphs_ from text or copies a kept build, stores
 * the result in the model, then inserts serial numbers, replaces field links and prepares the
 * band. The band and the text share reservedHeight, whose sign gives the side: positive for the
 * top, negative for the bottom, zero for no band. Toolbar changes go to the default property and
 * to the text's attributes, and a rebuild then carries them into the paragraphs.
 */
#include "app/render/CWinTextLabelObject.h"

#include "Models/core/Database/KbxDatabase.h"
#include "Models/core/Label/LabelObject/KbxFieldLink.h"
#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"
#include "app/render/BarcodePainter.h"
#include "app/render/MyFont.h"
#include "app/render/UImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace textformat;

namespace {

// Null until setRenderStringProvider is called; renderString then falls back to its own text.
RenderStringProvider g_stringProvider = nullptr;

// Line feeds stay, so "A\r\nB" becomes "A\nB". The input's length is an upper bound for the
// result, so the one reservation is enough.
std::u16string withoutCarriageReturns(std::u16string_view value) {
    std::u16string out;
    out.reserve(value.size());
    for (char16_t c : value)
        if (c != u'\r')
            out.push_back(c);
    return out;
}

// Same filter, but into a string the caller keeps and reuses from field to field. value must not
// be a view of out, because out is cleared before value is read.
void assignWithoutCarriageReturns(std::u16string& out, std::u16string_view value) {
    out.clear();
    for (char16_t c : value)
        if (c != u'\r')
            out.push_back(c);
}

// Equal and built alike: a null name starts a run of its own where an empty one does not.
bool sameStyledText(const KBXString& a, const KBXString& b) {
    // The loop below indexes both arrays by the size of x, so it relies on equal strings having
    // equally many attributes.
    if (!(a == b))
        return false;
    const auto& x = a.attributes();
    const auto& y = b.attributes();
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i].faceName.isNull() != y[i].faceName.isNull() ||
            x[i].fullName.isNull() != y[i].fullName.isNull())
            return false;
    return true;
}

// Compares what a build takes from the default run. The names are compared as whole arrays, so a
// difference behind the terminator counts as well; that costs a fresh build but cannot let an
// outdated one through.
bool sameRunAttributes(const TextRun& a, const TextRun& b) {
    return a.length == b.length && a.fontSize == b.fontSize && a.format == b.format &&
           a.markerFont == b.markerFont && a.serialRun == b.serialRun &&
           std::memcmp(&a.logFont, &b.logFont, sizeof a.logFont) == 0 &&
           std::memcmp(a.secondFace, b.secondFace, sizeof a.secondFace) == 0;
}

// Any nonzero textControl is folded to 1, so the values 1 and 2 give the same format code.
std::uint32_t formatOfProperty(const TextProperty& p) {
    std::uint32_t code = 0;
    MakeTextFormatCode(&code, p.inverse, p.textControl == 0 ? 0 : 1, p.effect, p.underline, p.strikeout,
                       p.horizontalAlign, p.verticalAlign, p.fontStyle);
    return code;
}

// The groups of a format code that each attribute bit stands for.
std::uint32_t codeBitsOfMask(std::uint32_t mask) {
    // Face, second face, size and character set have no bits in the format code. A mask with just
    // those gives 0, and runFromAttribute copies these four one by one.
    std::uint32_t bits = 0;
    if (mask & textattr::kFit)
        bits |= kFitMask;
    if (mask & textattr::kStyle)
        bits |= kStyleMask;
    if (mask & textattr::kEffect)
        bits |= kEffectMask;
    if (mask & textattr::kUnderline)
        bits |= kUnderlineMask;
    if (mask & textattr::kStrike)
        bits |= kStrikeMask;
    if (mask & textattr::kHorizontal)
        bits |= kHorizontalMask;
    if (mask & textattr::kVertical)
        bits |= kVerticalMask;
    if (mask & textattr::kInverse)
        bits |= kInverse;
    return bits;
}

} // namespace

void setRenderStringProvider(RenderStringProvider provider) {
    g_stringProvider = provider;
}

// Without a provider just the barcode error has a text; every other id gives an empty string.
std::u16string renderString(int id) {
    if (g_stringProvider)
        return g_stringProvider(id);
    if (id == CWinTextLabelObject::kBarcodeErrorString)
        return u"Barcode data error";
    return {};
}

// Sets a bit for each attribute on which the two runs agree. The fit bit is set without a
// comparison. With no second run the mask is kAll, so the first run of a text does not narrow the
// result when GetUniformAttributes combines the masks.
std::pair<TextAttributeMask, std::uint32_t> CompareTextAttributes(const TextRun* a, const TextRun* b) {
    if (!a)
        return {0x1, 0};
    if (!b)
        return {textattr::kAll, 0x3000};
    TextAttributeMask mask = textattr::kFit;
    const bool sameFace = fontNameView(a->logFont.lfFaceName, 32) == fontNameView(b->logFont.lfFaceName, 32);
    if (sameFace)
        mask |= textattr::kFace;
    if (fontNameView(a->secondFace, 64) == fontNameView(b->secondFace, 64))
        mask |= textattr::kSecondFace;
    const auto same = [&](std::uint32_t group) { return (a->format & group) == (b->format & group); };
    if (same(kStyleMask))
        mask |= textattr::kStyle;
    if (a->fontSize == b->fontSize)
        mask |= textattr::kSize;
    if (same(kEffectMask))
        mask |= textattr::kEffect;
    if (same(kUnderlineMask))
        mask |= textattr::kUnderline;
    if (same(kStrikeMask))
        mask |= textattr::kStrike;
    if (same(kHorizontalMask))
        mask |= textattr::kHorizontal;
    if (same(kVerticalMask))
        mask |= textattr::kVertical;
    if (same(kInverse))
        mask |= textattr::kInverse;
    // The character set counts as common only together with the face: two different faces with the
    // same lfCharSet leave the bit clear.
    if (sameFace && a->logFont.lfCharSet == b->logFont.lfCharSet)
        mask |= textattr::kCharSet;
    return {mask, 0};
}

CWinTextLabelObject::CWinTextLabelObject() : CTextRenderer(this) {}

RefPtr<LabelObject> CWinTextLabelObject::create(const void*) {
    return createObjectLogged<CWinTextLabelObject>(__FILE_NAME__, __LINE__);
}

// Fills run from the property and returns the result of BuildFontInfo, or -1 when property or run
// is null. Names, size, format and character set have to be in place before BuildFontInfo, which
// works from them. The weight starts at normal because bold travels in the format code. dc may be
// null, as the callers here pass it.
int CWinTextLabelObject::GetFontInfo(const TextProperty* property, CDC* dc, TextRun* run) {
    if (!property || !run)
        return -1;
    SetFontNamesFromCommonUnitInfo(property->faceName.get(), property->fullName.get(),
                                   run->logFont.lfFaceName, run->secondFace);
    run->fontSize = property->pointSize;
    run->format = formatOfProperty(*property);
    run->logFont.lfCharSet = BYTE(property->charSet);
    run->logFont.lfWeight = gdi::FW_NORMAL;
    return BuildFontInfo(dc, run);
}

// The way back from GetFontInfo: writes into the property just the attributes named in mask, and
// all of them when mask is null. Fields outside the mask keep their values, which lets a caller
// change one attribute without touching the rest.
int CWinTextLabelObject::ApplyTextFormat(TextProperty* property, const TextAttributeMask* mask,
                                         const TextRun& run) {
    if (!property)
        return -1;
    const std::uint32_t m = mask ? *mask : textattr::kAll;
    TextFormat f;
    ParseTextFormatCode(run.format, &f);
    if (m & textattr::kFit)
        property->textControl = f.wrap;
    if (m & textattr::kFace)
        setFontName(property->faceName, run.logFont.lfFaceName, 32);
    if (m & textattr::kSecondFace)
        setFontName(property->fullName, run.secondFace, 64);
    if (m & textattr::kStyle)
        property->fontStyle = f.style;
    // The property holds 16 bits, so a larger size is capped: 70000 becomes 65535, where a plain
    // cast would give 4464.
    if (m & textattr::kSize)
        property->pointSize = std::uint16_t(std::min<std::uint32_t>(run.fontSize, 0xFFFF));
    if (m & textattr::kEffect)
        property->effect = f.effect;
    if (m & textattr::kUnderline)
        property->underline = f.underline;
    if (m & textattr::kStrike)
        property->strikeout = f.strike;
    if (m & textattr::kHorizontal)
        property->horizontalAlign = f.horizontalAlign;
    if (m & textattr::kVertical)
        property->verticalAlign = f.verticalAlign;
    if (m & textattr::kInverse)
        property->inverse = std::uint8_t(f.inverse);
    if (m & textattr::kCharSet)
        property->charSet = run.logFont.lfCharSet;
    return 0;
}

// Mode 1 takes the look from the attribute itself, with the default run supplying just its format
// for completion. In the other mode the attributes named in pendingFontMask come from the default
// run, so a pending change of the default font shows in all the text. The caller must expect null
// when memory runs out.
std::unique_ptr<TextRun> CWinTextLabelObject::runFromAttribute(const KBXStringAttribute& a,
                                                               char16_t firstChar, int mode,
                                                               const TextRun& defaultRun) const {
    if (mode == 1)
        return completedRunOfAttribute(a, firstChar, defaultRun.format);
    auto run = std::unique_ptr<TextRun>(new (std::nothrow) TextRun);
    if (!run)
        return nullptr;
    runOfAttribute(a, firstChar, *run);
    const std::uint32_t mask = pendingFontMask;
    // Clears the masked groups, then fills them from the default run. With just kUnderline
    // pending, the underline bits come from the default and every other bit from the attribute.
    run->format = (run->format & ~codeBitsOfMask(mask)) | (defaultRun.format & codeBitsOfMask(mask));
    if (mask & textattr::kFace)
        copyFontName(run->logFont.lfFaceName, 32, defaultRun.logFont.lfFaceName);
    if (mask & textattr::kSecondFace)
        copyFontName(run->secondFace, 64, defaultRun.secondFace);
    if (mask & textattr::kSize)
        run->fontSize = defaultRun.fontSize;
    if (mask & textattr::kCharSet)
        run->logFont.lfCharSet = defaultRun.logFont.lfCharSet;
    // Has to follow the overrides, since it completes the font from the names, size and format the
    // run has by then.
    BuildFontInfo(nullptr, run.get());
    return run;
}

// Without a property the default run stays as constructed, and buildParagraphs then returns -1
// with an empty paragraph list.
int CWinTextLabelObject::BuildParagraphs(int mode) {
    TextRun defaultRun;
    if (const TextProperty* property = kindProperty())
        GetFontInfo(property, nullptr, &defaultRun);
    return buildParagraphs(mode, defaultRun);
}

// Clears the old paragraphs before the property check, so a failure leaves an empty list and not
// the previous text. Does not insert serial numbers or field values; the result still has the
// placeholders and links of the model.
int CWinTextLabelObject::buildParagraphs(int mode, const TextRun& defaultRun) {
    paragraphs_.clear();
    markLayoutDirty();
    if (!kindProperty())
        return -1;
    return BuildStyledParagraphs(
        text,
        [&](const KBXStringAttribute& a, char16_t first) {
            return runFromAttribute(a, first, mode, defaultRun);
        },
        paragraphs_);
}

// Replaces the model text by the given paragraphs. The default font is taken over after the text
// was stored, so a failed import leaves the property as it was.
int CWinTextLabelObject::ImportText(const TextParagraphList& paragraphs) {
    if (!kindProperty())
        return -1;
    if (ImportStyledText(paragraphs, text) != 0)
        return -1;
    takeDefaultFont(paragraphs);
    return 0;
}

void CWinTextLabelObject::takeDefaultFont(const TextParagraphList& paragraphs) {
    // The default font follows the first run; the wrap or fit setting stays the property's own.
    TextProperty* property = kindProperty();
    // An empty list, or a first paragraph without runs, leaves the property's font alone, so it
    // survives the deletion of all text.
    if (property && !paragraphs.empty() && !paragraphs.front()->runs.empty()) {
        const std::uint32_t mask = textattr::kAll & ~textattr::kFit;
        ApplyTextFormat(property, &mask, *paragraphs.front()->runs.front());
    }
}

// Works in both directions on paragraphs_. With serial numbers on, each placeholder becomes the
// current number in a run marked serialRun; with them off, marked runs turn back into the
// placeholder they came from.
void CWinTextLabelObject::InsertSerialNumbers() {
    const TextProperty* property = kindProperty();
    // An empty placeholder would be found at every position, and the search below would not come
    // to an end.
    if (!property || property->serialReplace.isNull() || property->serialReplace.view().empty())
        return;
    const std::u16string placeholder = property->serialReplace.str();
    if (property->serialEnabled) {
        // With leading zeros and 5 digits the format becomes "%05d", which prints 42 as "00042".
        // The width is a minimum: a longer number keeps all its digits.
        char format[16] = "%d";
        if (property->serialLeadingZeros)
            std::snprintf(format, sizeof format, "%%0%dd", int(property->serialDigits));
        char digits[64];
        std::snprintf(digits, sizeof digits, format, int(property->serialStart));
        const std::u16string serial(digits, digits + std::strlen(digits));
        for (auto& p : paragraphs_) {
            std::size_t from = 0;
            while (true) {
                const std::size_t at = p->chars().find(placeholder, from);
                if (at == std::u16string_view::npos)
                    break;
                TextRun* run = p->FindRunAt(std::uint32_t(at));
                // A run already marked holds a number from an earlier call. Its digits may happen
                // to contain the placeholder and must not be replaced again.
                if (!run || run->serialRun) {
                    from = at + 1;
                    continue;
                }
                // Copied before DeleteText, which may change or remove the run that run points to.
                std::unique_ptr<TextRun> marked = run->clone();
                if (!marked)
                    return;
                marked->serialRun = 1;
                // The run inserted must cover the new characters, whose count usually differs from
                // the placeholder's.
                marked->length = std::uint32_t(serial.size());
                p->DeleteText(std::uint32_t(at), std::uint32_t(placeholder.size()));
                if (!p->InsertText(serial.data(), std::uint32_t(serial.size()), std::uint32_t(at),
                                   {marked.get()}))
                    return;
                // Continues behind the inserted digits. With the placeholder "0" and the number
                // "00042", a search from the old position would find the zeros just written.
                from = at + serial.size();
            }
        }
        // Remembered because the property's placeholder may be another one by the time the numbers
        // are switched off.
        savedSerialPlaceholder = placeholder;
        markLayoutDirty();
        return;
    }
    // Serial numbers are off: start follows the character offset at which run r begins, as
    // DeleteText and InsertText need it.
    for (auto& p : paragraphs_) {
        std::uint32_t start = 0;
        for (std::size_t r = 0; r < p->runs.size(); ++r) {
            TextRun& run = *p->runs[r];
            if (!run.serialRun) {
                start += run.length;
                continue;
            }
            // Cleared before the clone, so the restored placeholder goes in as ordinary text and
            // is not taken for a number again.
            run.serialRun = 0;
            const std::uint32_t length = run.length;
            std::unique_ptr<TextRun> plain = run.clone();
            if (!plain)
                return;
            plain->length = std::uint32_t(savedSerialPlaceholder.size());
            p->DeleteText(start, length);
            if (!savedSerialPlaceholder.empty())
                p->InsertText(savedSerialPlaceholder.data(), std::uint32_t(savedSerialPlaceholder.size()),
                              start, {plain.get()});
            start += std::uint32_t(savedSerialPlaceholder.size());
            // Deleting and inserting can shift the run indexes, so r is looked up again from the
            // last restored character. For a one-character placeholder restored at offset 4, start
            // is now 5, character 4 gives its run, and the loop goes on with the run after it.
            r = p->runIndexAt(start == 0 ? 0 : start - 1);
        }
    }
    markLayoutDirty();
}

// Puts values in place of the runs that carry a field number from 1 to 22. replacementValues take
// precedence over the database when there are any. The runs keep their field number, so that the
// next record can be put over this one's values without a rebuild.
void CWinTextLabelObject::SubstituteFieldLinks() {
    const TextProperty* property = kindProperty();
    const bool useValues = !replacementValues.empty();
    if (!useValues) {
        int count = 0;
        for (auto& p : paragraphs_)
            for (auto& r : p->runs)
                count += r->markerFont != 0 ? 1 : 0;
        // The band counts as a link too, so fieldLinkCount is above zero for a label whose one
        // link is its barcode.
        if (bandOn())
            ++count;
        fieldLinkCount = count;
        (void)property;
    }
    if (!useValues && fieldLinkCount <= 0) {
        markLayoutDirty();
        return;
    }
    Database* source = useValues ? nullptr : GetDataSource();
    // The two high bits over a field number. Field 3 becomes 0xC0000003 when replaced and
    // 0x80000003 after the pass; masked with 0x3FFFFFFF both give 3 again.
    constexpr int kDone = int(0xC0000000u);
    for (auto& p : paragraphs_) {
        bool replaced = true;
        // Each replacement can change the run list, so the scan starts over until it finds nothing
        // left to replace. It ends because a replaced run has bit 30 set and is skipped.
        while (replaced) {
            replaced = false;
            std::uint32_t start = 0;
            for (std::size_t r = 0; r < p->runs.size(); ++r) {
                TextRun& run = *p->runs[r];
                // A link already replaced in an earlier pass keeps its field number under the high bits and
                // is replaced again; one replaced in this pass is marked by bit 30.
                const int field = run.markerFont & 0x3FFFFFFF;
                const bool doneNow = (run.markerFont & 0x40000000) != 0;
                if (run.markerFont == 0 || doneNow || field < 1 || field > 22) {
                    start += run.length;
                    continue;
                }
                std::u16string_view value;
                if (useValues) {
                    if (std::size_t(field) <= replacementValues.size() &&
                        !replacementValues[field - 1].empty()) {
                        // value is a view into valueBuffer_, so it holds until the next field is
                        // assigned there.
                        assignWithoutCarriageReturns(valueBuffer_, replacementValues[field - 1]);
                        value = valueBuffer_;
                    }
                } else if (source && recordIndex >= 0 && std::size_t(recordIndex) < source->records.size()) {
                    // Field numbers count from 1 and the record's values from 0. A null value is
                    // treated like an empty one.
                    const char16_t* v =
                        source->records[std::size_t(recordIndex)].valueAt(std::size_t(field - 1));
                    if (v)
                        value = v;
                }
                // The link needs at least one character to live on: a run without any could not
                // carry its field number to the next record.
                if (value.empty())
                    value = u"\t"; // a single TAB, which drawing skips
                replaced = true;
                // Replacing in place is tried first; an empty run, or a refusal, goes through
                // delete and insert below.
                if (run.length > 0 && p->ReplaceRunText(r, start, value)) {
                    // The run keeps its place and look, as a copy of it put over its old characters would.
                    run.markerFont = field | kDone;
                    // The old scale belonged to the previous value's characters and must not
                    // shrink or stretch the new ones.
                    run.runScale = 1.0f;
                    break;
                }
                std::unique_ptr<TextRun> done = run.clone();
                if (!done)
                    return;
                done->markerFont = field | kDone;
                done->length = std::uint32_t(value.size());
                const std::uint32_t length = run.length;
                p->DeleteText(start, length);
                if (!p->InsertText(value.data(), std::uint32_t(value.size()), start, {done.get()}))
                    return;
                break; // the scan starts again after each replacement
            }
        }
        // Clears bit 30 so that the next call replaces these runs again. Bit 31 stays, which keeps
        // the marker negative and tells a replaced link from a fresh one.
        for (auto& r : p->runs)
            if (r->markerFont < 0)
                r->markerFont &= ~0x40000000;
    }
    markLayoutDirty();
}

// A barcode needs a link other than "NONE", position 1 (top) or 2 (bottom), and a nonzero type.
bool CWinTextLabelObject::bandOn() const {
    const TextProperty* p = kindProperty();
    return p && !p->postalFieldLink.isNull() && p->postalFieldLink.view() != u"NONE" &&
           (p->postalBarcodePosition == 1 || p->postalBarcodePosition == 2) && p->postalBarcodeType != 0;
}

// Sets the band's height, picture and status for an object of size w by h at scale 1. Status 0
// means a picture was built or none is wanted; -1 means that no value was found, or that printing
// has no record; other values come from buildPostalBarcode. On every path but success the old
// picture is gone, so DrawSelf cannot show the barcode of an earlier record.
int CWinTextLabelObject::PrepareBarcodeBand(float w, float h) {
    const TextProperty* p = kindProperty();
    if (!p) {
        reservedHeight = 0;
        barcodeMetafile.reset();
        return barcodeStatus = 0;
    }
    {
        // The metrics are the font's own, whatever canvas it is selected into.
        TextRun probe;
        GetFontInfo(p, nullptr, &probe);
        const HFONT font = probe.fontFor(false, false);
        textLineHeight = font ? font->textMetrics().tmHeight : 0;
    }
    // At 90 and 270 degrees the text runs along the screen's height, so w is the object's own
    // height and h its length.
    const bool sideways = GetRotation() == 90 || GetRotation() == 270;
    const float e = std::min(sideways ? w : h, kBandHeight);
    const bool linked = !p->postalFieldLink.isNull() && p->postalFieldLink.view() != u"NONE";
    // The space depends on link and position alone. It therefore stays reserved while there is no
    // record or no valid value, and the text does not jump when a barcode appears.
    reservedHeight = !linked ? 0 : p->postalBarcodePosition == 1 ? e : p->postalBarcodePosition == 2 ? -e : 0;
    Database* source = bandOn() ? GetDataSource() : nullptr;
    if (!bandOn() || (!source && replacementValues.empty())) {
        barcodeMetafile.reset();
        return barcodeStatus = 0;
    }
    // No record chosen is normal while editing, and the placeholder then stays without a message;
    // during printing it is an error.
    if (recordIndex < 0 && replacementValues.empty()) {
        barcodeMetafile.reset();
        return barcodeStatus = printing ? -1 : 0;
    }
    barcodeMetafile.reset();
    std::u16string value;
    bool found = false;
    if (!replacementValues.empty()) {
        // Replacement values are ordered by field number, so the link's name is first turned into
        // its number. A list too short for that number leaves found false.
        for (int field = 1; field <= 22; ++field)
            if (fieldNameOfNumber(field) == p->postalFieldLink.view()) {
                if (std::size_t(field) <= replacementValues.size()) {
                    value = withoutCarriageReturns(replacementValues[field - 1]);
                    found = true;
                }
                break;
            }
    } else if (source && !source->records.empty() && std::size_t(recordIndex) < source->records.size()) {
        // Positions count from 1, and anything below means that the table lacks the field.
        // Position 3 reads value 2 of the record.
        const std::int32_t position =
            DatabaseTable::findFieldIndex(source->table.fieldIds, p->postalFieldLink.get());
        if (position >= 1) {
            const char16_t* v = source->records[std::size_t(recordIndex)].valueAt(std::size_t(position - 1));
            if (v) {
                value = v;
                found = true;
            }
        }
    }
    // A missing field, record or value ends here; an empty value that was found goes on to
    // buildPostalBarcode.
    if (!found)
        return barcodeStatus = -1;
    std::unique_ptr<platform::BarcodePicture> picture;
    std::int32_t bw = 0, bh = 0;
    const std::uint32_t result =
        buildPostalBarcode(value.c_str(), &picture, std::int32_t(sideways ? h : w), 37, &bw, &bh);
    barcodeStatus = int(result);
    if (result == 0)
        barcodeMetafile = std::move(picture);
    return barcodeStatus;
}

// Every rebuild starts again from the model text, so substitutions never accumulate; the model keeps the
// normalised form (LF stored as CR, field-link codes without 0xF000, completed fonts).
int CWinTextLabelObject::rebuild(int mode) {
    TextRun defaultRun;
    if (const TextProperty* property = kindProperty())
        GetFontInfo(property, nullptr, &defaultRun);
    // A kept build saves the work of building, but the paragraphs are still stored or their first
    // font taken over, so model and property end as after a full build.
    if (reuseBuiltParagraphs(mode, defaultRun)) {
        // Storing them back would leave the text as it is.
        if (built_.storedAsBuilt)
            takeDefaultFont(paragraphs_);
        else if (!paragraphs_.empty())
            ImportText(paragraphs_);
    } else {
        const bool complete = buildParagraphs(mode, defaultRun) == 0;
        // Cleared first because keepBuiltParagraphs can return early, and the previous build must
        // not pass for this one.
        built_.valid = false;
        // Has to come before ImportText, which rewrites text: the build is kept together with the
        // text it was made from.
        if (complete)
            keepBuiltParagraphs(mode, defaultRun);
        if (!paragraphs_.empty())
            ImportText(paragraphs_);
        // True when storing left the text unchanged, so a later reuse can skip the import.
        built_.storedAsBuilt = built_.valid && sameStyledText(text, built_.source);
    }
    markLayoutDirty();
    // The model has been stored by now. Run before ImportText, these two steps would write digits
    // and record values into it in place of placeholders and links.
    InsertSerialNumbers();
    SubstituteFieldLinks();
    FloatPair z;
    GetSize(z, 1.0f);
    PrepareBarcodeBand(z.x, z.y);
    return 1;
}

// A kept build serves only while everything it was made from is unchanged: mode, pending mask,
// font lookups, default run and text. A false result means that the caller has to build.
bool CWinTextLabelObject::reuseBuiltParagraphs(int mode, const TextRun& defaultRun) {
    if (!built_.valid || !kindProperty() || built_.mode != mode || built_.fontMask != pendingFontMask ||
        built_.lookups != fontLookupGeneration() || !sameRunAttributes(built_.defaultRun, defaultRun) ||
        !sameStyledText(text, built_.source))
        return false;
    markLayoutDirty();
    // Copied, not moved: paragraphs_ is edited in place by the serial and field steps, while the
    // kept paragraphs must still have their placeholders.
    if (CopyParagraphs(built_.paragraphs, paragraphs_))
        return true;
    paragraphs_.clear();
    built_.valid = false;
    return false;
}

void CWinTextLabelObject::keepBuiltParagraphs(int mode, const TextRun& defaultRun) {
    // A run without a face takes the application's font, which may change without notice: such text is
    // built each time.
    for (const KBXStringAttribute& a : text.attributes())
        if (a.faceName.view().empty())
            return;
    // Keeping a build is optional. When memory runs out, the next rebuild simply builds again.
    try {
        built_.source = text;
        if (!CopyParagraphs(paragraphs_, built_.paragraphs))
            return;
    } catch (const std::bad_alloc&) {
        return;
    }
    built_.mode = mode;
    built_.fontMask = pendingFontMask;
    built_.lookups = fontLookupGeneration();
    built_.defaultRun.assignAttributes(defaultRun);
    // Set last, so a build that was copied only in part is not used.
    built_.valid = true;
}

int CWinTextLabelObject::Refresh() {
    return rebuild(1);
}

// While editing, pendingFontMask lets the default font show through; while printing, the text
// keeps the look of its own attributes.
int CWinTextLabelObject::UpdateContents() {
    return rebuild(printing ? 1 : 0);
}

// Copies text and attributes run by run into a new string and rebuilds. A null text becomes an
// empty one. fresh is complete before text is replaced, so the object's own text may be passed in.
int CWinTextLabelObject::SetStyledText(const KBXString& styled) {
    KBXString fresh;
    fresh.initialize(styled.getText() ? styled.getText() : u"");
    for (std::size_t i = 0; i < styled.attributes().size() && i < fresh.length();) {
        std::int32_t runLength = 0;
        const KBXStringAttribute a = styled.getAttribute(std::int32_t(i), &runLength);
        // At least 1, so that a reported run length of 0 cannot stall the loop.
        const std::size_t n = std::max<std::size_t>(1, std::size_t(runLength));
        fresh.setAttribute(std::int32_t(i), std::int32_t(n), a);
        i += n;
    }
    text = std::move(fresh);
    Refresh();
    return 0;
}

int CWinTextLabelObject::PrepareForPrint() {
    // Set before the band is prepared, which reads it: from here on a barcode without a record is
    // an error.
    printing = 1;
    FloatPair z;
    GetSize(z, 1.0f);
    return PrepareBarcodeBand(z.x, z.y);
}

// Moves the serial number on by its increment and ends the printing state.
int CWinTextLabelObject::EndPrint() {
    TextProperty* p = kindProperty();
    if (p && p->serialEnabled) {
        std::uint32_t next = p->serialStart + p->serialIncrement;
        // Numbers run from 1 to 99999 and start over without a 0: from 99998 a step of 5 gives
        // 100003, which becomes 4.
        if (next > 99999)
            next -= 99999;
        const bool changed = next != p->serialStart;
        p->serialStart = next;
        // printing is still set here, so this rebuild uses mode 1. An unchanged number needs none.
        if (changed)
            UpdateContents();
    }
    printing = 0;
    return 0;
}

// Sizes are compared at scale 1, as w and h are given at scale s. The barcode is built for a
// certain length, so a real change of size needs a new one, while setting the same size again
// costs nothing.
void CWinTextLabelObject::SetSize(float w, float h, float s) {
    FloatPair before;
    GetSize(before, 1.0f);
    CWinLabelObject::SetSize(w, h, s);
    FloatPair after;
    GetSize(after, 1.0f);
    if (after.x != before.x || after.y != before.y)
        PrepareBarcodeBand(after.x, after.y);
}

// Needs paragraphs that are already built; it puts the new record's values over the old ones.
// recordIndex comes first because both steps read it. The result speaks for the barcode alone, not
// for the text fields.
int CWinTextLabelObject::ApplyRecord(int index) {
    recordIndex = index;
    FloatPair z;
    GetSize(z, 1.0f);
    PrepareBarcodeBand(z.x, z.y);
    SubstituteFieldLinks();
    return barcodeStatus;
}

int CWinTextLabelObject::HasSerialNumber() {
    const TextProperty* p = kindProperty();
    return p && p->serialEnabled ? 1 : 0;
}

void CWinTextLabelObject::SetParagraphs(const TextParagraphList& paragraphs) {
    // The model takes the paragraphs before serial numbers and field values go in. An empty list
    // leaves the model text as it is.
    if (!paragraphs.empty())
        ImportText(paragraphs);
    CTextRenderer::SetParagraphs(paragraphs);
    InsertSerialNumbers();
    SubstituteFieldLinks();
}

// Joins the texts without a separator, so "AB" and "C" give "ABC", all in the property's font.
// paragraphs_ is left empty, and the new text is laid out by the next rebuild.
int CWinTextLabelObject::ReplaceTextData(const std::vector<std::u16string>& texts) {
    TextProperty* p = kindProperty();
    if (!p)
        return 1;
    std::u16string joined;
    try {
        for (const auto& t : texts)
            joined += t;
    } catch (const std::bad_alloc&) {
        return 1;
    }
    paragraphs_.clear();
    TextRun font;
    // Without the property's font the text would take another one: the replacement ends there.
    if (const int failed = GetFontInfo(p, nullptr, &font); failed != 0)
        return failed;
    ApplyTextFormat(p, nullptr, font);
    KBXString fresh;
    // With nothing to join, the text stays empty and gets no attribute.
    if (!joined.empty()) {
        const KBXStringAttribute a = attributeOfRun(font);
        fresh.initialize(joined.c_str(), &a);
    }
    text = std::move(fresh);
    markLayoutDirty();
    return 0;
}

// Combines the format codes of all runs with AND, so a bit survives when every run has it: a bold
// italic run followed by a bold one leaves bold. Text without attributes gives 0, and a null code
// gives -1.
int CWinTextLabelObject::GetCommonStyle(std::uint32_t* code) const {
    if (!code)
        return -1;
    std::uint32_t common = 0;
    bool first = true;
    for (std::size_t i = 0; i < text.attributes().size();) {
        std::int32_t runLength = 0;
        const KBXStringAttribute a = text.getAttribute(std::int32_t(i), &runLength);
        std::uint32_t c = 0;
        MakeTextFormatCode(&c, a.inverse, 1, a.effect, a.underline, a.strikeout, a.horizontalAlign,
                           a.verticalAlign, a.fontStyle);
        common = first ? c : (common & c);
        first = false;
        i += std::max<std::size_t>(1, std::size_t(runLength));
    }
    *code = common;
    return 0;
}

// Reports which attributes are the same throughout the text. Comparing neighbours is enough, since
// a chain of equal neighbours is equal as a whole and one difference clears the bit for good.
// Empty text counts as uniform in everything.
std::pair<TextAttributeMask, TextAttributeMask> CWinTextLabelObject::GetUniformAttributes() const {
    if (text.attributes().empty())
        return {textattr::kAll, textattr::kAll};
    TextRun defaultRun;
    GetFontInfo(kindProperty(), nullptr, &defaultRun);
    std::uint32_t mask = textattr::kAll, extra = textattr::kAll;
    std::unique_ptr<TextRun> previous;
    forEachAttributeRun(text, [&](const KBXStringAttribute& a, char16_t first) {
        auto run = runFromAttribute(a, first, 1, defaultRun);
        if (!run)
            return false;
        const auto [m, x] = CompareTextAttributes(run.get(), previous.get());
        mask &= m;
        extra &= x;
        previous = std::move(run);
        return true;
    });
    return {mask, extra};
}

// Adds a link as one character at the end of the last paragraph, with the field number in
// markerFont. Returns -1 when memory runs out or the insertion fails.
int CWinTextLabelObject::InsertFieldLink(int field, char16_t glyph) {
    bool anyText = false;
    for (const auto& p : paragraphs_)
        anyText = anyText || p->count > 0;
    // Starts again from the model, so that the paragraphs stored below hold placeholders and links
    // and not the values now on display.
    if (!paragraphs_.empty() && anyText)
        BuildParagraphs(1);
    if (paragraphs_.empty()) {
        auto p = std::unique_ptr<TextParagraph>(new (std::nothrow) TextParagraph);
        if (!p)
            return -1;
        TextRun font;
        GetFontInfo(kindProperty(), nullptr, &font);
        p->SetRunAttribute(font, 0, 0);
        paragraphs_.push_back(std::move(p));
    }
    TextParagraph& last = *paragraphs_.back();
    // The link takes the look of the last character.
    const TextRun* at = last.FindRunAt(last.count == 0 ? 0 : last.count - 1);
    TextRun marker;
    if (at) {
        auto copy = at->clone();
        if (!copy)
            return -1;
        marker = *copy;
    }
    marker.length = 1;
    marker.markerFont = field;
    // If the last run was a serial number, the copied flag would make InsertSerialNumbers take the
    // link for one.
    marker.serialRun = 0;
    if (!last.InsertStyledText(&glyph, 1, last.count, marker))
        return -1;
    // SetParagraphs changes paragraphs_ while it works, so it gets a list of its own.
    TextParagraphList copies;
    for (const auto& p : paragraphs_) {
        auto c = CloneParagraph(*p);
        if (!c)
            return -1;
        copies.push_back(std::move(c));
    }
    SetParagraphs(copies);
    return 0;
}

// Applies a toolbar change to the default property and to every attribute of the text, then
// rebuilds. An empty face name or a size of 0 rejects the whole change before anything is written.
int CWinTextLabelObject::SetFontToolbarInfo(const TextFormatInfo* format, std::uint64_t changes) {
    if (!format)
        return 1;
    std::uint32_t mask = std::uint32_t(changes);
    if (mask & textattr::kFace) {
        if (format->faceName.empty())
            return 1;
        // Second face and character set belong to the face, so the old ones must not stay behind
        // with a new face.
        mask |= textattr::kSecondFace | textattr::kCharSet;
    }
    if ((mask & textattr::kSize) && format->size == 0)
        return 1;
    if (mask & textattr::kStyle)
        mask |= textattr::kSecondFace;
    // One value change at most, in this order.
    struct ValueGroup {
        std::uint32_t bit;
        std::uint32_t group;
    };
    static constexpr ValueGroup groups[] = {
        {textattr::kEffect, kEffectMask},         {textattr::kUnderline, kUnderlineMask},
        {textattr::kStrike, kStrikeMask},         {textattr::kInverse, kInverse},
        {textattr::kHorizontal, kHorizontalMask}, {textattr::kVertical, kVerticalMask}};
    const ValueGroup* value = nullptr;
    // The first group in table order wins and the loop after it drops the others: if effect and
    // vertical alignment are both flagged, the effect alone changes.
    for (const ValueGroup& g : groups)
        if (mask & g.bit) {
            value = &g;
            break;
        }
    for (const ValueGroup& g : groups)
        if (&g != value)
            mask &= ~g.bit;
    // format->format holds either bits to set or the complement of bits to clear: kBold switches
    // bold on, while ~kBold, used as an AND mask, switches it off and leaves the rest alone.
    const auto applyCode = [&](std::uint32_t code) {
        if (mask & textattr::kFit)
            code = (code & ~kFitMask) | (format->format & kFitMask);
        if (mask & textattr::kStyle) {
            const std::uint32_t f = format->format;
            if (f == kBold || f == kItalic)
                code |= f;
            else if (f == ~kBold || f == ~kItalic)
                code &= f;
            // Keeps the style consistent: regular is set when no style bit is left, and cleared as
            // soon as bold or italic is set.
            if ((code & kStyleMask) == 0)
                code |= kRegular;
            else if ((code & (kBold | kItalic)) != 0)
                code &= ~kRegular;
        }
        if (value) {
            const std::uint32_t f = format->format;
            // Bits that lie wholly in the group replace the group's old value. The second test
            // accepts the complement of such bits and clears just these.
            if ((f & value->group) == f && f != 0)
                code = (code & ~value->group) | f;
            else if ((~f & value->group) == ~f && ~f != 0)
                code &= f;
        }
        return code;
    };
    TextProperty* p = kindProperty();
    if (p) {
        TextRun font;
        GetFontInfo(p, nullptr, &font);
        font.format = applyCode(font.format);
        if (mask & textattr::kFace)
            copyFontName(font.logFont.lfFaceName, 32, format->faceName.c_str());
        if (mask & textattr::kSecondFace)
            copyFontName(font.secondFace, 64, format->secondFace.c_str());
        if (mask & textattr::kCharSet)
            font.logFont.lfCharSet = format->charSet;
        if (mask & textattr::kSize)
            font.fontSize = format->size;
        ApplyTextFormat(p, &mask, font);
    }
    // Every attribute run of the model text.
    std::vector<KBXStringAttribute> records = text.attributes();
    for (KBXStringAttribute& a : records) {
        std::uint32_t code = 0;
        MakeTextFormatCode(&code, a.inverse, 1, a.effect, a.underline, a.strikeout, a.horizontalAlign,
                           a.verticalAlign, a.fontStyle);
        code = applyCode(code);
        TextFormat f;
        ParseTextFormatCode(code, &f);
        if (mask & textattr::kFace)
            a.faceName.assign(format->faceName.c_str());
        if (mask & textattr::kSecondFace)
            a.fullName.assign(format->secondFace.c_str());
        if (mask & textattr::kCharSet)
            a.charSet = format->charSet;
        if (mask & textattr::kSize)
            a.pointSize = std::uint16_t(std::min<std::uint32_t>(format->size, 0xFFFF));
        if (mask & textattr::kStyle)
            a.fontStyle = f.style;
        if (value)
            setFormatFields(a, f);
    }
    // The index of a record is also the index of its character, hence the length of 1.
    for (std::size_t i = 0; i < records.size(); ++i)
        text.setAttribute(std::int32_t(i), 1, records[i]);
    if (p)
        Refresh();
    return 1;
}

namespace {

// A point of the object's own frame (u along its text, v down its height) on the screen, for its rotation.
POINT ownFrameToScreen(int rotation, float X, float Y, float W, float H, float u, float v) {
    // At 90 degrees the text runs upwards. With X 10, Y 20 and H 100, the point u 0, v 0 lands at
    // (10, 120), the lower left corner, and u 100, v 0 at (10, 20).
    switch (rotation) {
    case 90:
        return POINT{LONG(X + v), LONG(Y + H - u)};
    case 180:
        return POINT{LONG(X + W - u), LONG(Y + H - v)};
    case 270:
        return POINT{LONG(X + W - v), LONG(Y + u)};
    default:
        return POINT{LONG(X + u), LONG(Y + v)};
    }
}

} // namespace

// Paints the barcode upright into a one-bit bitmap, then copies it to three corner points: the
// start and end of its upper edge and the start of its lower edge. The rotation comes from these
// points alone.
void CWinTextLabelObject::DrawPostalBarcode(CDC* dc, float s) {
    if (!barcodeMetafile)
        return;
    FloatPair p, z;
    GetPosition(p, s);
    GetSize(z, s);
    const int r = GetRotation();
    const bool sideways = r == 90 || r == 270;
    const float length = sideways ? z.y : z.x, ownHeight = sideways ? z.x : z.y;
    const int bandWidth = int(length), bandHeight = int(s * kBandHeight);
    if (bandWidth <= 0 || bandHeight <= 0)
        return;
    CDC band(bandWidth, bandHeight, CDC::Depth::Mono);
    if (!band.isValid())
        return;
    playBarcodePicture(&band, *barcodeMetafile, QRectF(0, 0, bandWidth, bandHeight), paperDotPixels(s));
    // An object lower than the band shows part of it, from the side where the band sits. With a
    // band of 40 and a height of 25, a bottom band copies 25 rows from row 15 on, a top band from
    // row 0.
    const int shown = std::min(bandHeight, int(ownHeight));
    const bool top = reservedHeight > 0;
    const float v0 = top ? 0 : ownHeight - float(shown);
    const int sy = top ? 0 : bandHeight - shown;
    const POINT p0 = ownFrameToScreen(r, p.x, p.y, z.x, z.y, 0, v0);
    const POINT p1 = ownFrameToScreen(r, p.x, p.y, z.x, z.y, float(bandWidth), v0);
    const POINT p2 = ownFrameToScreen(r, p.x, p.y, z.x, z.y, 0, v0 + float(shown));
    UImage::TransferBitmap(dc, p0, p1, p2, &band, 0, sy, bandWidth, shown, nullptr, nullptr, nullptr, nullptr,
                           false);
}

void CWinTextLabelObject::DrawPostalBarcodePlaceholder(CDC* dc, float s) {
    FloatPair p, z;
    GetPosition(p, s);
    GetSize(z, s);
    const int r = GetRotation();
    const bool sideways = r == 90 || r == 270;
    const float length = sideways ? z.y : z.x, ownHeight = sideways ? z.x : z.y;
    // The band may not reach beyond the object's own height.
    const float d = std::min(GetReservedHeight() * s, ownHeight);
    const float v0 = reservedHeight > 0 ? 0 : ownHeight - d;
    const POINT a = ownFrameToScreen(r, p.x, p.y, z.x, z.y, 0, v0);
    const POINT b = ownFrameToScreen(r, p.x, p.y, z.x, z.y, length, v0 + d);
    // After a rotation the two corners can come in either order, and the fill needs left before
    // right and top before bottom.
    const RECT band{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    dc->FillSolidRect(band, RGB(224, 224, 224));
    // Status 0 without a picture, for instance with no record chosen, shows the gray band and no
    // message.
    if (barcodeStatus == 0)
        return;
    LOGFONTW message{};
    if (GetMessageLOGFONT(&message) != 0)
        return;
    message.lfHeight = LONG(message.lfHeight * s);
    const int saved = dc->SaveDC();
    // GDI accepts a world transform only in the advanced graphics mode. RestoreDC takes back mode,
    // transform and font together.
    dc->SetGraphicsMode(gdi::GM_ADVANCED);
    const double cx = (band.left + band.right) / 2.0, cy = (band.top + band.bottom) / 2.0;
    const float turn = float(r) * 3.14159265f / 180.0f;
    // At 90 degrees c is 0 and sn is 1, so a step along the text goes to (0, -1), which is
    // upwards, as in ownFrameToScreen.
    const float c = std::cos(turn), sn = std::sin(turn);
    // Turned with the object: the text's baseline runs along the band.
    dc->SetWorldTransform(XFORM{c, -sn, sn, c, float(cx), float(cy)});
    dc->SelectFont(CreateFontIndirectW(message));
    dc->SetBkMode(gdi::TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetTextAlign(gdi::TA_CENTER | gdi::TA_BASELINE);
    TEXTMETRICW tm;
    dc->GetTextMetrics(&tm);
    // Moves the baseline so that the line is centred on the band: with an ascent of 16 and a
    // height of 20 it lies 6 below the centre, and the line reaches from -10 to +10.
    dc->TextOut(0, float(tm.tmAscent - tm.tmHeight / 2), renderString(kBarcodeErrorString));
    dc->RestoreDC(saved);
}

// Draws the band first, then the text, moved and clipped to stay clear of it. The gray placeholder
// is for the screen and is left out when OutputRenderingFlag is set.
void CWinTextLabelObject::DrawSelf(CDC* dc, float s) {
    if (!dc)
        return;
    if (reservedHeight != 0) {
        if (barcodeMetafile)
            DrawPostalBarcode(dc, s);
        else if (!OutputRenderingFlag)
            DrawPostalBarcodePlaceholder(dc, s);
    }
    // Viewport origin and clipping are changed below; the matching RestoreDC keeps them from
    // affecting whatever is drawn next.
    const int saved = dc->SaveDC();
    FloatPair p, z;
    GetPosition(p, s);
    GetSize(z, s);
    const int r = GetRotation();
    const float d = GetReservedHeight() * s;
    RECT area{LONG(p.x), LONG(p.y), LONG(p.x + z.x), LONG(p.y + z.y)};
    // A top band pushes the text along the object's own downward direction: right at 90 degrees,
    // up at 180, left at 270, otherwise down. A bottom band needs no shift.
    if (reservedHeight > 0) {
        const POINT origin = dc->GetViewportOrg();
        const int shift = int(d);
        switch (r) {
        case 90:
            dc->SetViewportOrg(origin.x + shift, origin.y);
            break;
        case 180:
            dc->SetViewportOrg(origin.x, origin.y - shift);
            break;
        case 270:
            dc->SetViewportOrg(origin.x - shift, origin.y);
            break;
        default:
            dc->SetViewportOrg(origin.x, origin.y + shift);
            break;
        }
    }
    // The text area without the band, in the coordinates the text is drawn in.
    if (reservedHeight != 0) {
        // The clip area is given in shifted coordinates. Unrotated, with a height of 100 and a top
        // band of 20, it is 0 to 80 here and covers 20 to 100 of the box.
        const bool sideways = r == 90 || r == 270;
        if (sideways)
            area.right -= LONG(d);
        else
            area.bottom -= LONG(d);
    }
    dc->IntersectClipRect(area.left, area.top, area.right, area.bottom);
    const TextProperty* property = kindProperty();
    // The check concerns text with textControl 0, and runs only when one of the two requests is
    // set.
    const bool check =
        property && property->textControl == 0 && (fitCheckRequests[0] == 1 || fitCheckRequests[1] == 1);
    std::vector<float> before, after;
    // Noted before drawing, because the renderer may change the run scales while it draws.
    if (check)
        for (const auto& para : paragraphs_)
            for (const auto& run : para->runs)
                before.push_back(run->runScale);
    CTextRenderer::DrawSelf(dc, s);
    if (check)
        for (const auto& para : paragraphs_)
            for (const auto& run : para->runs)
                after.push_back(run->runScale);
    fitWarning = 0;
    // Warns once the scales have settled at something other than 1. A draw that takes a run from
    // 1.0 to 0.8 gives no warning; the next one, if it leaves 0.8 as it is, does.
    if (check && before == after &&
        std::any_of(after.begin(), after.end(), [](float v) { return v != 1.0f; }))
        fitWarning = 1;
    dc->RestoreDC(saved);
}
