#include "app/frame/ToolbarImages.h"

#include <QAction>
#include <QByteArray>
#include <QIcon>
#include <QPixmap>
#include <QStringList>

#include <map>
#include <vector>

namespace {

struct Strip {
    std::uint32_t toolbar;
    std::uint32_t image;
    std::vector<std::uint32_t> dropDowns; // their glyphs follow the buttons'
    std::vector<std::pair<std::uint32_t, std::uint32_t>>
        same; // drop-down command, button whose glyph it shares
};

const Strip kStrips[] = {
    {200, 550, {}, {}},
    {201, 551, {}, {}},
    // The object toolbar shares the object pane's kind icons: its buttons, then ellipse and line (cells 8 and
    // 9); the rectangle is the drawing button's own glyph.
    {202, 552, {33405, 33406}, {{33404, 33403}}},
    {203, 554, {33910, 33907, 33908, 33912}, {{33906, 33902}, {33909, 33903}, {33911, 33904}}},
    {204, 553, {}, {}},
};

// The font name, font size and zoom boxes hold their places in a strip; a box shows no image.
bool isBox(std::uint32_t id) {
    return id >= 40500 && id <= 40502;
}

const Strip* stripOf(std::uint32_t toolbar) {
    for (const Strip& strip : kStrips)
        if (strip.toolbar == toolbar)
            return &strip;
    return nullptr;
}

} // namespace

std::uint32_t toolbarImageOf(std::uint32_t toolbar) {
    const Strip* strip = stripOf(toolbar);
    return strip ? strip->image : 0;
}

int applyToolbarImages(std::uint32_t toolbar, const QString& buttons, const QByteArray& data,
                       const std::function<QAction*(std::uint32_t)>& action) {
    const Strip* strip = stripOf(toolbar);
    QPixmap pixmap;
    if (!strip || !action || data.isEmpty() || !pixmap.loadFromData(data) || pixmap.height() <= 0)
        return 0;
    const int side = pixmap.height();
    const int glyphs = pixmap.width() / side;
    std::vector<std::uint32_t> order;
    for (const QString& item : buttons.split(u',', Qt::SkipEmptyParts))
        if (const std::uint32_t id = item.trimmed().toUInt(); id != 0)
            order.push_back(id);
    order.insert(order.end(), strip->dropDowns.begin(), strip->dropDowns.end());
    std::map<std::uint32_t, QIcon> given;
    int count = 0;
    for (std::size_t i = 0; i < order.size() && int(i) < glyphs; ++i) {
        const QIcon icon(pixmap.copy(int(i) * side, 0, side, side));
        given[order[i]] = icon;
        if (isBox(order[i]))
            continue;
        if (QAction* a = action(order[i])) {
            a->setIcon(icon);
            ++count;
        }
    }
    for (const auto& [command, button] : strip->same)
        if (auto it = given.find(button); it != given.end())
            if (QAction* a = action(command)) {
                a->setIcon(it->second);
                ++count;
            }
    return count;
}
