#include "MemorySwitchDefinition.h"

#include "CommLib/ModelDefinition.h"

namespace {

MemorySwitchRow endRow() {
    MemorySwitchRow r;
    r.valueNames = {u""};
    return r;
}

MemorySwitchRow choice(std::uint8_t group, const char16_t* name, std::uint8_t byte, std::uint8_t mask,
                       std::vector<std::u16string> names) {
    MemorySwitchRow r;
    r.groupIndex = group;
    r.name = name;
    r.type = 'D';
    r.byteOffset = byte;
    r.maskOrLength = mask;
    r.maximum = static_cast<std::int32_t>(names.size()) - 1;
    r.valueNames = std::move(names);
    return r;
}

MemorySwitchDefinition buildDisplayUnit() {
    const std::vector<std::u16string> enable = {u"Enable", u"Disable"};
    const std::vector<std::u16string> brightness = {u"10%", u"20%", u"30%", u"40%", u"50%",
                                                    u"60%", u"70%", u"80%", u"90%", u"100%"};
    MemorySwitchDefinition d;
    d.groupNames = {u"MS 1", u"MS 4", u"MS 5", u"MS 8-9"};
    d.rows.push_back(choice(0, u"Brightness", 0, 0xFF, brightness));
    d.rows.push_back(choice(1, u"Display Direction", 3, 0x02, {u"Rotate 180deg.", u"No Rotate"}));
    const char16_t* events[] = {
        u"Paper Empty Event", u"Paper Near End Event", u"Cover Open Event",       u"Error Event",
        u"Offline Event",     u"Drawer Open Event",    u"Bluetooth Pairing Event"};
    for (int i = 0; i < 7; ++i)
        d.rows.push_back(choice(2, events[i], 4, static_cast<std::uint8_t>(1u << i), enable));
    MemorySwitchRow table;
    table.groupIndex = 3;
    table.name = u"Character Code Table";
    table.type = 'N';
    table.byteOffset = 7;
    table.maskOrLength = 1;
    table.maximum = 255;
    table.valueNames = {u""};
    d.rows.push_back(table);
    d.rows.push_back(
        choice(3, u"International Character", 8, 0xFF,
               {u"USA", u"France", u"Germany", u"United Kingdom", u"Denmark I", u"Sweden", u"Italy",
                u"Spain I", u"Japan", u"Norway", u"Denmark II", u"Spain II", u"Latin America", u"Reserved",
                u"Reserved", u"Reserved", u"Reserved", u"Arabia"}));
    d.rows.push_back(endRow());
    d.rowCount = static_cast<std::uint32_t>(d.rows.size());
    d.defaultDataSize = 16;
    d.switchDataSize = 16;
    return d;
}

} // namespace

MemorySwitchDefinition PrinterMemorySwitches(const ModelDefinition* model) {
    MemorySwitchDefinition d;
    if (!model || !model->option || !model->option->memorySwitches)
        return d;
    const MemorySwitchRecord& record = *model->option->memorySwitches;
    for (const char16_t* name : record.groupNames)
        d.groupNames.emplace_back(name ? name : u"");
    for (const MemorySwitchEntry& e : record.entries) {
        MemorySwitchRow r;
        r.groupIndex = static_cast<std::uint8_t>(e.groupIndex > 0xFF ? 0xFF : e.groupIndex);
        if (r.groupIndex == 0xFF) {
            d.rows.push_back(endRow());
            break;
        }
        r.name = e.label ? e.label : u"";
        r.type = static_cast<char>(e.kind());
        // The model numbers its switches from 1; the block holds switch n at byte n - 1.
        r.byteOffset = static_cast<std::uint8_t>(e.switchNumber() - 1);
        r.maskOrLength = static_cast<std::uint8_t>(e.maskOrBytes());
        r.minimum = e.minimum;
        r.maximum = static_cast<std::int32_t>(e.maximum);
        for (const char16_t* t : e.texts)
            r.valueNames.emplace_back(t ? t : u"");
        if (r.valueNames.empty())
            r.valueNames.emplace_back();
        d.rows.push_back(std::move(r));
    }
    if (d.rows.empty() || d.rows.back().groupIndex != 0xFF)
        d.rows.push_back(endRow());
    d.rowCount = static_cast<std::uint32_t>(d.rows.size());
    d.defaultDataSize = record.other1;
    d.switchDataSize = record.other2;
    return d;
}

const MemorySwitchDefinition& DisplayUnitMemorySwitches() {
    static const MemorySwitchDefinition d = buildDisplayUnit();
    return d;
}

MemorySwitchDefinition MemorySwitchesOfMode(const ModelDefinition* model, int mode) {
    return mode == 1 ? DisplayUnitMemorySwitches() : PrinterMemorySwitches(model);
}
