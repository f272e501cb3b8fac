// The return-address page's decisions without its controls: editable or not by the mask, the container's OK
// while the text is empty, the mask rules, restyling a whole text, and the apply request as a table.

#include "app/editing/ReturnAddressPageLogic.h"

#include <gtest/gtest.h>

using namespace retaddrpage;

namespace {

// Makes an entry whose characters are initialised with one font look. The loop in
// ApplyRequestAsATable also calls it with an empty name when just the styled text is wanted.
ReturnAddress entry(const char16_t* name, const char16_t* text) {
    ReturnAddress a;
    a.name.assign(name);
    KBXStringAttribute look;
    look.faceName.assign(u"DejaVu Sans");
    look.fullName.assign(u"DejaVu Sans");
    a.text.initialize(text, &look);
    return a;
}

// getText() can give null, and building a string from a null pointer is undefined, so null becomes
// an empty string. A text that was never set and one that is empty therefore compare equal in
// these tests.
std::u16string textOf(const KBXString& s) {
    return s.getText() ? std::u16string(s.getText()) : std::u16string();
}

} // namespace

TEST(ReturnAddressPageLogic, EditableAndTheContainersOk) {
    std::uint32_t single[2] = {0, kSingleObject};
    // Element 0 is the low mask word and element 1 the high one. Here each bit except
    // kSingleObject is set, so the page must be judged by that bit alone, however many fields the
    // objects share.
    std::uint32_t several[2] = {0xFFFFFFFF, ~kSingleObject};
    // The default settings dialog passes no mask at all, and that counts as editable.
    EXPECT_TRUE(returnAddressEditable(nullptr));
    EXPECT_TRUE(returnAddressEditable(single));
    EXPECT_FALSE(returnAddressEditable(several)) << "several objects, equal or not";
    // The inputs of the two-step decision. An ok without a value means that the container's button
    // must not be touched, which differs from false, where it is disabled.
    struct Row {
        bool empty;
        bool mask;
        EditMode mode;
        bool multiple;
        std::optional<bool> ok;
    } const rows[] = {
        {true, true, EditMode::None, false, false}, // property dialog: empty text blocks
        {false, true, EditMode::None, false, true},
        {true, false, EditMode::None, false, true}, // default settings: only a pending name blocks
        {true, false, EditMode::New, false, false},
        {true, false, EditMode::Rename, false, false},
        {true, true, EditMode::None, true, std::nullopt}, // several objects: left as it is
        {false, true, EditMode::None, true, true},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // The two functions are chained: blocking() weighs the empty text against mask and mode,
        // and its answer is then turned into the OK state. In row 2 the text is empty, but without
        // a mask and with no pending name nothing blocks, so OK is on; in row 3 the mode New makes
        // the same text block. With several objects a block gives no value, while a text that
        // doesn't block still switches OK on.
        const bool b = blocking(rows[i].empty, rows[i].mask ? single : nullptr, rows[i].mode);
        EXPECT_EQ(containerOkAfterTextChange(b, rows[i].multiple), rows[i].ok) << "row " << i;
    }
}

TEST(ReturnAddressPageLogic, MaskRulesAndRestyling) {
    Boxes boxes;
    boxes.face = u"DejaVu Serif";
    boxes.style = 2;
    boxes.sizeText = u"20";
    boxes.alignment = 1;
    // Character set 0 is a real choice, so a separate flag has to tell it from a box with nothing
    // selected.
    boxes.charSetSelected = true;
    boxes.charSet = 0;
    std::uint32_t low = 0;
    extendMaskForBoxes(low, boxes);
    // No box stands for kFullFace: it comes along with the face or the style. Six bits therefore
    // result from five filled boxes.
    EXPECT_EQ(low, kFace | kFullFace | kStyle | kSize | kHorizontal | kCharSet);
    // The font rule: the style brings the full face; the character set needs the face bit.
    Boxes styleAndSet;
    styleAndSet.style = 1;
    styleAndSet.charSetSelected = true;
    // The functions add bits to the mask they are given. Without this reset, bits from the case
    // before would hide one that was not set.
    low = 0;
    extendMaskForFont(low, styleAndSet);
    EXPECT_EQ(low, kStyle | kFullFace);
    Boxes none;
    low = 0;
    extendMaskForBoxes(low, none);
    EXPECT_EQ(low, 0u) << "boxes without values set nothing";

    KBXString text;
    // The carriage return is a character with its own attribute, so the text has four attributes
    // and the loop below also checks the paragraph mark.
    text.initialize(u"ab\rc");
    RestyleAllCharacters(text, boxes);
    EXPECT_EQ(textOf(text), u"ab\rc");
    for (const KBXStringAttribute& a : text.attributes()) {
        EXPECT_EQ(a.faceName.view(), u"DejaVu Serif");
        // The boxes hold just a face, so restyling has to write it to both names; otherwise the
        // old full name would stay beside the new face.
        EXPECT_EQ(a.fullName.view(), u"DejaVu Serif");
        EXPECT_EQ(a.fontStyle, 2);
        EXPECT_EQ(a.pointSize, 20);
        // The alignment box's index is turned into the stored code by adding 101: index 1 gives
        // 102.
        EXPECT_EQ(a.horizontalAlign, 102);
        EXPECT_EQ(a.charSet, 0u);
    }
    // Only the masked fields of the first character reach the record.
    AddressProperty record;
    const std::uint32_t mask[2] = {kStyle | kSize, 0};
    copyCharacterFont(record, text.attributes()[0], mask);
    EXPECT_EQ(record.fontStyle, 2);
    EXPECT_EQ(record.pointSize, 20);
    // The character now has a face and alignment 102, but neither bit is in the mask, so the
    // record keeps its initial empty face and 101.
    EXPECT_TRUE(record.faceName.view().empty());
    EXPECT_EQ(record.horizontalAlign, 101);
}

TEST(ReturnAddressPageLogic, ApplyRequestAsATable) {
    // One apply request and what must be left behind. With property false the page runs as in the
    // default settings: no property and no mask are handed over, and the user default is the
    // record looked at. An index of -1 means no entry. In the second row nothing is selected but
    // pending is 1, so the property takes the name of entry 1, "B", with the typed text "mine",
    // and the saved list stays {"old"}.
    struct Row {
        const char* what;
        bool property;
        bool multiple;
        std::vector<ReturnAddress> working;
        int selected, pending;
        EditMode mode;
        const char16_t* name;
        const char16_t* typed;
        int result;
        std::vector<std::u16string> savedAfter; // the settings' list (it starts as {"old"})
        const char16_t* nameAfter;              // the record's return address
        const char16_t* textAfter;
        bool addressBit;
    };
    // Shared by several rows. The loop copies the list for each run, because apply can add or
    // rename entries and later rows must start from A and B again.
    const std::vector<ReturnAddress> two = {entry(u"A", u"alpha"), entry(u"B", u"beta")};
    const Row rows[] = {
        {"several objects: the text restyled, the list published",
         true,
         true,
         two,
         -1,
         -1,
         EditMode::None,
         u"",
         u"",
         0,
         {u"A", u"B"},
         u"P",
         u"own",
         true},
        {"one object's own text: only the property changes",
         true,
         false,
         two,
         -1,
         1,
         EditMode::None,
         u"",
         u"mine",
         0,
         {u"old"},
         u"B",
         u"mine",
         true},
        {"an entry selected with an empty text: the property keeps its own",
         true,
         false,
         two,
         0,
         -1,
         EditMode::None,
         u"",
         u"",
         0,
         {u"A", u"B"},
         u"P",
         u"own",
         false},
        {"an entry selected: it becomes the property's",
         true,
         false,
         two,
         0,
         -1,
         EditMode::None,
         u"",
         u"hi",
         0,
         {u"A", u"B"},
         u"A",
         u"hi",
         true},
        {"a new name already listed: refused, the container stays open",
         true,
         false,
         two,
         -1,
         -1,
         EditMode::New,
         u"A",
         u"x",
         -1,
         {u"old"},
         u"P",
         u"own",
         false},
        {"a new entry on an empty list",
         true,
         false,
         {},
         -1,
         -1,
         EditMode::New,
         u"Home",
         u"street",
         0,
         {u"Home"},
         u"Home",
         u"street",
         true},
        {"default settings with no entries: the default's name is emptied",
         false,
         false,
         {},
         -1,
         -1,
         EditMode::None,
         u"",
         u"",
         0,
         {},
         u"",
         u"own",
         false},
        {"a rename completed by apply",
         true,
         false,
         two,
         1,
         1,
         EditMode::Rename,
         u"Work",
         u"beta",
         0,
         {u"A", u"Work"},
         u"Work",
         u"beta",
         true},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        AddressProperty property, userDefault;
        // Both records start as "P" with the text "own", names that no working list contains, so a
        // record that apply left alone can be told from one it wrote.
        property.returnAddress = entry(u"P", u"own");
        userDefault.returnAddress = entry(u"P", u"own");
        std::vector<ReturnAddress> working = row.working;
        std::vector<ReturnAddress> saved = {entry(u"old", u"o")};
        // kReturnAddress is clear at the start in every row, so finding it afterwards proves that
        // apply set it.
        std::uint32_t mask[2] = {0, row.multiple ? 0u : kSingleObject};
        ApplyState state;
        state.property = row.property ? &property : nullptr;
        state.userDefault = &userDefault;
        state.mask = row.property ? mask : nullptr;
        state.multipleObjects = row.multiple;
        state.mode = row.mode;
        state.nameText = row.name;
        state.selected = row.selected;
        state.pendingIndex = row.pending;
        // Apply works on the first list and publishes it to the second. Since they start with
        // different names, savedAfter shows whether publishing took place: a refused request must
        // still show "old".
        state.workingList = &working;
        state.savedList = &saved;
        state.editText = entry(u"", row.typed).text;
        // The style is the one box with a value, which gives the several-objects row something to
        // find on each character of the restyled text.
        state.boxes.style = 2;
        const ApplyOutcome outcome = applyRequest(state);
        EXPECT_EQ(outcome.result, row.result) << "row " << i << ": " << row.what;
        EXPECT_EQ(outcome.duplicateName, row.result == -1) << "row " << i;
        std::vector<std::u16string> names;
        for (const ReturnAddress& a : saved)
            names.push_back(a.name.str());
        EXPECT_EQ(names, row.savedAfter) << "row " << i << ": " << row.what;
        const AddressProperty& written = row.property ? property : userDefault;
        EXPECT_EQ(written.returnAddress.name.view(), std::u16string_view(row.nameAfter))
            << "row " << i << ": " << row.what;
        EXPECT_EQ(textOf(written.returnAddress.text), row.textAfter) << "row " << i << ": " << row.what;
        EXPECT_EQ((mask[1] & kReturnAddress) != 0, row.addressBit) << "row " << i << ": " << row.what;
        if (row.multiple) {
            for (const KBXStringAttribute& a : property.returnAddress.text.attributes())
                EXPECT_EQ(a.fontStyle, 2) << "row " << i << ": restyled by the boxes";
        }
        // A refusal must not end the naming: the mode stays New, so the user can correct the name
        // and apply again.
        if (row.result == -1) {
            EXPECT_EQ(state.mode, EditMode::New) << "row " << i;
        }
    }
}
