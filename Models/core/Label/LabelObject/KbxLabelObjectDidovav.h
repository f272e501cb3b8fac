#pragma once
// Object creation. The model makes every object through ObjectDidovavTable, which the application fills at
// start-up with the creators of its drawing classes (each derived from a kind's model class); an entry still
// empty when its kind is asked for gets the model's own creator of the plain model class.

#include "Models/Common/CRefObject.h"
#include "Models/core/Label/LabelObject/KbxLabelObject.h"

#include <array>
#include <cstdint>

// Makes a new object with one reference (held by the result), or null. The argument is the creation argument
// of objectCreate: for a group an optional const std::vector<LabelObject*>* of its first children, for a
// drawing object an optional const std::int32_t* shape; the other kinds ignore it.
using LabelObjectCreator = RefPtr<LabelObject> (*)(const void* creationArgument);

// Filled once at start-up and read on the user-interface thread; not guarded.
extern std::array<LabelObjectCreator, kObjectKindSlots> ObjectDidovavTable;

// The model's own creator of a kind (1 to 7, 10, 11), or null.
LabelObjectCreator modelObjectCreator(std::int32_t kind);

struct LabelPoint {
    float x = 0;
    float y = 0;
};

class LabelObjectDidovav {
public:
    // An object of the kind spanning the two points (position the smaller x and y, size the differences,
    // anchor corner from the drag direction), named by a copy of name (null leaves it null); null when the
    // kind has no creator or the creator fails.
    static RefPtr<LabelObject> objectCreate(LabelPoint first, LabelPoint second, const char16_t* name,
                                            const void* creationArgument, std::int32_t kind);
};
