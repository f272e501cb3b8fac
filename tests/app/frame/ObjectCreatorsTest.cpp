// The creators of the application's object creation table: every kind is made as its drawable class.

#include "Models/Common/KbxModelLog.h"
#include "app/frame/DrawableObjectCreators.h"
#include "app/render/CWinLabelObject.h"

#include <gtest/gtest.h>

// Clears the global creator table, fills it, and makes one object of each listed kind through the
// factory, checking its kind, reference count and drawable side. The root is made last because its
// entry has to be still empty after the fill.
TEST(ObjectCreators, EveryKindIsMadeAsItsDrawableClass) {
    // Entries left by an earlier test would otherwise hide a creator that was not filled in.
    ObjectDidovavTable = {};
    FillObjectCreators();
    for (std::size_t empty : {0u, 8u, 9u, 10u})
        EXPECT_EQ(ObjectDidovavTable[empty], nullptr) << "entry " << empty << " is the model's";
    // Kind 4 receives its shape through an untyped pointer; the other rows pass null.
    const std::int32_t shape = 3;
    struct Row {
        std::int32_t kind;
        const void* argument;
    };
    const Row rows[] = {{1, nullptr}, {2, nullptr}, {3, nullptr}, {4, &shape},
                        {5, nullptr}, {6, nullptr}, {7, nullptr}, {11, nullptr}};
    for (const Row& row : rows) {
        RefPtr<LabelObject> object =
            LabelObjectDidovav::objectCreate({1, 2}, {41, 32}, u"", row.argument, row.kind);
        ASSERT_TRUE(object) << "kind " << row.kind;
        EXPECT_EQ(object->getObjectKind(), row.kind);
        EXPECT_EQ(object->refCount(), 1u) << "kind " << row.kind << ": the caller holds the only reference";
        CWinLabelObject* drawing = CWinLabelObject::from(object.get());
        ASSERT_NE(drawing, nullptr) << "kind " << row.kind;
        EXPECT_FALSE(drawing->IsSelected()) << "kind " << row.kind << ": a new object is selected nowhere";
    }
    // The root is the model's own, filled on first use.
    RefPtr<LabelObject> root =
        LabelObjectDidovav::objectCreate({}, {}, u"Root", nullptr, LabelObjectKind::Root);
    ASSERT_TRUE(root);
    EXPECT_NE(ObjectDidovavTable[10], nullptr);
    // The root has no drawable side, so callers of from must expect null.
    EXPECT_EQ(CWinLabelObject::from(root.get()), nullptr);
    // The table outlives this test, so it is left empty.
    ObjectDidovavTable = {};
}
