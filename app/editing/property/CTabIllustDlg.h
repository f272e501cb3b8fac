#pragma once
// CTabIllustDlg: the settings page of drawing objects: line type, line width and whether the shape keeps its
// aspect ratio (a box that a selection of lines only never shows).

#include "app/editing/property/CTabPage.h"
#include "app/editing/property/CommonFieldMask.h"

class CIllustLineType;
class IllustProperty;
class QCheckBox;
class QComboBox;

class CTabIllustDlg : public CTabPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1556;
    static constexpr int kCaptionId = 15000;

    // Null property: the user default drawing property; null mask: a single record.
    CTabIllustDlg(IllustProperty* property, CommonFieldMask* mask, QWidget* parent = nullptr);
    ~CTabIllustDlg() override;

    bool OnInitDialog() override;
    int OnDefaultRequest() override;
    int OnApplyRequest() override;
    void OnSameAspectClicked();

    // The page's values: list indices (-1 none) and the box's state (0 clear, 1 set, 2 mixed).
    int lineType = -1;
    int lineWidth = -1;
    int sameAspect = 0;

private:
    IllustProperty* target(bool factory, bool userDefault) const;
    void readControls();
    void writeControls();

    IllustProperty* property_;
    CommonFieldMask* mask_;
    CIllustLineType* types_;
    QComboBox* widths_;
    QCheckBox* aspect_;
};
