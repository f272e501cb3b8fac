#pragma once
// LabelObject: the reference-counted base of every object of a label's tree. An object owns its kind's
// property record (position and rotation in the common part), its box size, its id and its texts. The
// stored form of every kind opens with its kind number, then its property record, the common fields of this
// base and the kind's own data.

#include "Models/Common/CRefObject.h"
#include "Models/Common/KbxSerializer.h"
#include "Models/Common/ReplaceWideString.h"
#include "Models/core/Label/KbxProperty.h"
#include "platform/win32/Win32Types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

// Kind numbers; also the type tag that opens every stored object. Kinds 0, 8 and 9 have no class.
struct LabelObjectKind {
    static constexpr std::int32_t Text = 1;
    static constexpr std::int32_t Picture = 2;
    static constexpr std::int32_t Barcode = 3;
    static constexpr std::int32_t Illust = 4;
    static constexpr std::int32_t Frame = 5;
    static constexpr std::int32_t DateTime = 6;
    static constexpr std::int32_t Address = 7;
    static constexpr std::int32_t Root = 10;
    static constexpr std::int32_t Group = 11;
};

inline constexpr std::size_t kObjectKindSlots = 12;

// 1 to 7, 10 and 11.
constexpr bool isObjectKind(std::int32_t kind) {
    return (kind >= 1 && kind <= 7) || kind == 10 || kind == 11;
}

// Per-kind object counters of the open label: an object made of kind k takes counter[k] as its number;
// adding it to a group with counting raises counter[k]. The label manager clears, saves and restores them.
// Process-wide and single-threaded: one label is edited at a time, on the user-interface thread.
extern std::array<std::uint32_t, kObjectKindSlots> objectSequenceCounters;

// Raises counter[kind] for a kind that has a slot.
void countObjectOfKind(std::int32_t kind);

// Whether the database manager has a database set (both made on first use); field links count only then.
bool labelDatabaseExists();

// Groups nest at most this deep in stored data, so that loading damaged data cannot run out of stack.
inline constexpr std::uint32_t kMaxObjectNesting = 256;
// One load (a label's tree, or a pasted object with what it holds) makes at most this many objects, far
// above any real label, so that a small hostile file cannot make millions of objects.
inline constexpr std::uint32_t kMaxLoadedObjects = 100000;

class LabelObject : public CRefObject {
public:
    // The fixed part of the common fields: width, height, id, anchor corner, number and two text counts.
    static constexpr std::uint32_t kCommonFieldsFixedSize = 40;
    // The smallest stored object: a group without children (tag, common property, common fields, count).
    static constexpr std::uint32_t kSmallestStoredObject = 4 + CommonProperty::kStoredSize + 40 + 4;

    // A record of the kind's class; null when the object was made without a user default of its kind.
    std::unique_ptr<CommonProperty> property;
    float width = 0;  // label units (1/96 inch)
    float height = 0; // label units
    GUID id{};
    OwnedWideString name;       // "Root" for the root; empty from the editing layer; null when just created
    OwnedWideString secondText; // kept, copied, stored and loaded with the object
    std::int32_t anchorCorner = 1; // 1 to 4: the corner the creating drag started from
    std::uint32_t objectNumber = 0;

    LabelObject();
    ~LabelObject() override;

    void dump() override {}
    virtual std::int32_t getObjectKind() const { return 0; }
    virtual bool hasFieldLink() const { return false; }
    virtual std::uint16_t getFieldLinkCount() const { return 0; }

    // Base: the common fields. Every kind writes its whole stored form.
    virtual std::uint32_t serialize(Serializer& writer) const;
    // The exact number of bytes serialize writes.
    virtual std::uint64_t storedSize() const;
    // Null buffer: size becomes the stored size (0x1001 when that does not fit in 32 bits). Otherwise writes
    // into the buffer, with size as its room.
    std::uint32_t serializeToBuffer(std::uint8_t* buffer, std::uint32_t* size) const;
    // Base: the common fields. Every kind reads its own trailing data; groups use countObjects.
    virtual std::uint32_t loadSerializeData(Serializer& reader, bool countObjects);

    // One stored object of any kind, or null (unknown tag, damaged data). The tag read is stored in typeTag
    // when given, also when loading fails.
    static RefPtr<LabelObject> deserialize(Serializer& reader, std::int32_t* typeTag, bool countObjects);

    // The common fields alone, in stored order. A memory reader (a paste) keeps this object's id and number.
    std::uint32_t loadCommonFields(Serializer& reader);
    std::uint64_t commonFieldsSize() const;

protected:
    // A record of the kind's class with its defaults: what an object without one is loaded into and stored
    // with.
    virtual std::unique_ptr<CommonProperty> makeDefaultProperty() const;
    // The kind's part of the property record, after the common part.
    virtual std::uint32_t loadPropertyPart(Serializer& reader);

    // The kind's construction: the user default property of the kind when the settings manager holds one,
    // and the object number from the kind's counter.
    void initializeKind(std::int32_t kind, std::u16string_view debugLine);

    // The kind number, the property record and the common fields; each failed step logged in the caller's
    // source file.
    std::uint32_t serializeHead(Serializer& writer, const char* sourceFile) const;
    // 4 + the property's stored size + the common fields.
    std::uint64_t headStoredSize() const;

    template <typename P> P* propertyAs() const { return dynamic_cast<P*>(property.get()); }

    // Loading an object of a known kind whose tag stands at the reader's position (not looked at).
    static RefPtr<LabelObject> loadKind(Serializer& reader, std::int32_t kind, bool countObjects);
};

// Logs the model's read and write failures of label objects in the caller's source file.
void logObjectWriteFailure(const char* sourceFile, int line);
void logObjectReadFailure(const char* sourceFile, int line);
#define KBX_LOG_OBJECT_WRITE_FAILED() logObjectWriteFailure(__FILE_NAME__, __LINE__)
#define KBX_LOG_OBJECT_READ_FAILED() logObjectReadFailure(__FILE_NAME__, __LINE__)

void logObjectAllocFailure(const char* sourceFile, int line);

// A creator's body: a new T with its first reference, or null (logged in the creator's source file) when
// memory cannot be had.
template <typename T, typename... A>
RefPtr<LabelObject> createObjectLogged(const char* sourceFile, int line, A&&... arguments) {
    try {
        return RefPtr<LabelObject>::adopt(new T(std::forward<A>(arguments)...));
    } catch (const std::bad_alloc&) {
        logObjectAllocFailure(sourceFile, line);
        return nullptr;
    }
}
