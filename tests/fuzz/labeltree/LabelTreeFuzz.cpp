// libFuzzer target over Label.bin: the file header, the label and its whole object tree, read from a file as
// an open reads it. Checked besides the sanitizers' own findings: a label that loads writes a body that
// loads again and writes the very same bytes.

#include "FuzzSupport.h"
#include "ModelSupport.h"

#include "Models/Common/KbxSerializer.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/Label/KbxLabel.h"
#include "Models/core/Label/LabelObject/KbxLabelObject.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {

using kbxfuzz::Bytes;
using kbxfuzz::require;

// A file reader over a private in-memory file holding the bytes.
class MemoryFile {
public:
    explicit MemoryFile(const Bytes& bytes) : fd_(::memfd_create("label-bin", 0)) {
        require(fd_ >= 0, "no memory file");
        require(bytes.empty() ||
                    ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
                "memory file not written");
        ::lseek(fd_, 0, SEEK_SET);
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// As the label manager reads Label.bin: the header (a reader needs version byte 0 = 1), then the label.
std::unique_ptr<Label> readLabelBin(const Bytes& bytes) {
    MemoryFile file(bytes);
    auto reader = Serializer::fileReader(file.fd());
    std::array<std::uint8_t, 4> magic{}, version{};
    std::uint32_t kind = 0, reserved = 0;
    if (reader.readRaw(magic.data(), 4) != 0 || reader.readRaw(version.data(), 4) != 0 ||
        reader.read(kind) != 0 || reader.read(reserved) != 0 || version[0] != LabelFileHeader::kVersion[0])
        return nullptr;
    reader.setFormatVersion(version);
    return Label::deserialize(reader);
}

// Each seed is checked to load, so that a writer and its reader that drift apart are noticed here too.
void writeSeed(const std::filesystem::path& folder, const char* name, const Bytes& bytes) {
    require(readLabelBin(bytes) != nullptr, "a sample label does not load");
    kbxfuzz::writeSeed(folder, name, bytes);
}

void writeSeeds(const std::filesystem::path& folder) {
    require(kbxfuzz::startLabelModel(), "the delivered label types are missing");
    LabelManager* manager = LabelManager::GetInstance();
    manager->createLabel(40001, 1101, 1201, 0, 0);
    writeSeed(folder, "empty", kbxfuzz::labelBinBytes(*manager->getCurrentLabel(), false));
    writeSeed(folder, "every-kind", kbxfuzz::labelBinBytes(kbxfuzz::buildEveryKindLabel(false), false));
    writeSeed(folder, "linked-template", kbxfuzz::labelBinBytes(kbxfuzz::buildEveryKindLabel(true), true));
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    objectSequenceCounters = {};
    std::unique_ptr<Label> label = readLabelBin(Bytes(data, data + size));
    if (!label)
        return 0;
    require(label->root != nullptr, "a label loaded without its root");
    label->root->hasFieldLink();
    const Bytes first = kbxfuzz::labelBinBytes(*label, false);
    require(first.size() - LabelFileHeader::kStoredSize == label->storedSize(), "stored size differs");
    std::unique_ptr<Label> again = readLabelBin(first);
    require(again != nullptr, "a written label does not load");
    require(kbxfuzz::labelBinBytes(*again, false) == first, "a written label loads as another");
    return 0;
}
