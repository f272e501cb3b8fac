/*
 * Builds masks of the fields in which property records agree, and writes masked fields from one
 * record into another. Each kind lists its bits and fields once in a pairs template, and a visitor
 * passed to it decides whether the walk compares, copies the masked fields or copies them all, so
 * compare and copy use the same pairing. Fonts, pictures, drawings and frames are copied field by
 * field, while serial, postal, barcode and date fields move as whole groups under one high-word
 * bit. A clone runs through the same masked copy on a fresh record. No state is kept between
 * calls, and no copy here writes the rotation.
 */
#include "app/editing/property/PropertyMasks.h"

#include <new>

using namespace fieldmask;

namespace {

// Sets bit in word when the values agree.
template <typename T> void agree(std::uint32_t& word, std::uint32_t bit, const T& a, const T& b) {
    // Only sets the bit and never clears it, so a mask has to start with the bit clear. A bit left
    // clear means that the two values differ.
    if (a == b)
        word |= bit;
}

// The result of a compare with no previous record: every bit the kind's compare knows.
CommonFieldMask unpaired(std::uint32_t low, std::uint32_t high) {
    // Rotation is added here for every kind, so the callers list only their own bits. A bit
    // forgotten in such a list would make a first object look as if it differed in that field.
    return {low, high | CommonFieldMask::kRotation};
}

// Every kind's compare reports the rotation, but no masked copy applies it; a turn is a step of
// its own in PropertyEditCommand.
void rotationBit(CommonFieldMask& m, const CommonProperty& a, const CommonProperty& b) {
    if (a.rotation == b.rotation)
        m.high |= CommonFieldMask::kRotation;
}

// Bits 12 to 18 of the low word, seven in all, matching the seven pairs in serialPairs.
constexpr std::uint32_t kSerialBits = 0x7F000;
// Bits 19 to 25, seven again for textPostalPairs, directly above the serial bits and not
// overlapping them.
constexpr std::uint32_t kPostalBits = 0x3F80000;

// Each kind's (bit, field) pairs, listed once: f(bit, field of a, field of b). The compare sets a bit where
// the fields agree; the masked copy copies a field whose bit is set, or every field of a group copied whole.

template <typename A, typename B, typename F> void serialPairs(A& a, B& b, F&& f) {
    // A and B are deduced separately, so the compare can pass two const records and the copy a
    // writable target with a const source.
    f(kSerialOn, a.serialEnabled, b.serialEnabled);
    f(kSerialReplace, a.serialReplace, b.serialReplace);
    f(kSerialStart, a.serialStart, b.serialStart);
    f(kSerialIncrement, a.serialIncrement, b.serialIncrement);
    f(kSerialZeros, a.serialLeadingZeros, b.serialLeadingZeros);
    f(kSerialDigits, a.serialDigits, b.serialDigits);
    f(kSerialPrompt, a.serialPrompt, b.serialPrompt);
}

// The face, full face (where the kind has it), style, size, horizontal alignment and character set of the
// short font groups; a return address's text runs carry the same fields.
template <typename A, typename B, typename F> void shortFontPairs(A& a, B& b, bool fullFace, F&& f) {
    // The two sides may be different types: the address copy passes a text run as a and the whole
    // record as b. The test of fullFace is a plain if, so its branch is compiled for every kind,
    // and each type passed here needs a fullName member even when the flag is false.
    f(kFace, a.faceName, b.faceName);
    if (fullFace)
        f(kFullFace, a.fullName, b.fullName);
    f(kStyle, a.fontStyle, b.fontStyle);
    f(kSize, a.pointSize, b.pointSize);
    f(kHorizontal, a.horizontalAlign, b.horizontalAlign);
    f(kCharSet, a.charSet, b.charSet);
}

// A pair added here also needs its bit in the mask that CompareTextProperty returns without a
// previous record.
template <typename A, typename B, typename F> void textFontPairs(A& a, B& b, F&& f) {
    f(kFit, a.textControl, b.textControl);
    f(kFace, a.faceName, b.faceName);
    f(kFullFace, a.fullName, b.fullName);
    f(kStyle, a.fontStyle, b.fontStyle);
    f(kSize, a.pointSize, b.pointSize);
    f(kEffect, a.effect, b.effect);
    f(kUnderline, a.underline, b.underline);
    f(kStrike, a.strikeout, b.strikeout);
    f(kHorizontal, a.horizontalAlign, b.horizontalAlign);
    f(kVertical, a.verticalAlign, b.verticalAlign);
    f(kReverse, a.inverse, b.inverse);
    f(kCharSet, a.charSet, b.charSet);
}

// The masked copy takes these seven together or not at all. Their single bits only tell which of
// them agree.
template <typename A, typename B, typename F> void textPostalPairs(A& a, B& b, F&& f) {
    f(kPostalLink, a.postalFieldLink, b.postalFieldLink);
    f(kPostalPosition, a.postalBarcodePosition, b.postalBarcodePosition);
    f(kPostalType, a.postalBarcodeType, b.postalBarcodeType);
    f(kPostalMailer, a.mailerId, b.mailerId);
    f(kPostalSerial, a.mailSerialNumber, b.mailSerialNumber);
    f(kPostalIdentifier, a.barcodeIdentifier, b.barcodeIdentifier);
    f(kPostalService, a.serviceType, b.serviceType);
}

// What the barcode page edits: symbology and its settings, data with its links (low word), readable text and
// the MaxiCode carrier fields (high word).
template <typename A, typename B, typename F> void barcodeLowPairs(A& a, B& b, F&& f) {
    // These bits belong to the low word and those of barcodeHighPairs to the high word. The
    // compare must hand each list its own word, or a bit would be read as a different field.
    f(kSymbology, a.barcodeKind, b.barcodeKind);
    f(kBarHeight, a.barHeight, b.barHeight);
    f(kData, a.data, b.data);
    f(kRatio, a.barRatio, b.barRatio);
    f(kFieldLink, a.fieldLinks, b.fieldLinks);
}

template <typename A, typename B, typename F> void barcodeHighPairs(A& a, B& b, F&& f) {
    f(kShowText, a.showText, b.showText);
    f(kMode, a.mode2D, b.mode2D);
    f(kSecurity, a.security2D, b.security2D);
    f(kServiceText, a.maxiServiceClass, b.maxiServiceClass);
    f(kCountryText, a.maxiCountryCode, b.maxiCountryCode);
    f(kPostalText, a.maxiPostalCode, b.maxiPostalCode);
    f(kServiceLink, a.maxiServiceClassLink, b.maxiServiceClassLink);
    f(kCountryLink, a.maxiCountryCodeLink, b.maxiCountryCodeLink);
    f(kPostalCodeLink, a.maxiPostalCodeLink, b.maxiPostalCodeLink);
}

// The date group (high word); the stamp value is copied with it but never compared.
template <typename A, typename B, typename F> void datePairs(A& a, B& b, F&& f) {
    // The user values are compared whatever the date source is: two records that agree in
    // dateSource but hold different years still leave kUserYear clear.
    f(kDateType, a.dateSource, b.dateSource);
    f(kDateFormat, a.displayKind, b.displayKind);
    f(kDateStyle, a.dateFormat, b.dateFormat);
    f(kUserYear, a.userValue.year, b.userValue.year);
    f(kUserMonth, a.userValue.month, b.userValue.month);
    f(kUserDay, a.userValue.day, b.userValue.day);
    f(kUserHour, a.userValue.hour, b.userValue.hour);
    f(kUserMinute, a.userValue.minute, b.userValue.minute);
}

// The image source is not among them: it changes only with the picture's contents.
template <typename A, typename B, typename F> void picturePairs(A& a, B& b, F&& f) {
    f(kScaleMode, a.scaleMode, b.scaleMode);
    f(kBorder, a.borderStyle, b.borderStyle);
    f(kTrackSize, a.trackImageSize, b.trackImageSize);
    f(kKeepBrightness, a.keepBrightness, b.keepBrightness);
    f(kBrightness, a.brightness, b.brightness);
    f(kKeepContrast, a.keepContrast, b.keepContrast);
    f(kContrast, a.contrast, b.contrast);
    f(kDither, a.dither, b.dither);
}

template <typename A, typename B, typename F> void illustPairs(A& a, B& b, F&& f) {
    f(kLineType, a.lineType, b.lineType);
    f(kLineWidth, a.lineWidth, b.lineWidth);
}

template <typename A, typename B, typename F> void decoPairs(A& a, B& b, F&& f) {
    f(kFrameName, a.frameName, b.frameName);
    f(kFrameKeepAspect, a.keepAspect, b.keepAspect);
}

// The pairs' visitors: the compare's, the masked copy's and a whole group's copy.
auto agreeInto(std::uint32_t& word) {
    // The visitor keeps a reference to the mask word, so it may not outlive that word. The
    // compares use it only as a temporary within one call.
    return [&word](std::uint32_t bit, const auto& a, const auto& b) { agree(word, bit, a, b); };
}

auto copyWhere(std::uint32_t word) {
    // With a word of kFace and kSize, the face and the size are overwritten while the style and
    // every other listed field keep the target's value.
    return [word](std::uint32_t bit, auto& t, const auto& s) {
        if (word & bit)
            t = s;
    };
}

auto copyEvery() {
    // Ignores the bit, so fields in which the objects differ are overwritten too. The caller tests
    // the group bit first.
    return [](std::uint32_t, auto& t, const auto& s) { t = s; };
}

// The own record is assigned first and the masked fields are written over it; in the other order
// the assignment would wipe out the edit. For example, an own record of size 10 in bold and a
// working record of size 12 in regular, with only kSize set, give size 12 in bold. Neither source
// record is changed.
template <typename R, typename Copy>
std::unique_ptr<R> cloneMasked(const R& own, const R& working, const CommonFieldMask& mask, Copy copy) {
    std::unique_ptr<R> fresh(new (std::nothrow) R());
    if (!fresh)
        return nullptr;
    fresh->assign(own);
    copy(*fresh, working, mask);
    return fresh;
}

} // namespace

// Text

CommonFieldMask CompareTextProperty(const TextProperty& a, const TextProperty* b) {
    // The two group bits are set only here. A mask made by comparing two records has them clear
    // and, used as it is, copies no serial or postal field.
    if (!b)
        return unpaired(kFontFields | kSerialBits | kPostalBits, kTextSerialGroup | kTextPostalGroup);
    CommonFieldMask m;
    textFontPairs(a, *b, agreeInto(m.low));
    serialPairs(a, *b, agreeInto(m.low));
    textPostalPairs(a, *b, agreeInto(m.low));
    rotationBit(m, a, *b);
    return m;
}

void CopyTextPropertyMasked(TextProperty& t, const TextProperty& s, const CommonFieldMask& mask) {
    if (&t == &s)
        return;
    // The single serial and postal bits in the low word have no effect on the copy: kSerialStart
    // without kTextSerialGroup leaves the start value alone, and kTextSerialGroup alone copies all
    // seven serial fields.
    textFontPairs(t, s, copyWhere(mask.low));
    if (mask.high & kTextSerialGroup)
        serialPairs(t, s, copyEvery());
    if (mask.high & kTextPostalGroup)
        textPostalPairs(t, s, copyEvery());
}

std::unique_ptr<TextProperty> CloneTextPropertyMasked(const TextProperty& own, const TextProperty& working,
                                                      const CommonFieldMask& mask) {
    return cloneMasked(own, working, mask, CopyTextPropertyMasked);
}

// Barcode

CommonFieldMask CompareBarcodeProperty(const BarcodeProperty& a, const BarcodeProperty* b) {
    // Spells out the bits that shortFontPairs visits when the full face is included, so the two
    // have to change together.
    constexpr std::uint32_t fontBits = kFace | kFullFace | kStyle | kSize | kHorizontal | kCharSet;
    if (!b)
        return unpaired(fontBits | kSerialBits | kSymbology | kBarHeight | kData | kRatio | kFieldLink,
                        kShowText | kMode | kSecurity | kBarcodeGroup | kBarcodeSerialGroup | kServiceText |
                            kCountryText | kPostalText | kServiceLink | kCountryLink | kPostalCodeLink);
    CommonFieldMask m;
    shortFontPairs(a, *b, true, agreeInto(m.low));
    serialPairs(a, *b, agreeInto(m.low));
    barcodeLowPairs(a, *b, agreeInto(m.low));
    barcodeHighPairs(a, *b, agreeInto(m.high));
    rotationBit(m, a, *b);
    return m;
}

void CopyBarcodePropertyMasked(BarcodeProperty& t, const BarcodeProperty& s, const CommonFieldMask& mask) {
    if (&t == &s)
        return;
    shortFontPairs(t, s, true, copyWhere(mask.low));
    // Symbology, data, links, readable text and carrier fields all come from the same record, so a
    // barcode never ends up with one record's symbology and another's data. A single bit such as
    // kBarHeight copies nothing by itself.
    if (mask.high & kBarcodeGroup) {
        barcodeLowPairs(t, s, copyEvery());
        barcodeHighPairs(t, s, copyEvery());
    }
    if (mask.high & kBarcodeSerialGroup)
        serialPairs(t, s, copyEvery());
}

std::unique_ptr<BarcodeProperty> CloneBarcodePropertyMasked(const BarcodeProperty& own,
                                                            const BarcodeProperty& working,
                                                            const CommonFieldMask& mask) {
    return cloneMasked(own, working, mask, CopyBarcodePropertyMasked);
}

// Date-time

CommonFieldMask CompareDateTimeProperty(const DateTimeProperty& a, const DateTimeProperty* b) {
    // No kFullFace here, in step with the false passed to shortFontPairs by this kind's compare
    // and copy.
    constexpr std::uint32_t fontBits = kFace | kStyle | kSize | kHorizontal | kCharSet;
    if (!b)
        return unpaired(fontBits, kDateType | kDateFormat | kDateStyle | kUserYear | kUserMonth | kUserDay |
                                      kUserHour | kUserMinute | kDateGroup);
    CommonFieldMask m;
    shortFontPairs(a, *b, false, agreeInto(m.low));
    datePairs(a, *b, agreeInto(m.high));
    rotationBit(m, a, *b);
    return m;
}

void CopyDateTimePropertyMasked(DateTimeProperty& t, const DateTimeProperty& s, const CommonFieldMask& mask) {
    if (&t == &s)
        return;
    shortFontPairs(t, s, false, copyWhere(mask.low));
    if (mask.high & kDateGroup) {
        datePairs(t, s, copyEvery());
        // The stamp value has no pair and no bit, so it has to be copied by hand along with the
        // group.
        t.stampValue = s.stampValue;
    }
}

std::unique_ptr<DateTimeProperty> CloneDateTimePropertyMasked(const DateTimeProperty& own,
                                                              const DateTimeProperty& working,
                                                              const CommonFieldMask& mask) {
    return cloneMasked(own, working, mask, CopyDateTimePropertyMasked);
}

// Address

CommonFieldMask CompareAddressProperty(const AddressProperty& a, const AddressProperty* b) {
    constexpr std::uint32_t fontBits = kFace | kFullFace | kStyle | kSize | kHorizontal | kCharSet;
    // The compare below never looks at the return address. These two bits are therefore set only
    // without a previous record, and two different addresses do not show in the mask.
    if (!b)
        return unpaired(fontBits, kReturnAddress | kFontToText);
    CommonFieldMask m;
    shortFontPairs(a, *b, true, agreeInto(m.low));
    rotationBit(m, a, *b);
    return m;
}

void CopyAddressPropertyMasked(AddressProperty& t, const AddressProperty& s, const CommonFieldMask& mask) {
    if (&t == &s)
        return;
    shortFontPairs(t, s, true, copyWhere(mask.low));
    if (mask.high & kReturnAddress)
        t.returnAddress = s.returnAddress;
    // This has to follow the copy of the return address, which would otherwise replace the
    // restyled text. The attributes are changed in a separate vector and written back one position
    // at a time. With only kSize set, each entry takes the record's size and keeps its own face
    // and style, so mixed styling within the address survives.
    if (mask.high & kFontToText) {
        std::vector<KBXStringAttribute> runs = t.returnAddress.text.attributes();
        for (KBXStringAttribute& a : runs)
            shortFontPairs(a, s, true, copyWhere(mask.low));
        for (std::size_t i = 0; i < runs.size(); ++i)
            t.returnAddress.text.setAttribute(std::int32_t(i), 1, runs[i]);
    }
}

std::unique_ptr<AddressProperty> CloneAddressPropertyMasked(const AddressProperty& own,
                                                            const AddressProperty& working,
                                                            const CommonFieldMask& mask) {
    return cloneMasked(own, working, mask, CopyAddressPropertyMasked);
}

// Picture

CommonFieldMask ComparePictureProperty(const PictureProperty& a, const PictureProperty* b) {
    // kSinglePicture has no pair, so only this branch sets it; its presence tells that no previous
    // picture was compared.
    if (!b)
        return unpaired(kScaleMode | kBorder | kTrackSize | kSinglePicture | kKeepBrightness | kBrightness |
                            kKeepContrast | kContrast | kDither,
                        0);
    CommonFieldMask m;
    picturePairs(a, *b, agreeInto(m.low));
    rotationBit(m, a, *b);
    return m;
}

void CopyPicturePropertyMasked(PictureProperty& t, const PictureProperty& s, const CommonFieldMask& mask) {
    if (&t == &s)
        return;
    // Each setting goes by its own bit, with no group: kBrightness without kKeepBrightness changes
    // the value and leaves the flag alone.
    picturePairs(t, s, copyWhere(mask.low));
}

std::unique_ptr<PictureProperty> ClonePicturePropertyMasked(const PictureProperty& own,
                                                            const PictureProperty& working,
                                                            const CommonFieldMask& mask) {
    return cloneMasked(own, working, mask, CopyPicturePropertyMasked);
}

// Drawing

CommonFieldMask CompareIllustProperty(const IllustProperty& a, const IllustProperty* b) {
    if (!b)
        return unpaired(kLineType | kLineWidth, 0);
    CommonFieldMask m;
    illustPairs(a, *b, agreeInto(m.low));
    rotationBit(m, a, *b);
    return m;
}

void CopyIllustPropertyMasked(IllustProperty& t, const IllustProperty& s, const CommonFieldMask& mask) {
    if (&t == &s)
        return;
    illustPairs(t, s, copyWhere(mask.low));
    // No pair covers this flag, so the compare never sets kKeepAspect and whoever builds the mask
    // has to add it. With 0x4 the flag is copied; with 0x14 the state counts as unknown and each
    // drawing keeps its own.
    if ((mask.low & kKeepAspect) && !(mask.low & kKeepAspectUnknown))
        t.keepAspect = s.keepAspect;
}

std::unique_ptr<IllustProperty> CloneIllustPropertyMasked(const IllustProperty& own,
                                                          const IllustProperty& working,
                                                          const CommonFieldMask& mask) {
    return cloneMasked(own, working, mask, CopyIllustPropertyMasked);
}

// Frame

CommonFieldMask CompareDecoProperty(const DecoProperty& a, const DecoProperty* b) {
    if (!b)
        return unpaired(kFrameName | kFrameKeepAspect, 0);
    CommonFieldMask m;
    // Unlike a drawing's, a frame's keep-aspect flag is an ordinary pair, compared and copied
    // through kFrameKeepAspect.
    decoPairs(a, *b, agreeInto(m.low));
    rotationBit(m, a, *b);
    return m;
}

void CopyDecoPropertyMasked(DecoProperty& t, const DecoProperty& s, const CommonFieldMask& mask) {
    if (&t == &s)
        return;
    decoPairs(t, s, copyWhere(mask.low));
}

std::unique_ptr<DecoProperty> CloneDecoPropertyMasked(const DecoProperty& own, const DecoProperty& working,
                                                      const CommonFieldMask& mask) {
    return cloneMasked(own, working, mask, CopyDecoPropertyMasked);
}

// Group

CommonFieldMask CompareGroupProperty(const CommonProperty& a, const CommonProperty* b) {
    if (!b)
        return unpaired(0, kGroupPosition);
    CommonFieldMask m;
    // The y values must be exactly equal, with no tolerance. This bit can thus also be set when
    // there is a previous record. Groups have a compare but no masked copy.
    agree(m.high, kGroupPosition, a.y, b->y);
    rotationBit(m, a, *b);
    return m;
}
