#pragma once
// CTabPositionDlg: the alignment page of every kind's property dialog: the object's horizontal and vertical
// position in millimetres or inches relative to the print area, six buttons that align it to an edge or the
// centre of the print area, and four toggles for the rotation. The page computes the results (position,
// rotation, the mask's rotation bit); the controller turns them into the move and turn of the edit.

#include "app/editing/property/CTabPage.h"
#include "app/editing/property/CommonFieldMask.h"

#include "platform/win32/Win32Types.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class CMyEdit;
class LabelObject;
class QAbstractButton;
class QGroupBox;
class QLabel;
class QPushButton;

class CTabPositionDlg : public CTabPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1850;
    static constexpr int kCaptionId = 15006;

    CTabPositionDlg(LabelObject* object, CommonFieldMask* mask, std::int32_t severalObjects,
                    const std::vector<LabelObject*>* selection);
    ~CTabPositionDlg() override;

    bool OnInitDialog() override;
    int OnDefaultRequest() override { return 0; }
    int OnApplyRequest() override { return OnApply(); }
    int OnApply();

    // Button handlers (by control id) and the edit handlers.
    void OnAlign(int buttonId);
    void OnRotation(int index);
    void FilterPositionText(bool horizontal);
    void ClampPosition(bool horizontal);

    // The label's print area at 96 dpi and scale 1: at the label's margins (flag 0) or from 0,0 (flag 1).
    static RECT GetPrintAreaRect(int originAtZero);

    // Results.
    float positionX = 0, positionY = 0;
    std::int32_t rotation = 0;
    std::int32_t rotationIndex = 0;
    std::int32_t unit = 1; // 1 millimetres (one decimal), 2 inches (two decimals)

    CMyEdit* horizontalEdit() const { return horizontal_; }
    CMyEdit* verticalEdit() const { return vertical_; }
    std::uint32_t changeFlags() const { return changes_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString shown(float value, float offset) const;
    float fromShown(const QString& text) const;
    void SetRotationButtons(int index);

    LabelObject* object_;
    CommonFieldMask* mask_;
    std::int32_t several_;
    QString lastHorizontal_, lastVertical_;
    RECT printArea_{};
    float width_ = 0, height_ = 0;
    float offsetX_ = 0, offsetY_ = 0;
    std::uint32_t changes_ = 0;
    bool filtering_ = false;

    CMyEdit* horizontal_;
    CMyEdit* vertical_;
    QLabel* horizontalUnit_;
    QLabel* verticalUnit_;
    QGroupBox* positionGroup_;
    std::array<QPushButton*, 6> alignButtons_{};
    std::array<QPushButton*, 4> rotationButtons_{};
};
