/*
 * Works out what an apply request writes, from plain values in an ApplyState. applyRequest
 * completes a pending name in the working list, then writes the chosen entry, or without one the
 * page's own text, into the record, and last publishes the working list. The mask steers the font
 * fields: boxes with a value first set their bits in the low word, then the set bits decide which
 * fields are copied from the first character. That order matters, since a bit set after the copy
 * would mark a field that was never written.
 */
#include "ReturnAddressPageLogic.h"

#include "Models/Common/KbxModelLog.h"

#include <algorithm>

namespace retaddrpage {

namespace {

// A null list is accepted and left alone; entries go one at a time so that each is logged.
void clearSaved(std::vector<ReturnAddress>* saved) {
    if (!saved)
        return;
    while (!saved->empty()) {
        kbxlog::debug(u"Delete Return-Address:Start");
        saved->erase(saved->begin());
        kbxlog::debug(u"Delete Return-Address:End");
    }
}

int findName(const std::vector<ReturnAddress>& list, const std::u16string& name) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].name.view() == name)
            return int(i);
    return -1;
}

// The property's text from the page: restyled by the boxes for several objects, else read from the text.
void writePropertyText(ApplyState& state) {
    // Both callers have already found property to be non-null.
    AddressProperty& property = *state.property;
    if (state.mask)
        state.mask[1] |= kReturnAddress;
    if (state.multipleObjects)
        RestyleAllCharacters(property.returnAddress.text, state.boxes);
    else
        property.returnAddress.text = state.editText;
    if (state.mask)
        extendMaskForBoxes(state.mask[0], state.boxes);
    // The first character is read only after the text is in place, so its new format is what
    // reaches the record's font fields.
    std::int32_t run = 0;
    copyCharacterFont(property, property.returnAddress.text.getAttribute(0, &run), state.mask);
}

} // namespace

int sizeTextValue(std::u16string_view text) {
    long long value = 0;
    // Stops at the first character that is no digit: "12pt" gives 12, "10.5" gives 10, "pt" gives
    // 0. The cap holds the value at 1000000, so a long row of digits cannot overflow.
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            break;
        value = std::min<long long>(value * 10 + (c - u'0'), 1000000);
    }
    return int(value);
}

bool returnAddressEditable(const std::uint32_t* mask) {
    return !mask || (mask[1] & kSingleObject) != 0;
}

bool blocking(bool textEmpty, const std::uint32_t* mask, EditMode mode) {
    return textEmpty && (mask || mode != EditMode::None);
}

std::optional<bool> containerOkAfterTextChange(bool isBlocking, bool multipleObjects) {
    if (isBlocking && multipleObjects)
        return std::nullopt;
    return !isBlocking;
}

void extendMaskForBoxes(std::uint32_t& low, const Boxes& boxes) {
    // The full face is added only together with a newly set face bit: 0x0 becomes 0x6, but 0x2
    // stays 0x2.
    if (boxes.face && !(low & kFace))
        low |= kFace | kFullFace;
    if (boxes.style >= 0 && !(low & kStyle))
        low |= kStyle;
    if (!boxes.sizeText.empty() && !(low & kSize))
        low |= kSize;
    if (boxes.alignment >= 0 && !(low & kHorizontal))
        low |= kHorizontal;
    if (boxes.charSetSelected && !(low & kCharSet))
        low |= kCharSet;
}

void extendMaskForFont(std::uint32_t& low, const Boxes& boxes) {
    if (boxes.face && !(low & kFace))
        low |= kFace | kFullFace;
    if (boxes.style >= 0 && !(low & kStyle))
        low |= kStyle | kFullFace;
    if (!boxes.sizeText.empty() && !(low & kSize))
        low |= kSize;
    if (boxes.alignment >= 0 && !(low & kHorizontal))
        low |= kHorizontal;
    // Tested after the face box has had its chance to set kFace. From 0, a face and a character
    // set give 0x806; a character set alone leaves 0.
    if (boxes.charSetSelected && (low & kFace) && !(low & kCharSet))
        low |= kCharSet;
}

void copyCharacterFont(AddressProperty& target, const KBXStringAttribute& first, const std::uint32_t* mask) {
    // All ones stand for the missing mask, so that every test below passes. With a mask, a field
    // whose bit is clear keeps the target's value.
    const std::uint32_t low = mask ? mask[0] : 0xFFFFFFFFu;
    if (low & kFace)
        target.faceName = first.faceName;
    if (low & kFullFace)
        target.fullName = first.fullName;
    if (low & kStyle)
        target.fontStyle = first.fontStyle;
    if (low & kSize)
        target.pointSize = first.pointSize;
    if (low & kHorizontal)
        target.horizontalAlign = first.horizontalAlign;
    if (low & kCharSet)
        target.charSet = first.charSet;
}

KBXStringAttribute attributeOfBoxes(const Boxes& boxes) {
    KBXStringAttribute a;
    // Box rows 0, 1 and 2 become the stored values 101, 102 and 103.
    if (boxes.alignment >= 0 && boxes.alignment <= 2)
        a.horizontalAlign = 101 + boxes.alignment;
    if (boxes.style >= 0 && boxes.style <= 3)
        a.fontStyle = boxes.style;
    if (boxes.charSetSelected && boxes.charSet)
        a.charSet = *boxes.charSet;
    if (boxes.face) {
        a.faceName.assign(boxes.face->c_str());
        a.fullName.assign(boxes.face->c_str());
    }
    if (!boxes.sizeText.empty())
        a.pointSize = std::uint16_t(sizeTextValue(boxes.sizeText));
    return a;
}

void RestyleAllCharacters(KBXString& text, const Boxes& boxes) {
    text.setAttribute(0, std::int32_t(text.length()), attributeOfBoxes(boxes));
}

// Returns -1 only for a new entry whose name is already listed; a missing working list is accepted
// with nothing written.
ApplyOutcome applyRequest(ApplyState& state) {
    ApplyOutcome outcome;
    if (!state.workingList)
        return outcome;
    std::vector<ReturnAddress>& working = *state.workingList;
    // A pending name first, as the editor completes it on OK.
    if (state.mode == EditMode::New) {
        if (state.editText.length() > 0 && !state.nameText.empty()) {
            // Checked before anything is changed. The mode stays New, so the request can be
            // repeated with another name.
            if (findName(working, state.nameText) >= 0) {
                outcome.result = -1;
                outcome.duplicateName = true;
                return outcome;
            }
            ReturnAddress entry;
            entry.name.assign(state.nameText.c_str());
            entry.text = state.editText;
            working.push_back(entry);
            // The new entry becomes the chosen one, so the steps below write it into the record. A
            // new entry without a text or a name is dropped instead.
            state.selected = int(working.size()) - 1;
        }
        state.mode = EditMode::None;
    } else if (state.mode == EditMode::Rename) {
        if (state.pendingIndex >= 0 && std::size_t(state.pendingIndex) < working.size()) {
            working[std::size_t(state.pendingIndex)].name.assign(state.nameText.c_str());
            state.selected = state.pendingIndex;
            state.pendingIndex = -1;
        }
        state.mode = EditMode::None;
    }

    kbxlog::debug(u"Load Address File:Call");
    // With no entries to choose from, a property takes the page's text directly, while the user
    // default only loses its address name.
    if (working.empty()) {
        if (!state.property) {
            if (state.userDefault)
                state.userDefault->returnAddress.name.assign(u"");
        } else {
            writePropertyText(state);
        }
        clearSaved(state.savedList);
        return outcome;
    }
    int index = state.selected;
    // No selection but a remembered row: with selected -1 and pendingIndex 2, entry 2 is written
    // and the saved list stays untouched. In the other cases the saved list is emptied here and
    // refilled at the end, so workingList and savedList must be two different vectors.
    const bool fromPending = index < 0 && state.pendingIndex >= 0;
    if (fromPending)
        index = state.pendingIndex;
    else
        clearSaved(state.savedList);
    if (index >= 0 && std::size_t(index) < working.size()) {
        // An empty text changes neither the entry nor the record; the list is still published
        // below.
        if (state.editText.length() > 0) {
            if (state.mask)
                state.mask[1] |= kReturnAddress;
            // A reference, so the edited text also lands in the working list and is published with
            // it.
            ReturnAddress& entry = working[std::size_t(index)];
            entry.text = state.editText;
            AddressProperty* target = state.property ? state.property : state.userDefault;
            if (target) {
                target->returnAddress = entry;
                if (state.mask)
                    extendMaskForBoxes(state.mask[0], state.boxes);
                std::int32_t run = 0;
                copyCharacterFont(*target, entry.text.getAttribute(0, &run), state.mask);
            }
        }
    } else if (!state.property) {
        if (state.userDefault)
            state.userDefault->returnAddress.name.assign(u"");
    } else {
        writePropertyText(state);
    }
    // The same condition as for the clearing above; copying without it would add the entries a
    // second time.
    if (!fromPending && state.savedList) {
        for (const ReturnAddress& entry : working) {
            kbxlog::debug(u"Add Return-Address:Call");
            state.savedList->push_back(entry);
        }
    }
    return outcome;
}

} // namespace retaddrpage
