#pragma once
// Writes small TIFF pictures of the subset the picture resources use, in either byte order, with entries
// that can be bent to make hostile files. Shared by the tests and the fuzz target's seeds.

#include <cstdint>
#include <vector>

namespace tifftest {

struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t value;               // the field, or the offset of extra when that is given
    std::vector<std::uint8_t> extra{}; // data stored after the directory, in file order already
};

struct Picture {
    bool bigEndian = false;
    std::vector<Entry> entries;
    std::uint32_t nextDirectory = 0;
    std::uint16_t version = 42;
};

inline void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v, bool big) {
    out[at] = static_cast<std::uint8_t>(big ? v >> 8 : v);
    out[at + 1] = static_cast<std::uint8_t>(big ? v : v >> 8);
}

inline void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (big ? 24 - 8 * i : 8 * i));
}

inline std::vector<std::uint8_t> short16(std::initializer_list<std::uint16_t> values, bool big) {
    std::vector<std::uint8_t> out(values.size() * 2);
    std::size_t i = 0;
    for (std::uint16_t v : values)
        put16(out, 2 * i++, v, big);
    return out;
}

inline std::vector<std::uint8_t> rational(std::uint32_t numerator, std::uint32_t denominator, bool big) {
    std::vector<std::uint8_t> out(8);
    put32(out, 0, numerator, big);
    put32(out, 4, denominator, big);
    return out;
}

// Header, one directory at offset 8, then each entry's extra data and the pixels (tag 273 points at them
// unless the entry list gives its own offset).
inline std::vector<std::uint8_t> write(const Picture& p, const std::vector<std::uint8_t>& pixels) {
    const bool big = p.bigEndian;
    std::vector<std::uint8_t> out(8 + 2 + 12 * p.entries.size() + 4);
    out[0] = out[1] = big ? 'M' : 'I';
    put16(out, 2, p.version, big);
    put32(out, 4, 8, big);
    put16(out, 8, static_cast<std::uint32_t>(p.entries.size()), big);
    std::vector<std::size_t> extraAt;
    for (const Entry& e : p.entries) {
        extraAt.push_back(out.size());
        out.insert(out.end(), e.extra.begin(), e.extra.end());
    }
    const std::size_t pixelsAt = out.size();
    out.insert(out.end(), pixels.begin(), pixels.end());
    for (std::size_t k = 0; k < p.entries.size(); ++k) {
        const Entry& e = p.entries[k];
        const std::size_t at = 10 + 12 * k;
        put16(out, at, e.tag, big);
        put16(out, at + 2, e.type, big);
        put32(out, at + 4, e.count, big);
        std::uint32_t value = e.value;
        if (!e.extra.empty())
            value = static_cast<std::uint32_t>(extraAt[k]);
        else if (e.tag == 273 && e.value == 0)
            value = static_cast<std::uint32_t>(pixelsAt);
        // A short alone sits in the first two bytes of its field.
        if (e.extra.empty() && e.type == 3 && e.count == 1) {
            put32(out, at + 8, 0, big);
            put16(out, at + 8, value, big);
        } else {
            put32(out, at + 8, value, big);
        }
    }
    put32(out, 10 + 12 * p.entries.size(), p.nextDirectory, big);
    return out;
}

// An uncompressed picture of width x height with samples of 8 bits (3 or 4), at xResolution/1 dpi when
// given.
inline Picture rgb(int width, int height, int samples, bool big = false, std::uint32_t xResolution = 0) {
    Picture p;
    p.bigEndian = big;
    p.entries = {{256, 3, 1, static_cast<std::uint32_t>(width)},
                 {257, 3, 1, static_cast<std::uint32_t>(height)},
                 samples == 4 ? Entry{258, 3, 4, 0, short16({8, 8, 8, 8}, big)}
                              : Entry{258, 3, 3, 0, short16({8, 8, 8}, big)},
                 {259, 3, 1, 1},
                 {273, 4, 1, 0},
                 {277, 3, 1, static_cast<std::uint32_t>(samples)}};
    if (xResolution)
        p.entries.push_back({282, 5, 1, 0, rational(xResolution, 1, big)});
    return p;
}

} // namespace tifftest
