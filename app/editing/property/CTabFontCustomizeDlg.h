#pragma once
// CTabFontCustomizeDlg: the format page of text, barcode and date-time objects: face, style, point size and
// character set, and for texts also shrink-to-fit or wrap, effect, underline, strikethrough, both
// alignments and reverse printing, with a preview of the chosen font. The page works on a copy of the
// edited record's font and on OK writes back the fields the user gave a value (widening the dialog's mask).

#include "app/editing/property/CTabPage.h"
#include "app/editing/property/CommonFieldMask.h"
#include "app/render/CTextRenderer.h"
#include "app/render/MyFont.h"

#include <QFrame>

#include <cstdint>
#include <vector>

class CMyComboBox;
class CommonProperty;
class QCheckBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;

// The underline and strikethrough lines of the preview: the sample text's extent in the frame, the format
// code's underline and strikethrough fields; each line a rectangle of the text's width, clipped to the frame.
std::vector<QRect> fontPreviewLines(const QRect& frame, const QRect& text, std::uint32_t format);

class CTabFontCustomizeDlg : public CTabPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 2002;
    static constexpr int kCaptionId = 15001;
    static constexpr std::uint32_t kText = 2, kDateTime = 4, kBarcode = 8;

    // Either may be null: without a property the page edits the user default of its kind.
    CTabFontCustomizeDlg(CommonProperty* property, CommonFieldMask* mask);

    // 2 text, 4 date-time, 8 barcode; set by the creator before the dialog opens.
    std::uint32_t objectKind = kText;

    bool OnInitDialog() override;
    int OnDefaultRequest() override;
    int OnApplyRequest() override;
    void EnableTextFormatControls(bool enable) override;

    void OnFontChanged();
    void OnStyleChanged();
    void OnSizeChanged();
    void CheckSizeText();
    void OnSizeKillFocus();
    void OnCharsetChanged();
    void OnReverseClicked();

    std::uint32_t CollectFormatCode() const;
    void StoreFontSettings(std::uint32_t code);

    // The page's font record (size, format code, LOGFONT, full face name).
    const TextRun& fontInfo() const { return info_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class FontPreview;
    // The edited record (or the user default without one); the user default or the factory default.
    CommonProperty* target(bool factory, bool userDefault = false) const;
    int LoadFontInfo(CommonProperty* record);
    void UpdateControls(bool fromDefaults);
    void FillCharsetBox(bool filled);
    void ApplyCharsetSelection();
    int ApplyStyleSelection();
    bool known(std::uint32_t bit, bool fromDefaults) const;
    bool previewShown() const;
    void logEvent(int event) const;

    CommonProperty* property_;
    CommonFieldMask* mask_;
    TextRun info_;
    FontScriptList family_;
    std::vector<ENUMLOGFONTEXW> candidates_;
    // Fields the user gave a value on this page (the preview needs face, style and size).
    std::uint32_t chosen_ = 0;

    QGroupBox* fitGroup_;
    QRadioButton* shrink_;
    QRadioButton* wrap_;
    QFontComboBox* face_;
    CMyComboBox* style_;
    CMyComboBox* size_;
    CMyComboBox* effect_;
    CMyComboBox* underline_;
    CMyComboBox* strike_;
    CMyComboBox* horizontal_;
    CMyComboBox* vertical_;
    QCheckBox* reverse_;
    CMyComboBox* charset_;
    QFrame* preview_;
    QLabel* horizontalLabel_;
    std::vector<QWidget*> textOnly_;
};
