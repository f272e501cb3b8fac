#pragma once
// The state of one entry of the navigation bar, kept in the two settings blocks of the application
// preferences. What the values mean is the navigation bar's business; here they are kept, copied and stored.

#include "Models/Common/KbxSerializer.h"
#include "Models/Common/ReplaceWideString.h"

#include <cstdint>
#include <memory>

class KBXNavigationToolbar {
public:
    // Smallest stored record: three values and an empty name.
    static constexpr std::uint32_t kMinStoredSize = 4 + 1 + 4 + 4;

    std::int32_t value1 = 1;
    std::uint8_t flag = 1;
    std::int32_t value2 = 1;
    OwnedWideString name;

    KBXNavigationToolbar() = default;
    KBXNavigationToolbar(const KBXNavigationToolbar&) = default;
    KBXNavigationToolbar(KBXNavigationToolbar&&) = default;
    KBXNavigationToolbar& operator=(const KBXNavigationToolbar&) = default;
    KBXNavigationToolbar& operator=(KBXNavigationToolbar&&) = default;
    virtual ~KBXNavigationToolbar() = default;

    friend bool operator==(const KBXNavigationToolbar& a, const KBXNavigationToolbar& b) {
        return a.value1 == b.value1 && a.flag == b.flag && a.value2 == b.value2 && a.name == b.name;
    }

    std::uint64_t storedSize() const { return kMinStoredSize + 2 * std::uint64_t{name.length()}; }
    // value 1, flag, value 2, name; the first failing write is returned.
    std::uint32_t serialize(Serializer& writer) const;
    // The same order; at a failure the fields read so far stay.
    std::uint32_t loadSerializeData(Serializer& reader);
    // A new record read from the stream, or null when the data fails.
    static std::unique_ptr<KBXNavigationToolbar> create(Serializer& reader);
};
