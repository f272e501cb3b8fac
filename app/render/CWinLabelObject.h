#pragma once
// CWinLabelObject: the drawing side of a label object. Every drawable kind derives first from its model class
// and second from this interface, so that callers reach it from a LabelObject by a dynamic_cast and skip an
// object for which the cast fails. Geometry crosses this interface in device units together with the scale s
// (device pixels per label unit): writing divides by s, reading multiplies, nothing is rounded.

#include "Models/core/Label/LabelObject/KbxLabelObject.h"
#include "app/render/CDC.h"
#include "platform/win32/Win32Types.h"

#include <array>
#include <cstdint>

class Database;
class KBXString;

// 1 while a label is drawn for printing or as a thumbnail: drawing then leaves out selection frames,
// handles, placeholders and shading, and text is drawn without anti-aliasing. Process-wide and used from the
// user-interface thread only.
extern int OutputRenderingFlag;

// Hit codes: edges as bits, 16 the body, 0 a miss.
struct HitCode {
    static constexpr int Miss = 0, Top = 1, Left = 2, Bottom = 4, Right = 8, Body = 16;
};

struct FloatPair {
    float x = 0;
    float y = 0;
};

// The formatting record of the format toolbar (filled by the application's toolbar).
struct TextFormatInfo;

class CWinLabelObject {
public:
    static constexpr int kHandleSize = 8;
    // Handle order: top-left, middle left, bottom-left, middle bottom, bottom-right, middle right, top-right,
    // middle top.
    static constexpr std::array<int, 8> kHandleHitCodes{3, 2, 6, 4, 12, 8, 9, 1};

    explicit CWinLabelObject(LabelObject* model) : model_(model) {}
    virtual ~CWinLabelObject() = default;
    CWinLabelObject(const CWinLabelObject&) = delete;
    CWinLabelObject& operator=(const CWinLabelObject&) = delete;

    // The model object this is the drawing side of (the same object).
    LabelObject* model() const { return model_; }
    // The drawing side of a model object, or null when it has none.
    static CWinLabelObject* from(LabelObject* object);

    virtual int Refresh() { return 1; }
    virtual void SetSelected(int selected) { selected_ = selected; }
    virtual int IsSelected() { return selected_; }
    virtual void SetPosition(float x, float y, float s);
    virtual FloatPair& GetPosition(FloatPair& out, float s);
    virtual void SetSize(float w, float h, float s);
    virtual FloatPair& GetSize(FloatPair& out, float s);
    virtual void SetRotation(int degrees);
    virtual int GetRotation();
    virtual int UpdateContents() { return 1; }
    virtual int SetFontToolbarInfo(const TextFormatInfo* format, std::uint64_t changes);
    virtual int SetStyledText(const KBXString& text);
    virtual int PrepareForPrint() { return 0; }
    virtual int EndPrint() { return 0; }
    virtual void Draw(CDC* dc, float s);
    virtual void DrawSelectionFrame(CDC* dc, float s);
    virtual int HitTest(POINT point, float s);
    virtual int IsLine() { return 0; }
    virtual int IsShown() { return shown_; }
    virtual void SetShown(int shown) { shown_ = shown; }
    virtual int GetOutOfArea() { return outOfArea_; }
    virtual int SetOutOfArea(int outOfArea) { return outOfArea_ = outOfArea; }
    virtual int ApplyRecord(int /*recordIndex*/) { return 0; }
    virtual int HasSerialNumber() { return 0; }
    virtual int GetFieldLinkCount() { return 0; }
    virtual int HasFieldLinks() { return 0; }
    virtual Database* SetDataSource(Database* source) { return dataSource_ = source; }
    virtual int GetSavedSerialValue() { return savedSerialValue_; }
    virtual int SetSavedSerialValue(int value) { return savedSerialValue_ = value; }
    virtual Database* GetDataSource();
    virtual void GetHandleRects(std::array<RECT, 8>& out, float s);
    virtual void DrawSelf(CDC* dc, float s) = 0;

protected:
    Database* ownDataSource() const { return dataSource_; }

private:
    int selected_ = 0;
    int shown_ = 1;
    int outOfArea_ = 0;
    Database* dataSource_ = nullptr;
    int savedSerialValue_ = 0;
    LabelObject* model_;
};

// Point-in-rectangle as the platform tests it: left and top inside, right and bottom outside.
inline bool rectContains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
inline bool rectIsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
