#include "app/render/CWinLabelObject.h"

#include "Models/core/Database/KbxDatabase.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/Label/LabelObject/KbxLabelObject.h"

int OutputRenderingFlag = 0;

CWinLabelObject* CWinLabelObject::from(LabelObject* object) {
    return dynamic_cast<CWinLabelObject*>(object);
}

void CWinLabelObject::SetPosition(float x, float y, float s) {
    if (CommonProperty* p = model_->property.get()) {
        p->x = x / s;
        p->y = y / s;
    }
}

FloatPair& CWinLabelObject::GetPosition(FloatPair& out, float s) {
    const CommonProperty* p = model_->property.get();
    out.x = p ? p->x * s : 0;
    out.y = p ? p->y * s : 0;
    return out;
}

void CWinLabelObject::SetSize(float w, float h, float s) {
    model_->width = w / s;
    model_->height = h / s;
}

FloatPair& CWinLabelObject::GetSize(FloatPair& out, float s) {
    out.x = model_->width * s;
    out.y = model_->height * s;
    return out;
}

int CWinLabelObject::GetRotation() {
    const CommonProperty* p = model_->property.get();
    return p ? p->rotation : 0;
}

void CWinLabelObject::SetRotation(int degrees) {
    FloatPair position, size;
    GetPosition(position, 1.0f);
    GetSize(size, 1.0f);
    const int old = GetRotation();
    if (CommonProperty* p = model_->property.get())
        p->rotation = degrees;
    const auto upright = [](int r) { return r == 0 || r == 180; };
    const auto sideways = [](int r) { return r == 90 || r == 270; };
    if ((upright(old) && sideways(degrees)) || (sideways(old) && upright(degrees))) {
        // The box turns about its centre.
        SetPosition(position.x + size.x / 2 - size.y / 2, position.y + size.y / 2 - size.x / 2, 1.0f);
        SetSize(size.y, size.x, 1.0f);
    }
}

int CWinLabelObject::SetFontToolbarInfo(const TextFormatInfo*, std::uint64_t) {
    return 1;
}

int CWinLabelObject::SetStyledText(const KBXString&) {
    return 1;
}

void CWinLabelObject::Draw(CDC* dc, float s) {
    if (shown_)
        DrawSelf(dc, s);
}

void CWinLabelObject::GetHandleRects(std::array<RECT, 8>& out, float s) {
    FloatPair position, size;
    GetPosition(position, s);
    GetSize(size, s);
    const LONG L = LONG(position.x), T = LONG(position.y);
    const LONG R = LONG(position.x + size.x), B = LONG(position.y + size.y);
    const LONG MX = LONG(position.x + size.x / 2 - 4), MY = LONG(position.y + size.y / 2 - 4);
    constexpr LONG k = kHandleSize;
    out = {RECT{L, T, L + k, T + k},   RECT{L, MY, L + k, MY + k}, RECT{L, B - k, L + k, B},
           RECT{MX, B - k, MX + k, B}, RECT{R - k, B - k, R, B},   RECT{R - k, MY, R, MY + k},
           RECT{R - k, T, R, T + k},   RECT{MX, T, MX + k, T + k}};
}

int CWinLabelObject::HitTest(POINT point, float s) {
    if (!IsShown())
        return HitCode::Miss;
    if (IsSelected()) {
        std::array<RECT, 8> handles;
        GetHandleRects(handles, s);
        for (std::size_t i = 0; i < handles.size(); ++i)
            if (!rectIsEmpty(handles[i]) && rectContains(handles[i], point))
                return kHandleHitCodes[i];
    }
    FloatPair position, size;
    GetPosition(position, s);
    GetSize(size, s);
    const RECT body{LONG(position.x), LONG(position.y), LONG(position.x + size.x), LONG(position.y + size.y)};
    return rectContains(body, point) ? HitCode::Body : HitCode::Miss;
}

void CWinLabelObject::DrawSelectionFrame(CDC* dc, float s) {
    if (!dc || !IsShown() || OutputRenderingFlag == 1 || !IsSelected())
        return;
    FloatPair position, size;
    GetPosition(position, s);
    GetSize(size, s);
    const GdiPen oldPen = dc->SelectPen(GdiPen{gdi::PS_DOT, 1, RGB(0, 0, 0)});
    const GdiBrush oldBrush = dc->SelectBrush(GdiBrush{gdi::BS_HOLLOW, 0});
    dc->Rectangle(int(position.x), int(position.y), int(position.x + size.x), int(position.y + size.y));
    std::array<RECT, 8> handles;
    GetHandleRects(handles, s);
    for (const RECT& r : handles)
        if (!rectIsEmpty(r))
            dc->FillSolidRect(r, RGB(16, 200, 16));
    dc->SelectPen(oldPen);
    dc->SelectBrush(oldBrush);
}

Database* CWinLabelObject::GetDataSource() {
    if (dataSource_)
        return dataSource_;
    DatabaseManager* manager = DatabaseManager::GetInstance();
    DatabaseSet* set = manager ? manager->getDatabase() : nullptr;
    return set ? set->firstDatabase() : nullptr;
}
