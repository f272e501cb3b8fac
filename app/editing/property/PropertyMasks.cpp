#include "app/editing/property/PropertyMasks.h"

#include <new>

using namespace fieldmask;

namespace {

// Sets bit in word when the values agree.
template <typename T> void agree(std::uint32_t& word, std::uint32_t bit, const T& a, const T& b) {
    if (a == b)
        word |= bit;
}

// The result of a compare with no previous record: every bit the kind's compare knows.
CommonFieldMask unpaired(std::uint32_t low, std::uint32_t high) {
    return {low, high | CommonFieldMask::kRotation};
}

void rotationBit(CommonFieldMask& m, const CommonProperty& a, const CommonProperty& b) {
    if (a.rotation == b.rotation)
        m.high |= CommonFieldMask::kRotation;
}

constexpr std::uint32_t kSerialBits = 0x7F000;
constexpr std::uint32_t kPostalBits = 0x3F80000;

template <typename R> void serialAgree(std::uint32_t& word, const R& a, const R& b) {
    agree(word, kSerialOn, a.serialEnabled, b.serialEnabled);
    agree(word, kSerialReplace, a.serialReplace, b.serialReplace);
    agree(word, kSerialStart, a.serialStart, b.serialStart);
    agree(word, kSerialIncrement, a.serialIncrement, b.serialIncrement);
    agree(word, kSerialZeros, a.serialLeadingZeros, b.serialLeadingZeros);
    agree(word, kSerialDigits, a.serialDigits, b.serialDigits);
    agree(word, kSerialPrompt, a.serialPrompt, b.serialPrompt);
}

template <typename R> void copySerialGroup(R& t, const R& s) {
    t.serialEnabled = s.serialEnabled;
    t.serialReplace = s.serialReplace;
    t.serialStart = s.serialStart;
    t.serialIncrement = s.serialIncrement;
    t.serialLeadingZeros = s.serialLeadingZeros;
    t.serialDigits = s.serialDigits;
    t.serialPrompt = s.serialPrompt;
}

// The face, full face, style, size, horizontal alignment and character set of the short font groups.
template <typename R> void shortFontAgree(std::uint32_t& word, const R& a, const R& b) {
    agree(word, kFace, a.faceName, b.faceName);
    agree(word, kFullFace, a.fullName, b.fullName);
    agree(word, kStyle, a.fontStyle, b.fontStyle);
    agree(word, kSize, a.pointSize, b.pointSize);
    agree(word, kHorizontal, a.horizontalAlign, b.horizontalAlign);
    agree(word, kCharSet, a.charSet, b.charSet);
}

template <typename R> void copyShortFont(R& t, const R& s, std::uint32_t low, bool fullFace) {
    if (low & kFace)
        t.faceName = s.faceName;
    if (fullFace && (low & kFullFace))
        t.fullName = s.fullName;
    if (low & kStyle)
        t.fontStyle = s.fontStyle;
    if (low & kSize)
        t.pointSize = s.pointSize;
    if (low & kHorizontal)
        t.horizontalAlign = s.horizontalAlign;
    if (low & kCharSet)
        t.charSet = s.charSet;
}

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
    if (!b)
        return unpaired(kFontFields | kSerialBits | kPostalBits, kTextSerialGroup | kTextPostalGroup);
    CommonFieldMask m;
    agree(m.low, kFit, a.textControl, b->textControl);
    agree(m.low, kFace, a.faceName, b->faceName);
    agree(m.low, kFullFace, a.fullName, b->fullName);
    agree(m.low, kStyle, a.fontStyle, b->fontStyle);
    agree(m.low, kSize, a.pointSize, b->pointSize);
    agree(m.low, kEffect, a.effect, b->effect);
    agree(m.low, kUnderline, a.underline, b->underline);
    agree(m.low, kStrike, a.strikeout, b->strikeout);
    agree(m.low, kHorizontal, a.horizontalAlign, b->horizontalAlign);
    agree(m.low, kVertical, a.verticalAlign, b->verticalAlign);
    agree(m.low, kReverse, a.inverse, b->inverse);
    agree(m.low, kCharSet, a.charSet, b->charSet);
    serialAgree(m.low, a, *b);
    agree(m.low, kPostalLink, a.postalFieldLink, b->postalFieldLink);
    agree(m.low, kPostalPosition, a.postalBarcodePosition, b->postalBarcodePosition);
    agree(m.low, kPostalType, a.postalBarcodeType, b->postalBarcodeType);
    agree(m.low, kPostalMailer, a.mailerId, b->mailerId);
    agree(m.low, kPostalSerial, a.mailSerialNumber, b->mailSerialNumber);
    agree(m.low, kPostalIdentifier, a.barcodeIdentifier, b->barcodeIdentifier);
    agree(m.low, kPostalService, a.serviceType, b->serviceType);
    rotationBit(m, a, *b);
    return m;
}

void CopyTextPropertyMasked(TextProperty& t, const TextProperty& s, const CommonFieldMask& mask) {
    if (&t == &s)
        return;
    const std::uint32_t low = mask.low;
    if (low & kFit)
        t.textControl = s.textControl;
    if (low & kFace)
        t.faceName = s.faceName;
    if (low & kFullFace)
        t.fullName = s.fullName;
    if (low & kStyle)
        t.fontStyle = s.fontStyle;
    if (low & kSize)
        t.pointSize = s.pointSize;
    if (low & kEffect)
        t.effect = s.effect;
    if (low & kUnderline)
        t.underline = s.underline;
    if (low & kStrike)
        t.strikeout = s.strikeout;
    if (low & kHorizontal)
        t.horizontalAlign = s.horizontalAlign;
    if (low & kVertical)
        t.verticalAlign = s.verticalAlign;
    if (low & kReverse)
        t.inverse = s.inverse;
    if (low & kCharSet)
        t.charSet = s.charSet;
    if (mask.high & kTextSerialGroup)
        copySerialGroup(t, s);
    if (mask.high & kTextPostalGroup) {
        t.postalFieldLink = s.postalFieldLink;
        t.postalBarcodeType = s.postalBarcodeType;
        t.postalBarcodePosition = s.postalBarcodePosition;
        t.mailerId = s.mailerId;
        t.mailSerialNumber = s.mailSerialNumber;
        t.barcodeIdentifier = s.barcodeIdentifier;
        t.serviceType = s.serviceType;
    }
}

std::unique_ptr<TextProperty> CloneTextPropertyMasked(const TextProperty& own, const TextProperty& working,
                                                      const CommonFieldMask& mask) {
    return cloneMasked(own, working, mask, CopyTextPropertyMasked);
}

// Barcode

CommonFieldMask CompareBarcodeProperty(const BarcodeProperty& a, const BarcodeProperty* b) {
    constexpr std::uint32_t fontBits = kFace | kFullFace | kStyle | kSize | kHorizontal | kCharSet;
    if (!b)
        return unpaired(fontBits | kSerialBits | kSymbology | kBarHeight | kData | kRatio | kFieldLink,
                        kShowText | kMode | kSecurity | kBarcodeGroup | kBarcodeSerialGroup | kServiceText |
                            kCountryText | kPostalText | kServiceLink | kCountryLink | kPostalCodeLink);
    CommonFieldMask m;
    shortFontAgree(m.low, a, *b);
    serialAgree(m.low, a, *b);
    agree(m.low, kSymbology, a.barcodeKind, b->barcodeKind);
    agree(m.low, kBarHeight, a.barHeight, b->barHeight);
    agree(m.low, kData, a.data, b->data);
    agree(m.low, kRatio, a.barRatio, b->barRatio);
    agree(m.low, kFieldLink, a.fieldLinks, b->fieldLinks);
    agree(m.high, kShowText, a.showText, b->showText);
    agree(m.high, kMode, a.mode2D, b->mode2D);
    agree(m.high, kSecurity, a.security2D, b->security2D);
    agree(m.high, kServiceText, a.maxiServiceClass, b->maxiServiceClass);
    agree(m.high, kCountryText, a.maxiCountryCode, b->maxiCountryCode);
    agree(m.high, kPostalText, a.maxiPostalCode, b->maxiPostalCode);
    agree(m.high, kServiceLink, a.maxiServiceClassLink, b->maxiServiceClassLink);
    agree(m.high, kCountryLink, a.maxiCountryCodeLink, b->maxiCountryCodeLink);
    agree(m.high, kPostalCodeLink, a.maxiPostalCodeLink, b->maxiPostalCodeLink);
    rotationBit(m, a, *b);
    return m;
}

void CopyBarcodePropertyMasked(BarcodeProperty& t, const BarcodeProperty& s, const CommonFieldMask& mask) {
    if (&t == &s)
        return;
    copyShortFont(t, s, mask.low, true);
    if (mask.high & kBarcodeGroup) {
        // What the barcode page edits: symbology and its settings, data with its links, readable text and
        // the MaxiCode carrier fields.
        t.barcodeKind = s.barcodeKind;
        t.barHeight = s.barHeight;
        t.data = s.data;
        t.barRatio = s.barRatio;
        t.showText = s.showText;
        t.mode2D = s.mode2D;
        t.security2D = s.security2D;
        t.fieldLinks = s.fieldLinks;
        t.maxiServiceClass = s.maxiServiceClass;
        t.maxiCountryCode = s.maxiCountryCode;
        t.maxiPostalCode = s.maxiPostalCode;
        t.maxiServiceClassLink = s.maxiServiceClassLink;
        t.maxiCountryCodeLink = s.maxiCountryCodeLink;
        t.maxiPostalCodeLink = s.maxiPostalCodeLink;
    }
    if (mask.high & kBarcodeSerialGroup)
        copySerialGroup(t, s);
}

std::unique_ptr<BarcodeProperty> CloneBarcodePropertyMasked(const BarcodeProperty& own,
                                                            const BarcodeProperty& working,
                                                            const CommonFieldMask& mask) {
    return cloneMasked(own, working, mask, CopyBarcodePropertyMasked);
}

// Date-time

CommonFieldMask CompareDateTimeProperty(const DateTimeProperty& a, const DateTimeProperty* b) {
    constexpr std::uint32_t fontBits = kFace | kStyle | kSize | kHorizontal | kCharSet;
    if (!b)
        return unpaired(fontBits, kDateType | kDateFormat | kDateStyle | kUserYear | kUserMonth | kUserDay |
                                      kUserHour | kUserMinute | kDateGroup);
    CommonFieldMask m;
    agree(m.low, kFace, a.faceName, b->faceName);
    agree(m.low, kStyle, a.fontStyle, b->fontStyle);
    agree(m.low, kSize, a.pointSize, b->pointSize);
    agree(m.low, kHorizontal, a.horizontalAlign, b->horizontalAlign);
    agree(m.low, kCharSet, a.charSet, b->charSet);
    agree(m.high, kDateType, a.dateSource, b->dateSource);
    agree(m.high, kDateFormat, a.displayKind, b->displayKind);
    agree(m.high, kDateStyle, a.dateFormat, b->dateFormat);
    agree(m.high, kUserYear, a.userValue.year, b->userValue.year);
    agree(m.high, kUserMonth, a.userValue.month, b->userValue.month);
    agree(m.high, kUserDay, a.userValue.day, b->userValue.day);
    agree(m.high, kUserHour, a.userValue.hour, b->userValue.hour);
    agree(m.high, kUserMinute, a.userValue.minute, b->userValue.minute);
    rotationBit(m, a, *b);
    return m;
}

void CopyDateTimePropertyMasked(DateTimeProperty& t, const DateTimeProperty& s, const CommonFieldMask& mask) {
    if (&t == &s)
        return;
    copyShortFont(t, s, mask.low, false);
    if (mask.high & kDateGroup) {
        t.dateSource = s.dateSource;
        t.displayKind = s.displayKind;
        t.dateFormat = s.dateFormat;
        t.stampValue = s.stampValue;
        t.userValue = s.userValue;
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
    if (!b)
        return unpaired(fontBits, kReturnAddress | kFontToText);
    CommonFieldMask m;
    shortFontAgree(m.low, a, *b);
    rotationBit(m, a, *b);
    return m;
}

void CopyAddressPropertyMasked(AddressProperty& t, const AddressProperty& s, const CommonFieldMask& mask) {
    if (&t == &s)
        return;
    copyShortFont(t, s, mask.low, true);
    if (mask.high & kReturnAddress)
        t.returnAddress = s.returnAddress;
    if (mask.high & kFontToText) {
        std::vector<KBXStringAttribute> runs = t.returnAddress.text.attributes();
        for (KBXStringAttribute& a : runs) {
            if (mask.low & kFace)
                a.faceName = s.faceName;
            if (mask.low & kFullFace)
                a.fullName = s.fullName;
            if (mask.low & kStyle)
                a.fontStyle = s.fontStyle;
            if (mask.low & kSize)
                a.pointSize = s.pointSize;
            if (mask.low & kHorizontal)
                a.horizontalAlign = s.horizontalAlign;
            if (mask.low & kCharSet)
                a.charSet = s.charSet;
        }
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
    if (!b)
        return unpaired(kScaleMode | kBorder | kTrackSize | kSinglePicture | kKeepBrightness | kBrightness |
                            kKeepContrast | kContrast | kDither,
                        0);
    CommonFieldMask m;
    agree(m.low, kScaleMode, a.scaleMode, b->scaleMode);
    agree(m.low, kBorder, a.borderStyle, b->borderStyle);
    agree(m.low, kTrackSize, a.trackImageSize, b->trackImageSize);
    agree(m.low, kKeepBrightness, a.keepBrightness, b->keepBrightness);
    agree(m.low, kBrightness, a.brightness, b->brightness);
    agree(m.low, kKeepContrast, a.keepContrast, b->keepContrast);
    agree(m.low, kContrast, a.contrast, b->contrast);
    agree(m.low, kDither, a.dither, b->dither);
    rotationBit(m, a, *b);
    return m;
}

void CopyPicturePropertyMasked(PictureProperty& t, const PictureProperty& s, const CommonFieldMask& mask) {
    if (&t == &s)
        return;
    const std::uint32_t low = mask.low;
    if (low & kScaleMode)
        t.scaleMode = s.scaleMode;
    if (low & kBorder)
        t.borderStyle = s.borderStyle;
    if (low & kTrackSize)
        t.trackImageSize = s.trackImageSize;
    if (low & kKeepBrightness)
        t.keepBrightness = s.keepBrightness;
    if (low & kBrightness)
        t.brightness = s.brightness;
    if (low & kKeepContrast)
        t.keepContrast = s.keepContrast;
    if (low & kContrast)
        t.contrast = s.contrast;
    if (low & kDither)
        t.dither = s.dither;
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
    agree(m.low, kLineType, a.lineType, b->lineType);
    agree(m.low, kLineWidth, a.lineWidth, b->lineWidth);
    rotationBit(m, a, *b);
    return m;
}

void CopyIllustPropertyMasked(IllustProperty& t, const IllustProperty& s, const CommonFieldMask& mask) {
    if (&t == &s)
        return;
    if (mask.low & kLineType)
        t.lineType = s.lineType;
    if (mask.low & kLineWidth)
        t.lineWidth = s.lineWidth;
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
    agree(m.low, kFrameName, a.frameName, b->frameName);
    agree(m.low, kFrameKeepAspect, a.keepAspect, b->keepAspect);
    rotationBit(m, a, *b);
    return m;
}

void CopyDecoPropertyMasked(DecoProperty& t, const DecoProperty& s, const CommonFieldMask& mask) {
    if (&t == &s)
        return;
    if (mask.low & kFrameName)
        t.frameName = s.frameName;
    if (mask.low & kFrameKeepAspect)
        t.keepAspect = s.keepAspect;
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
    agree(m.high, kGroupPosition, a.y, b->y);
    rotationBit(m, a, *b);
    return m;
}
