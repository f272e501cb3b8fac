#pragma once
// The record of a recently used label, template or label type, as the navigation pane fills it and the
// recent-list files store it. The three kinds share one stored form and add no data.

#include "Models/Common/KbxSerializer.h"
#include "Models/Common/ReplaceWideString.h"

#include <array>
#include <cstdint>
#include <memory>

class KBXRecentInfo {
public:
    // A new record: 1 + 4 + 3 x 4 + 4 (empty blob) + 4 x 4 + 8 + 4 x 4 + 4 bytes.
    static constexpr std::uint32_t kMinStoredSize = 65;
    static constexpr int kTextCount = 8;

    KBXRecentInfo() = default;
    KBXRecentInfo(const KBXRecentInfo& other) { copyFrom(other); }
    KBXRecentInfo& operator=(const KBXRecentInfo& other) {
        assign(other);
        return *this;
    }
    virtual ~KBXRecentInfo();

    virtual void assign(const KBXRecentInfo& other);
    void copyFrom(const KBXRecentInfo& other);

    std::uint8_t getFavorite() const { return favorite_; }
    void setFavorite(std::uint8_t favorite) { favorite_ = favorite; }
    const char16_t* getKey() const { return key_.get(); }
    void setKey(const char16_t* key) { key_.assign(key); }

    // 0 with the borrowed block and its values; 0x1000 (logged, outs unchanged) when the record holds no
    // block or data is null. The other outs may be null.
    virtual std::uint32_t getData(const std::uint8_t** data, std::uint32_t* size, std::uint32_t* width,
                                  std::uint32_t* height, std::int32_t* value) const;
    // Stores a copy of size bytes (in a zero-filled block of size + 1); 0x1000 (logged) when data is null.
    virtual std::uint32_t setData(const std::uint8_t* data, const std::uint32_t& size,
                                  const std::uint32_t& width, const std::uint32_t& height,
                                  const std::int32_t& value);
    // Recent labels and label types: the result of getData; templates: nothing (0).
    virtual std::uint32_t checkData() const { return 0; }
    bool hasData() const { return data_ != nullptr; }

    // Texts 1 to 8; another number reads as null and sets nothing.
    const char16_t* getText(int number) const;
    void setText(int number, const char16_t* text);

    std::uint64_t getTime() const { return time_; }
    void setTime(std::uint64_t time) { time_ = time; }
    std::uint32_t getNumber() const { return number_; }
    void setNumber(std::uint32_t number) { number_ = number; }

    std::uint64_t storedSize() const;
    std::uint32_t serialize(Serializer& writer) const;
    // Reads in stored order; at the first failure the fields read so far stay.
    std::uint32_t loadSerializeData(Serializer& reader);

    // Every field and the block's bytes equal (texts by content, null and empty alike, as stored).
    friend bool operator==(const KBXRecentInfo& a, const KBXRecentInfo& b);

private:
    std::uint8_t favorite_ = 0;
    OwnedWideString key_;
    std::unique_ptr<std::uint8_t[]> data_;
    std::uint32_t dataSize_ = 0;
    std::uint32_t dataWidth_ = 0;
    std::uint32_t dataHeight_ = 0;
    std::int32_t dataValue_ = 1;
    std::array<OwnedWideString, 4> texts1to4_;
    std::uint64_t time_ = 0;
    std::array<OwnedWideString, 4> texts5to8_;
    std::uint32_t number_ = 0;
};

class RecentLabel : public KBXRecentInfo {
public:
    std::uint32_t checkData() const override;
};

class RecentFormat : public KBXRecentInfo {};

class RecentType : public KBXRecentInfo {
public:
    std::uint32_t checkData() const override;
};
