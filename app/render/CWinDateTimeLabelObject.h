#pragma once
// CWinDateTimeLabelObject: the drawable date and time. Every drawing works the moment out again (a stored
// one, the current local time, or now plus an offset), formats it, fits a font of the object's size into the
// box and copies the 1-bit text onto the target turned with the object; only black pixels reach the target.

#include "Models/core/Label/LabelObject/KbxDateTimeLabelObject.h"
#include "app/render/CTextRenderer.h"

#include <string>

struct TextFormatInfo;

class CWinDateTimeLabelObject : public DateTimeLabelObject, public CTextRenderer {
public:
    static constexpr int kHourWordString = 10800;

    CWinDateTimeLabelObject();
    ~CWinDateTimeLabelObject() override;
    static RefPtr<LabelObject> create(const void* creationArgument);

    int Refresh() override { return UpdateContents(); }
    int UpdateContents() override { return 1; }
    int SetFontToolbarInfo(const TextFormatInfo* format, std::uint64_t changes) override;
    void DrawSelf(CDC* dc, float s) override;

    static int GetFontInfo(DateTimeProperty* property, CDC* dc, TextRun* run);
    // The text shown now: the moment by the property's source (a first stamp is written back), formatted by
    // its date format and display kind. Empty without a property.
    static std::u16string FormatText(DateTimeProperty* property);
    void DrawDateTime();
    // While fitFont is set, makes the font at the given point size for the resolution of the device drawn
    // on and selects it into target (the bitmap the text is drawn into).
    void SetFittedFont(CDC* target, LOGFONTW& logFont, int points, float s, int resolution) const;
    static void BlitRotated(CDC* destination, POINT p0, POINT p1, POINT p2, CDC* source, int sx, int sy,
                            int w, int h);

    CDC* targetDC = nullptr;
    float scale = 0;
    bool fitFont = false;
    FloatPair drawnSize;
    FloatPair currentSize;
    // The point size the last drawing used after fitting (0 before any drawing).
    int drawnPointSize = 0;
};
