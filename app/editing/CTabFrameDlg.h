#pragma once
// CTabFrameDlg: the settings page of frame objects: the decoration frame, picked from the thumbnail grid of
// the frame picker, and the keep-aspect flag (kept, defaulted and applied, but never shown).

#include "app/editing/property/CTabPage.h"
#include "app/editing/property/CommonFieldMask.h"

#include <string>
#include <vector>

class CMyFrameView;
class DecoProperty;
class QCheckBox;

class CTabFrameDlg : public CTabPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1557;
    static constexpr int kCaptionId = 15000;
    static constexpr int kViewId = 43301;

    // Null property: the user default frame property; null mask: a single record.
    CTabFrameDlg(DecoProperty* property, CommonFieldMask* mask, QWidget* parent = nullptr);
    ~CTabFrameDlg() override;

    bool OnInitDialog() override;
    int OnDefaultRequest() override;
    int OnApplyRequest() override;

    CMyFrameView* view() { return m_view; }
    // 0 clear, 1 set, 2 mixed.
    int keepAspect = 0;

private:
    DecoProperty* target(bool factory, bool userDefault) const;

    DecoProperty* property_;
    CommonFieldMask* mask_;
    std::vector<std::u16string> m_paths;
    CMyFrameView* m_view;
    QCheckBox* aspect_;
};
