/*
 * Draws a stack of up to three cards, with the current image on the front one, into a 32-bit
 * bitmap. That bitmap must exist before Create(width, height), which empties the list and sizes
 * the card; Set_Item then fills the list and Invalidate redraws. Invalidate gets its picture
 * through Get_Thumbnail, which loads the file into one of the slots and lets Make_Thumbnail turn
 * it into shades of gray with alpha. Set_Item and Delete_Item change the list without redrawing.
 */
#include "CMyFadeThumbView2.h"

#include "CommLib/Log.h"
#include "ControlSupport.h"

#include <algorithm>

CMyFadeThumbView2::CMyFadeThumbView2() {
    m_kind = kThumbView;
}

int CMyFadeThumbView2::Clear() {
    m_count = 0;
    m_current = 0;
    m_items.fill(Item{});
    for (PictureSlot& slot : m_slots) {
        slot.lastUse = 0;
        slot.item = -1;
        slot.picture.Free();
    }
    return 0;
}

int CMyFadeThumbView2::Create(int width, int height) {
    Clear();
    // The card leaves at least 24 pixels free in each direction for the offset cards and the
    // shadow: a width of 300 in a 200-pixel view becomes 176.
    if (const int error =
            m_frame.Alloc(std::min(width, Width() - 24), std::min(height, Height() - 24), 24, 0))
        return error;
    m_frame.Fill(0xFFFFFF);
    if (const int error =
            Fill_Gradient(&m_frame, m_frame.Width(), m_frame.Height(), 0xEEEAE6, 0xFCFBF9, false))
        return error;
    m_current = 0;
    const int result = Invalidate(0);
    // Asks for one composition and repaint on the next timer step; DoAction clears it.
    m_alphaFade = true;
    return result;
}

int CMyFadeThumbView2::Set_Item(int index, const QString& path, int, int) {
    // The cast also rejects negative indices, as -1 becomes a huge unsigned value.
    if (static_cast<unsigned>(index) >= kItems)
        return 107;
    if (index < m_count)
        Drop_Thumbnail(index);
    else
        m_count = index + 1;
    Item& item = m_items[static_cast<std::size_t>(index)];
    item.marker = index;
    item.x = 2;
    item.y = 2;
    item.path = path.left(259);
    return 0;
}

void CMyFadeThumbView2::Drop_Thumbnail(int item) {
    for (PictureSlot& slot : m_slots) {
        if (slot.item == item) {
            slot.item = -1;
            slot.lastUse = 0;
            slot.picture.Free();
        }
    }
}

int CMyFadeThumbView2::Delete_Item(int index) {
    if (static_cast<unsigned>(index) >= kItems)
        return 107;
    Drop_Thumbnail(index);
    if (m_count > 0) {
        --m_count;
        // Deleting item 1 of 4 moves items 2 and 3 to 1 and 2, and the next loop clears the
        // entries from 3 on.
        for (int i = index; i < kItems - 1; ++i)
            m_items[static_cast<std::size_t>(i)] = m_items[static_cast<std::size_t>(i) + 1];
        for (int i = m_count; i < kItems; ++i)
            m_items[static_cast<std::size_t>(i)] = Item{};
        if (index < m_current)
            --m_current;
        m_current = m_count == 0 ? 0 : std::clamp(m_current, 0, m_count - 1);
        // The kept pictures follow their items: after item 1 is deleted, the slot of item 3
        // belongs to item 2.
        for (PictureSlot& slot : m_slots)
            if (slot.item > index)
                --slot.item;
    }
    if (m_count == 0)
        Clear();
    return 0;
}

// The slot is the one already holding the item, else a free one, else the one with the smallest
// lastUse: with 500, 200 and 900 the second is reused. The returned pointer is never null, but its
// picture may be empty; a file that yields no bitmap is not reported as an error.
CMyFadeThumbView2::PictureSlot* CMyFadeThumbView2::Get_Thumbnail(int item, int* error) {
    PictureSlot* slot = nullptr;
    for (PictureSlot& s : m_slots)
        if (s.item == item && !slot)
            slot = &s;
    for (PictureSlot& s : m_slots)
        if (s.item == -1 && !slot)
            slot = &s;
    if (!slot)
        slot = &*std::min_element(
            m_slots.begin(), m_slots.end(),
            [](const PictureSlot& a, const PictureSlot& b) { return a.lastUse < b.lastUse; });
    if (slot->item != item)
        slot->picture.Free();
    slot->item = item;
    slot->lastUse = GetTickCount32();
    int result = 0;
    if (item >= 0 && item < kItems && m_items[static_cast<std::size_t>(item)].marker != -1) {
        // The file is read again on every call: the project may have replaced it.
        slot->picture.Load_FileImage(m_items[static_cast<std::size_t>(item)].path, -1, 24);
        if (slot->picture.HasBitmap())
            result = Make_Thumbnail(*slot);
    }
    if (error)
        *error = result;
    return slot;
}

int CMyFadeThumbView2::Make_Thumbnail(PictureSlot& slot) {
    CMyDibSection2 gray(slot.picture);
    if (gray.BitCount() != 8)
        if (const int error = gray.Convert_Bpp(8))
            return error;
    if (const int error = slot.picture.Alloc(gray.Width(), gray.Height(), 32, 0))
        return error;
    const QImage shades = gray.ToImage();
    for (int y = 0; y < gray.Height(); ++y) {
        const BYTE* source = gray.Get_LinePtr(0, y);
        BYTE* target = slot.picture.Get_LinePtr(0, y);
        for (int x = 0; x < gray.Width(); ++x) {
            // source[x] is a palette index, so the shade comes from the palette colour.
            const int value = qGray(shades.color(source[x]));
            BYTE* pixel = target + 4 * x;
            pixel[0] = pixel[1] = pixel[2] = static_cast<BYTE>(value);
            // Pure white becomes transparent so that the card shows through; 254 already gets
            // alpha 224.
            pixel[3] = value == 255 ? 0 : 224;
        }
    }
    return 0;
}

// Pixels are replaced, alpha included, not blended, so where cards overlap the later one wins. The
// offsets rely on a 24-bit frame and a 32-bit own bitmap.
void CMyFadeThumbView2::writeCard(int x0, int y0, int alpha) {
    for (int y = 0; y < m_frame.Height(); ++y) {
        if (y0 + y < 0 || y0 + y >= Height())
            continue;
        const BYTE* source = m_frame.Get_LinePtr(0, y);
        BYTE* target = Get_LinePtr(0, y0 + y);
        for (int x = 0; x < m_frame.Width(); ++x) {
            if (x0 + x < 0 || x0 + x >= Width())
                continue;
            BYTE* pixel = target + 4 * (x0 + x);
            pixel[0] = source[3 * x];
            pixel[1] = source[3 * x + 1];
            pixel[2] = source[3 * x + 2];
            pixel[3] = static_cast<BYTE>(alpha);
        }
    }
}

void CMyFadeThumbView2::shadowPixel(int x, int y, int alpha) {
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return;
    BYTE* pixel = Get_LinePtr(0, y) + 4 * x;
    pixel[0] = pixel[1] = pixel[2] = 0;
    pixel[3] = static_cast<BYTE>(alpha);
}

int CMyFadeThumbView2::Invalidate(int) {
    if (!HasBitmap())
        return 0;
    Fill(0);
    if (!m_frame.HasBitmap() || BitCount() != 32)
        return 0;
    const int layers = m_count == 0 ? 1 : std::min(m_count, 3);
    const int FW = m_frame.Width(), FH = m_frame.Height(), SW = Width(), SH = Height();
    // Centres the whole stack, which is FW + 6 * (layers - 1) wide. With SW 200, FW 176 and three
    // layers x0 is 6, and the cards start at 6, 12 and 18.
    const int x0 = std::max(0, (SW - 6 * layers - FW + 6) / 2);
    const int y0 = std::max(0, (SH - FH - 6 * layers + 6) / 2 - 2);
    int x = 0, y = 0;
    // Cards go from back to front, so x and y end up at the front card, where the shadow and the
    // picture are placed.
    for (int n = layers - 1; n >= 0; --n) {
        const int k = (layers - n) * 6;
        x = x0 + k - 6;
        y = y0 + k - 6;
        const int alpha = m_count == 0 ? 160 : n == 2 ? 40 : n == 1 ? 64 : 255;
        writeCard(x, y, alpha);
    }
    const int shades[3] = {96, 48, 16};
    for (int band = 0; band < 3; ++band) {
        for (int row = y + 2; row <= y + FH + 1; ++row)
            shadowPixel(x + FW + band, row, shades[band]);
        for (int column = x + 2; column <= x + FW + 1; ++column)
            shadowPixel(column, y + FH + band, shades[band]);
    }
    if (m_count > 0) {
        int error = 0;
        PictureSlot* slot = Get_Thumbnail(m_current, &error);
        if (error)
            return error;
        const Item& item = m_items[static_cast<std::size_t>(std::clamp(m_current, 0, kItems - 1))];
        if (slot && slot->picture.HasBitmap()) {
            if (slot->picture.Width() > FW - item.x || slot->picture.Height() > FH - item.y)
                OutputAssertLog(0, ".\\MyFadeThumbView2", "CMyFadeThumbView2::Invalidate", __LINE__, 0);
            Blend(x + item.x, y + item.y, slot->picture.Width(), slot->picture.Height(), &slot->picture, 256);
        }
    }
    return 0;
}

bool CMyFadeThumbView2::DoAction() {
    const bool animating = IsAnimating();
    if (animating) {
        // The flag is a one-time redraw request, not an alpha fade.
        m_alphaFade = false;
        for (CMyFadeItem* child : m_children)
            child->DoAction();
    }
    return animating;
}
