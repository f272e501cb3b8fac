// libFuzzer target over the private clipboard block of label objects, which any program may put on the
// clipboard. Checked besides the sanitizers' own findings: a block that reads gives objects that write a
// block that reads again to as many objects.

#include "FuzzSupport.h"
#include "ModelSupport.h"

#include "Models/core/Label/KbxLabel.h"
#include "Models/core/Label/LabelObject/KbxLabelObject.h"
#include "app/frame/ObjectClipboard.h"

namespace {

using kbxfuzz::Bytes;
using kbxfuzz::require;

std::vector<LabelObject*> objectsOf(const std::vector<objectclipboard::Item>& items) {
    std::vector<LabelObject*> objects;
    for (const auto& item : items)
        objects.push_back(item.object.get());
    return objects;
}

void writeSeeds(const std::filesystem::path& folder) {
    require(kbxfuzz::startLabelModel(), "the delivered label types are missing");
    Label& label = kbxfuzz::buildEveryKindLabel(false);
    std::vector<LabelObject*> objects;
    for (const auto& object : label.root->objects())
        objects.push_back(object.get());
    Bytes block;
    require(objectclipboard::write(objects, block), "the sample objects do not write");
    std::vector<objectclipboard::Item> items;
    require(objectclipboard::read(block.data(), block.size(), false, items), "a sample block does not read");
    kbxfuzz::writeSeed(folder, "every-kind", block);
    require(objectclipboard::write({objects.front(), nullptr}, block), "a block with an empty entry");
    kbxfuzz::writeSeed(folder, "one-and-empty", block);
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    objectSequenceCounters = {};
    std::vector<objectclipboard::Item> items;
    if (!objectclipboard::read(data, size, false, items)) {
        require(items.empty(), "a refused block left objects");
        return 0;
    }
    Bytes again;
    if (!objectclipboard::write(objectsOf(items), again))
        return 0;
    std::vector<objectclipboard::Item> reread;
    require(objectclipboard::read(again.data(), again.size(), false, reread),
            "a written block does not read");
    require(reread.size() == items.size(), "a written block reads to another count");
    return 0;
}
