/*
 * Builds version blocks and looks values up in them by path. Reading goes through find, which
 * descends from the root one path part at a time and has readNode check each node's bounds against
 * its parent before its contents are used. Building goes through Writer, where begin leaves a
 * node's length open and end fills it in once the children are written. Offsets count from the
 * start of the block, and so does the 4-byte alignment.
 */
#include "Models/Common/win/VersionInfoBlock.h"

namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kFixedFileInfoSize = 52;

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
std::size_t align4(std::size_t n) {
    return (n + 3) & ~std::size_t(3);
}

// Reads low byte first and checks no bounds; callers make sure that two bytes are there.
std::uint16_t word(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}

struct Node {
    std::size_t start = 0;
    std::size_t end = 0; // start + length, within the block
    std::uint16_t valueLength = 0;
    std::uint16_t type = 0;
    std::u16string key;
    std::size_t valueStart = 0;
    std::size_t valueBytes = 0;
    std::size_t childrenStart = 0;
};

// One node at `at` whose bytes must lie within [at, limit).
std::optional<Node> readNode(std::span<const std::uint8_t> b, std::size_t at, std::size_t limit) {
    if (limit > b.size() || at + kHeaderSize > limit)
        return std::nullopt;
    Node n;
    n.start = at;
    const std::uint16_t length = word(b, at);
    // The minimum length also keeps the sibling walk in find moving: a node of length 0 would be
    // read again forever.
    if (length < kHeaderSize || at + length > limit)
        return std::nullopt;
    n.end = at + length;
    n.valueLength = word(b, at + 2);
    n.type = word(b, at + 4);
    std::size_t p = at + kHeaderSize;
    for (;;) {
        // A key without its terminating zero inside the node makes the node invalid.
        if (p + 2 > n.end)
            return std::nullopt;
        const char16_t c = word(b, p);
        p += 2;
        if (c == 0)
            break;
        n.key.push_back(c);
    }
    // A node's length may leave out the padding at its end, so the aligned offset is held back to
    // the node's end.
    n.valueStart = std::min(align4(p), n.end);
    // Text values are counted in UTF-16 units, binary ones in bytes: "1.0" with its zero has
    // length 4 and takes 8 bytes.
    n.valueBytes = n.type == 1 ? std::size_t(n.valueLength) * 2 : n.valueLength;
    if (n.valueStart + n.valueBytes > n.end)
        n.valueBytes = n.end - n.valueStart; // some writers count bytes for text values too
    n.childrenStart = std::min(align4(n.valueStart + n.valueBytes), n.end);
    return n;
}

// Only the letters a to z are folded; other characters must match exactly.
bool sameKey(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    auto fold = [](char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

// Empty parts are skipped, so a leading backslash does no harm and an empty path gives the root,
// whose own key is not compared. The first matching child wins. A damaged child ends the search
// among its siblings, since its length cannot be relied on to find the next one.
std::optional<Node> find(std::span<const std::uint8_t> b, std::u16string_view path) {
    auto node = readNode(b, 0, b.size());
    std::size_t i = 0;
    while (node && i <= path.size()) {
        std::size_t j = path.find(u'\\', i);
        if (j == std::u16string_view::npos)
            j = path.size();
        const std::u16string_view part = path.substr(i, j - i);
        i = j + 1;
        if (part.empty())
            continue;
        std::optional<Node> found;
        for (std::size_t at = node->childrenStart; at + kHeaderSize <= node->end;) {
            auto child = readNode(b, at, node->end);
            if (!child)
                break;
            if (sameKey(child->key, part)) {
                found = child;
                break;
            }
            // The next sibling starts at the aligned offset: after a child ending at 70 it is read
            // at 72.
            at = align4(child->end);
        }
        node = found;
    }
    return node;
}

class Writer {
public:
    std::vector<std::uint8_t> bytes;

    // Padding comes before the start is taken, so it counts towards the parent and not towards
    // this node. The returned start must go to end after the value and all children are written;
    // the length stays 0 until then.
    std::size_t begin(std::u16string_view key, std::uint16_t valueLength, std::uint16_t type) {
        pad();
        const std::size_t start = bytes.size();
        put16(0);
        put16(valueLength);
        put16(type);
        for (char16_t c : key)
            put16(c);
        put16(0);
        pad();
        return start;
    }
    void end(std::size_t start) {
        const std::size_t length = bytes.size() - start;
        bytes[start] = std::uint8_t(length);
        bytes[start + 1] = std::uint8_t(length >> 8);
    }
    void put16(std::uint16_t v) {
        bytes.push_back(std::uint8_t(v));
        bytes.push_back(std::uint8_t(v >> 8));
    }
    void put32(std::uint32_t v) {
        put16(std::uint16_t(v));
        put16(std::uint16_t(v >> 16));
    }
    void pad() {
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
};

} // namespace

std::vector<std::uint8_t> VersionInfoBlock::build(const std::vector<std::uint32_t>& translations,
                                                  const std::vector<StringTable>& tables) {
    Writer w;
    const std::size_t root = w.begin(u"VS_VERSION_INFO", kFixedFileInfoSize, 0);
    w.bytes.insert(w.bytes.end(), kFixedFileInfoSize, 0);
    const std::size_t sfi = w.begin(u"StringFileInfo", 0, 1);
    for (const StringTable& table : tables) {
        const std::size_t st = w.begin(table.key, 0, 1);
        for (const auto& [key, value] : table.strings) {
            // The length counts the terminating zero but is in characters, as the node is text.
            const std::size_t s = w.begin(key, std::uint16_t(value.size() + 1), 1);
            for (char16_t c : value)
                w.put16(c);
            w.put16(0);
            w.end(s);
        }
        w.end(st);
    }
    w.end(sfi);
    const std::size_t vfi = w.begin(u"VarFileInfo", 0, 1);
    // This node is binary, so its length is in bytes: two translations give 8.
    const std::size_t var = w.begin(u"Translation", std::uint16_t(translations.size() * 4), 0);
    for (std::uint32_t t : translations)
        w.put32(t);
    w.end(var);
    w.end(vfi);
    w.end(root);
    return w.bytes;
}

// A value holding only its terminating zero gives an empty text, while a value of no bytes gives
// no result. Text ends at the first zero or at the value's end, so a missing terminator is
// accepted.
std::optional<std::u16string> VersionInfoBlock::queryText(std::span<const std::uint8_t> block,
                                                          std::u16string_view path) {
    const auto node = find(block, path);
    if (!node || node->valueBytes < 2)
        return std::nullopt;
    std::u16string text;
    for (std::size_t p = node->valueStart; p + 2 <= node->valueStart + node->valueBytes; p += 2) {
        const char16_t c = word(block, p);
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

std::vector<std::uint32_t> VersionInfoBlock::translations(std::span<const std::uint8_t> block) {
    std::vector<std::uint32_t> out;
    const auto node = find(block, u"\\VarFileInfo\\Translation");
    if (!node)
        return out;
    // The low word comes first: 0x0409 followed by 0x04B0 gives 0x04B00409. Leftover bytes that do
    // not fill four are ignored.
    for (std::size_t p = node->valueStart; p + 4 <= node->valueStart + node->valueBytes; p += 4)
        out.push_back(std::uint32_t(word(block, p)) | (std::uint32_t(word(block, p + 2)) << 16));
    return out;
}
