#pragma once
// The compare, masked copy and masked clone of every kind's property record, through which one property
// dialog edits a mixed selection without flattening the fields in which the objects differ.
//
// Compare(a, b): b is the previous object's record or null. A single-field bit is set when b is null or the
// field agrees (texts by text, absent as empty); group bits only when b is null; the rotation bit when b is
// null or the rotations agree. CopyMasked writes into target the fields of source whose bits are set, and
// is safe onto itself. CloneMasked: a new record assigned from the object's own, then the masked copy of the
// working record into it (null when memory runs out).

#include "app/editing/property/CommonFieldMask.h"

#include "Models/core/Label/KbxProperty.h"

#include <memory>

CommonFieldMask CompareTextProperty(const TextProperty& a, const TextProperty* b);
CommonFieldMask CompareBarcodeProperty(const BarcodeProperty& a, const BarcodeProperty* b);
CommonFieldMask CompareDateTimeProperty(const DateTimeProperty& a, const DateTimeProperty* b);
CommonFieldMask CompareAddressProperty(const AddressProperty& a, const AddressProperty* b);
CommonFieldMask ComparePictureProperty(const PictureProperty& a, const PictureProperty* b);
CommonFieldMask CompareIllustProperty(const IllustProperty& a, const IllustProperty* b);
CommonFieldMask CompareDecoProperty(const DecoProperty& a, const DecoProperty* b);
CommonFieldMask CompareGroupProperty(const CommonProperty& a, const CommonProperty* b);

void CopyTextPropertyMasked(TextProperty& target, const TextProperty& source, const CommonFieldMask& mask);
void CopyBarcodePropertyMasked(BarcodeProperty& target, const BarcodeProperty& source,
                               const CommonFieldMask& mask);
void CopyDateTimePropertyMasked(DateTimeProperty& target, const DateTimeProperty& source,
                                const CommonFieldMask& mask);
// High 0x800 restyles every run of the target's return-address text with the masked font fields, after the
// return address itself was copied (high 0x20000).
void CopyAddressPropertyMasked(AddressProperty& target, const AddressProperty& source,
                               const CommonFieldMask& mask);
// The image source is never copied: it changes only with the picture's contents.
void CopyPicturePropertyMasked(PictureProperty& target, const PictureProperty& source,
                               const CommonFieldMask& mask);
// The keep-aspect flag when 0x4 is set and 0x10 is clear.
void CopyIllustPropertyMasked(IllustProperty& target, const IllustProperty& source,
                              const CommonFieldMask& mask);
void CopyDecoPropertyMasked(DecoProperty& target, const DecoProperty& source, const CommonFieldMask& mask);

std::unique_ptr<TextProperty> CloneTextPropertyMasked(const TextProperty& own, const TextProperty& working,
                                                      const CommonFieldMask& mask);
std::unique_ptr<BarcodeProperty> CloneBarcodePropertyMasked(const BarcodeProperty& own,
                                                            const BarcodeProperty& working,
                                                            const CommonFieldMask& mask);
std::unique_ptr<DateTimeProperty> CloneDateTimePropertyMasked(const DateTimeProperty& own,
                                                              const DateTimeProperty& working,
                                                              const CommonFieldMask& mask);
std::unique_ptr<AddressProperty> CloneAddressPropertyMasked(const AddressProperty& own,
                                                            const AddressProperty& working,
                                                            const CommonFieldMask& mask);
std::unique_ptr<PictureProperty> ClonePicturePropertyMasked(const PictureProperty& own,
                                                            const PictureProperty& working,
                                                            const CommonFieldMask& mask);
std::unique_ptr<IllustProperty> CloneIllustPropertyMasked(const IllustProperty& own,
                                                          const IllustProperty& working,
                                                          const CommonFieldMask& mask);
std::unique_ptr<DecoProperty> CloneDecoPropertyMasked(const DecoProperty& own, const DecoProperty& working,
                                                      const CommonFieldMask& mask);
