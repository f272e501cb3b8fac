#pragma once
// Copies of property records for the saved state of commands and dialogs. Each takes a target record or
// null and a source: a null source returns the target unchanged; a null target gets a new record of the kind
// with its defaults (owned by the caller; null when memory runs out); then the target takes every setting of
// the source. A record copied onto itself stays as it is.

#include "Models/core/Label/KbxProperty.h"

#include <string_view>

// Copies every field but the last byte (extraFlag), which keeps the target's value; a new record starts as
// landscape, normal form, the rest 0.
LabelProperty* CopyLabelProperty(LabelProperty* target, const LabelProperty* source);
TextProperty* CopyTextProperty(TextProperty* target, const TextProperty* source);
BarcodeProperty* CopyBarcodeProperty(BarcodeProperty* target, const BarcodeProperty* source);
IllustProperty* CopyIllustProperty(IllustProperty* target, const IllustProperty* source);
PictureProperty* CopyPictureProperty(PictureProperty* target, const PictureProperty* source);
DecoProperty* CopyDecoProperty(DecoProperty* target, const DecoProperty* source);
AddressProperty* CopyAddressProperty(AddressProperty* target, const AddressProperty* source);
DateTimeProperty* CopyDateTimeProperty(DateTimeProperty* target, const DateTimeProperty* source);

// True when the text is not the empty text.
bool IsTextNotEmpty(std::u16string_view text);
