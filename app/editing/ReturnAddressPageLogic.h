#pragma once
// What the return-address page of the property and default-settings dialogs decides, without its controls:
// whether the return address may be edited, when the container's OK is blocked, the field-mask rules at
// apply time, the restyling of a whole text from the format boxes, and the apply request over the page's
// working list. The mask is two words (low, high) as the property dialog keeps it; null in the default
// settings dialog.

#include "Models/core/Label/KbxProperty.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The state of the list's name: only shown, or being typed for a new entry or a rename.
enum class ReturnAddressEditMode { None = 0, New = 1, Rename = 2 };

namespace retaddrpage {

// Low word: the font fields; high word: the return address, and the single-object mark.
inline constexpr std::uint32_t kFace = 0x2, kFullFace = 0x4, kStyle = 0x8, kSize = 0x10, kHorizontal = 0x100,
                               kCharSet = 0x800;
inline constexpr std::uint32_t kReturnAddress = 0x800, kSingleObject = 0x20000;

using EditMode = ReturnAddressEditMode;

// The leading digits of a size text as a number (0 when there are none).
int sizeTextValue(std::u16string_view text);

// The format boxes as the page reads them: a selection or none (-1, empty), the size box's text, and the
// character set the character-set box's name stands for (none when the name is unknown).
struct Boxes {
    std::optional<std::u16string> face;
    int style = -1; // 0 .. 3
    std::u16string sizeText;
    int alignment = -1; // 0 left, 1 centre, 2 right
    bool charSetSelected = false;
    std::optional<std::uint32_t> charSet;
};

// Several objects (a mask without the single-object mark) share no editable return address.
bool returnAddressEditable(const std::uint32_t* mask);
// The page blocks the container's OK while the text is empty and a mask is given or a name is pending.
bool blocking(bool textEmpty, const std::uint32_t* mask, EditMode mode);
// The container's OK after a change of the text: enabled exactly when not blocking, except that a blocking
// page of several objects leaves it as it is (no value).
std::optional<bool> containerOkAfterTextChange(bool isBlocking, bool multipleObjects);

// Every box with a value whose field bit is clear sets it (the face also sets the full face).
void extendMaskForBoxes(std::uint32_t& low, const Boxes& boxes);
// The same before the boxes' font is written into the record: a style also sets the full face, and the
// character set only counts with the face bit set.
void extendMaskForFont(std::uint32_t& low, const Boxes& boxes);
// The record's font fields from a character's attribute: all six without a mask, else those whose bits are
// set.
void copyCharacterFont(AddressProperty& target, const KBXStringAttribute& first, const std::uint32_t* mask);
// One attribute from the boxes over a new attribute (boxes without a value keep its field), given to every
// character; the text is unchanged.
KBXStringAttribute attributeOfBoxes(const Boxes& boxes);
void RestyleAllCharacters(KBXString& text, const Boxes& boxes);

// The page at its apply request.
struct ApplyState {
    AddressProperty* property = nullptr;    // null: the default settings dialog
    AddressProperty* userDefault = nullptr; // the record written without a property
    std::uint32_t* mask = nullptr;
    bool multipleObjects = false;
    EditMode mode = EditMode::None;
    std::u16string nameText; // the list box's text
    int selected = -1;       // the list's selection
    int pendingIndex = -1;
    std::vector<ReturnAddress>* workingList = nullptr; // the list box's items, in order
    std::vector<ReturnAddress>* savedList = nullptr;   // the settings' list
    KBXString editText;                                // what the rich edit reads back as
    Boxes boxes;
};
struct ApplyOutcome {
    int result = 0;             // 0 accepted, -1 the container stays open
    bool duplicateName = false; // the warning of the same name is due
};
// Completes a pending new entry or rename, then writes the chosen entry into the record and, unless only
// an object's own text was edited, publishes the working list.
ApplyOutcome applyRequest(ApplyState& state);

} // namespace retaddrpage
