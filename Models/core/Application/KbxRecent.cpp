/*
 * Copies, compares and stores one recent-list record: a favorite byte, a key, a data block with
 * its width, height and value, eight texts, a time and a number. Both setData and copyFrom take
 * the block through copyBlock, so each record owns its own bytes, while getData lends them out
 * until the block is replaced or the record goes. The fields pass through serialize and
 * loadSerializeData in one shared order, so a change to either must be matched in the other and in
 * storedSize.
 */
#include "Models/core/Application/KbxRecent.h"

#include "Models/Common/KbxModelLog.h"

#include <bit>
#include <cstring>
#include <new>

namespace {

constexpr const char16_t* kReadFailed = u"[3004] Failed to Read Serialize Data";
constexpr const char16_t* kWriteFailed = u"[3003] Failed to Write Serialize Data";
constexpr std::uint32_t kLogDataCode = 0x20001040;

// A zero-filled block of size + 1 bytes holding a copy of the data; null when memory runs out.
std::unique_ptr<std::uint8_t[]> copyBlock(const std::uint8_t* data, std::uint32_t size) {
    // The size is widened before 1 is added, so with a 64-bit size_t 0xFFFFFFFF gives 0x100000000
    // rather than wrapping to 0. A size of 0 still yields a one-byte block, which keeps an empty
    // block distinct from no block.
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[std::size_t{size} + 1]());
    if (block && size)
        std::memcpy(block.get(), data, size);
    return block;
}

// Runs the virtual getData for its result code alone and throws the outs away; a record without a
// block therefore also logs the read error here.
std::uint32_t checkWithOuts(const KBXRecentInfo& record) {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0, width = 0, height = 0;
    std::int32_t value = 0;
    return record.getData(&data, &size, &width, &height, &value);
}

} // namespace

KBXRecentInfo::~KBXRecentInfo() = default;

void KBXRecentInfo::assign(const KBXRecentInfo& other) {
    if (this != &other)
        copyFrom(other);
}

void KBXRecentInfo::copyFrom(const KBXRecentInfo& other) {
    if (this == &other)
        return;
    favorite_ = other.favorite_;
    key_ = other.key_;
    data_ = other.data_ ? copyBlock(other.data_.get(), other.dataSize_) : nullptr;
    // The size follows the block actually held: if copyBlock returned null it becomes 0, since
    // storedSize adds dataSize_ without looking at data_.
    dataSize_ = data_ ? other.dataSize_ : 0;
    dataWidth_ = other.dataWidth_;
    dataHeight_ = other.dataHeight_;
    dataValue_ = other.dataValue_;
    texts1to4_ = other.texts1to4_;
    time_ = other.time_;
    texts5to8_ = other.texts5to8_;
    number_ = other.number_;
}

std::uint32_t KBXRecentInfo::getData(const std::uint8_t** data, std::uint32_t* size, std::uint32_t* width,
                                     std::uint32_t* height, std::int32_t* value) const {
    if (!data_ || !data) {
        KBX_LOG_ERR(u"[1017] Failed to Read Data", u"", kLogDataCode);
        return kbx::kResultFailure;
    }
    *data = data_.get();
    if (size)
        *size = dataSize_;
    if (width)
        *width = dataWidth_;
    if (height)
        *height = dataHeight_;
    if (value)
        *value = dataValue_;
    return kbx::kResultOk;
}

std::uint32_t KBXRecentInfo::setData(const std::uint8_t* data, const std::uint32_t& size,
                                     const std::uint32_t& width, const std::uint32_t& height,
                                     const std::int32_t& value) {
    if (!data) {
        KBX_LOG_ERR(u"[1018] Failed to Set Data", u"", kLogDataCode);
        return kbx::kResultFailure;
    }
    // The copy is finished before data_ is touched, so running out of memory leaves the old block
    // and its values as they were, and data may even point into the block being replaced.
    auto block = copyBlock(data, size);
    if (!block) {
        KBX_LOG_ERR(u"[1005] Failed to Allocate Memory", u"", kbx::kLogAllocFailed);
        return kbx::kResultNoMemory;
    }
    data_ = std::move(block);
    dataSize_ = size;
    dataWidth_ = width;
    dataHeight_ = height;
    dataValue_ = value;
    return kbx::kResultOk;
}

std::uint32_t RecentLabel::checkData() const {
    return checkWithOuts(*this);
}

std::uint32_t RecentType::checkData() const {
    return checkWithOuts(*this);
}

const char16_t* KBXRecentInfo::getText(int number) const {
    // Numbers count from 1 across two arrays: 4 is texts1to4_[3] and 6 is texts5to8_[1].
    if (number >= 1 && number <= 4)
        return texts1to4_[number - 1].get();
    if (number >= 5 && number <= 8)
        return texts5to8_[number - 5].get();
    return nullptr;
}

void KBXRecentInfo::setText(int number, const char16_t* text) {
    if (number >= 1 && number <= 4)
        texts1to4_[number - 1].assign(text);
    else if (number >= 5 && number <= 8)
        texts5to8_[number - 5].assign(text);
}

std::uint64_t KBXRecentInfo::storedSize() const {
    // Texts take two bytes a unit on top of the fixed part: a key of 3 units, a block of 10 bytes
    // and one text of 5 units give 65 + 6 + 10 + 10 = 91. The sum is 64-bit so that large lengths
    // do not wrap.
    std::uint64_t size = kMinStoredSize + 2 * std::uint64_t{key_.length()} + dataSize_;
    for (const auto& t : texts1to4_)
        size += 2 * std::uint64_t{t.length()};
    for (const auto& t : texts5to8_)
        size += 2 * std::uint64_t{t.length()};
    return size;
}

std::uint32_t KBXRecentInfo::serialize(Serializer& writer) const {
    // The time's 64 bits are relabelled as a double, not converted: a time of 1 becomes the
    // smallest subnormal, not 1.0. A numeric conversion could round values above 2^53.
    const double timeBits = std::bit_cast<double>(time_);
    // Each later step runs only while result is still kResultOk, so the first failure ends the
    // writing and its code is the one returned.
    std::uint32_t result = writer.write(favorite_);
    if (result == kbx::kResultOk)
        result = writer.write(key_);
    if (result == kbx::kResultOk)
        result = writer.write(dataWidth_);
    if (result == kbx::kResultOk)
        result = writer.write(dataHeight_);
    if (result == kbx::kResultOk)
        result = writer.write(dataValue_);
    if (result == kbx::kResultOk)
        result = writer.writeBlob(data_.get(), data_ ? dataSize_ : 0, true);
    for (std::size_t i = 0; result == kbx::kResultOk && i < texts1to4_.size(); ++i)
        result = writer.write(texts1to4_[i]);
    if (result == kbx::kResultOk)
        result = writer.write(timeBits);
    // The time is stored between texts 4 and 5, so the two text loops cannot be merged without
    // changing the stored form.
    for (std::size_t i = 0; result == kbx::kResultOk && i < texts5to8_.size(); ++i)
        result = writer.write(texts5to8_[i]);
    if (result == kbx::kResultOk)
        result = writer.write(number_);
    if (result != kbx::kResultOk)
        KBX_LOG_ERR(kWriteFailed, u"", kbx::kLogWriteFailed);
    return result;
}

std::uint32_t KBXRecentInfo::loadSerializeData(Serializer& reader) {
    std::uint32_t width = 0, height = 0;
    std::int32_t value = 0;
    double timeBits = 0;
    const std::uint8_t* block = nullptr;
    std::uint32_t blockSize = 0;

    std::uint32_t result = reader.read(favorite_);
    if (result == kbx::kResultOk)
        result = reader.read(key_);
    if (result == kbx::kResultOk)
        result = reader.read(width);
    if (result == kbx::kResultOk)
        result = reader.read(height);
    if (result == kbx::kResultOk)
        result = reader.read(value);
    if (result == kbx::kResultOk) {
        // These are set before the blob is read because setData runs only when there is a block; a
        // record stored without one still gets its width, height and value.
        dataWidth_ = width;
        dataHeight_ = height;
        dataValue_ = value;
        result = reader.readBlob(&block, &blockSize);
    }
    // The blob is borrowed from the reader's scratch buffer: copy it before the next string is read.
    if (result == kbx::kResultOk && block)
        result = setData(block, blockSize, width, height, value);
    for (std::size_t i = 0; result == kbx::kResultOk && i < texts1to4_.size(); ++i)
        result = reader.read(texts1to4_[i]);
    if (result == kbx::kResultOk)
        result = reader.read(timeBits);
    // Undoes the bit cast made in serialize, and only after a successful read, so a failed one
    // leaves time_ alone.
    if (result == kbx::kResultOk)
        time_ = std::bit_cast<std::uint64_t>(timeBits);
    for (std::size_t i = 0; result == kbx::kResultOk && i < texts5to8_.size(); ++i)
        result = reader.read(texts5to8_[i]);
    if (result == kbx::kResultOk)
        result = reader.read(number_);
    // A failure inside setData ends up here too, and is then logged twice: once there with its own
    // cause and once as a failed read.
    if (result != kbx::kResultOk)
        KBX_LOG_ERR(kReadFailed, u"", kbx::kLogReadFailed);
    return result;
}

bool operator==(const KBXRecentInfo& a, const KBXRecentInfo& b) {
    if (a.favorite_ != b.favorite_ || !(a.key_ == b.key_) || a.dataWidth_ != b.dataWidth_ ||
        a.dataHeight_ != b.dataHeight_ || a.dataValue_ != b.dataValue_ || a.time_ != b.time_ ||
        a.number_ != b.number_ || a.texts1to4_ != b.texts1to4_ || a.texts5to8_ != b.texts5to8_)
        return false;
    // With a block missing on either side, the records are equal only if both lack one; a block of
    // size 0 does not equal no block.
    if (!a.data_ || !b.data_)
        return !a.data_ && !b.data_;
    // Sizes are compared first, so memcmp never runs past the shorter block.
    return a.dataSize_ == b.dataSize_ && std::memcmp(a.data_.get(), b.data_.get(), a.dataSize_) == 0;
}
