/*
 * Copies property records through one shared template, except for the label record, which is
 * copied field by field because one of its fields must keep the target's value. The caller must go
 * on with the returned pointer, since it differs from the argument when a record was created.
 */
#include "app/commands/PropertyCopy.h"

#include <new>

namespace {

// The source is tested before anything is allocated, so two nulls give null and no new record.
// With a source given, a null result means that the allocation failed.
template <typename Record> Record* copyRecord(Record* target, const Record* source) {
    if (!source)
        return target;
    if (!target && !(target = new (std::nothrow) Record()))
        return nullptr;
    if (target != source)
        target->assign(*source);
    return target;
}

} // namespace

LabelProperty* CopyLabelProperty(LabelProperty* target, const LabelProperty* source) {
    if (!source)
        return target;
    if (!target && !(target = new (std::nothrow) LabelProperty()))
        return nullptr;
    if (target == source)
        return target;
    // A field added to LabelProperty is carried over only if it gets a line here.
    target->labelTypeAttributes = source->labelTypeAttributes;
    target->labelTypeId = source->labelTypeId;
    target->orientation = source->orientation;
    target->labelForm = source->labelForm;
    target->density = source->density;
    target->useOwnDensity = source->useOwnDensity;
    target->currentSeries = source->currentSeries;
    return target;
}

TextProperty* CopyTextProperty(TextProperty* target, const TextProperty* source) {
    return copyRecord(target, source);
}
BarcodeProperty* CopyBarcodeProperty(BarcodeProperty* target, const BarcodeProperty* source) {
    return copyRecord(target, source);
}
IllustProperty* CopyIllustProperty(IllustProperty* target, const IllustProperty* source) {
    return copyRecord(target, source);
}
PictureProperty* CopyPictureProperty(PictureProperty* target, const PictureProperty* source) {
    return copyRecord(target, source);
}
DecoProperty* CopyDecoProperty(DecoProperty* target, const DecoProperty* source) {
    return copyRecord(target, source);
}
AddressProperty* CopyAddressProperty(AddressProperty* target, const AddressProperty* source) {
    return copyRecord(target, source);
}
DateTimeProperty* CopyDateTimeProperty(DateTimeProperty* target, const DateTimeProperty* source) {
    return copyRecord(target, source);
}

bool IsTextNotEmpty(std::u16string_view text) {
    return !text.empty();
}
