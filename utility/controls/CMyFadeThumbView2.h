#pragma once
// The card stack of the NV image page's preview: up to 20 image files, drawn one at a time (the current
// index) on a stack of light cards, one card per image up to three, with a soft shadow. At most three
// pictures are kept, the least recently used one given up first. The strip's own bitmap is 32-bit with
// per-pixel alpha, so the preview's background shows everywhere but on the cards.

#include "CMyFadeItem.h"

#include <QString>

#include <array>

class CMyFadeThumbView2 : public CMyFadeItem {
public:
    static constexpr int kItems = 20, kSlots = 3;

    struct Item {
        int marker = -1; // -1 when the slot is empty
        int x = 0;
        int y = 0;
        QString path; // at most 259 characters
    };
    struct PictureSlot {
        std::uint32_t lastUse = 0;
        int item = -1;
        CMyDibSection2 picture;
    };

    CMyFadeThumbView2();

    int Create(int width, int height);
    using CMyFadeItem::Create;
    int Set_Item(int index, const QString& path, int x = 2, int y = 2);
    int Delete_Item(int index);
    int Clear();
    int Invalidate(int duration) override;
    bool DoAction() override;

    PictureSlot* Get_Thumbnail(int item, int* error = nullptr);
    int Make_Thumbnail(PictureSlot& slot);
    void Drop_Thumbnail(int item);

    int count() const { return m_count; }
    const Item& item(int index) const { return m_items[static_cast<std::size_t>(index)]; }
    const PictureSlot& slot(int index) const { return m_slots[static_cast<std::size_t>(index)]; }

    CMyDibSection2 m_frame;
    int m_count = 0;
    int m_current = 0;

private:
    void writeCard(int x, int y, int alpha);
    void shadowPixel(int x, int y, int alpha);

    std::array<Item, kItems> m_items;
    std::array<PictureSlot, kSlots> m_slots;
};
