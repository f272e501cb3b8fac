#pragma once
// ReturnAddressFormat: the styled text of a return address and its five format boxes (face, style, size,
// horizontal alignment, character set), shared by the return-address editor and the return-address page.
// The boxes show the format of the selected characters and change it; the font they hold is written into an
// address property (or the user default when there is none). The owner lays the controls out and calls the
// operations at the times its own steps name; the handlers of the boxes are connected here.

#include "CRARichEditCtrl.h"

#include "Models/core/Label/KbxProperty.h"
#include "app/render/CTextRenderer.h"
#include "app/render/MyFont.h"

#include <QComboBox>
#include <QObject>

#include <cstdint>
#include <optional>
#include <vector>

class QLineEdit;

struct ReturnAddressFormatIds {
    int text, face, style, size, alignment, charSet;
};

class ReturnAddressFormat : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinSize = 1;
    static constexpr int kMaxSize = 144;
    static constexpr int kSizes[16] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
    static constexpr int kSelectedSizeIndex = 4;
    static constexpr std::uint32_t kStyleBits[4] = {0x10000000, 0x20000000, 0x40000000, 0x60000000};
    static constexpr std::uint32_t kAlignmentBits[3] = {0x1000, 0x2000, 0x4000};
    static constexpr int kStyleTexts[4] = {10060, 10061, 10062, 10063};
    static constexpr int kAlignmentTexts[3] = {10022, 10024, 10023};

    // pageLogs: the log texts of the page instead of those of the editor. The controls are children of
    // owner, named by the ids.
    ReturnAddressFormat(QWidget* owner, const ReturnAddressFormatIds& ids, bool pageLogs);

    // The record edited (null: the user default) and the field mask (two words, low and high; null: none).
    AddressProperty* property = nullptr;
    std::uint32_t* fieldMask = nullptr;
    TextRun fontInfo{};
    FontScriptList familyList;
    std::vector<ENUMLOGFONTEXW> faceVariants;
    // The page of several objects: the boxes only collect the values to apply; the characters keep their
    // format (the paragraph alignment still changes).
    bool keepCharacterFormat = false;
    // The default settings page: the size handlers change only the size of the selection and the alignment
    // handler only its alignment.
    bool singleFieldHandlers = false;

    CRARichEditCtrl* text() const { return text_; }
    QComboBox* faceBox() const { return face_; }
    QComboBox* styleBox() const { return style_; }
    QComboBox* sizeBox() const { return size_; }
    QComboBox* alignmentBox() const { return alignment_; }
    QComboBox* charSetBox() const { return charSet_; }

    // The vertical pixels per inch of the display (0: no display, no sizes are set). Tests choose it.
    int dpi() const;
    static void setDisplayDpiOverride(int dpi);

    // The record to write: the property, else the user default (logged); null when neither exists.
    AddressProperty* target() const;

    // The preparation of the boxes at opening, in the component's order.
    void prepare();
    void ShowReturnAddressText(const ReturnAddress& address);
    void ReadReturnAddressText(KBXString& out);
    void ApplyFormatControls(bool toSelection);
    void ShowFormatControls();
    void SelectCharsetFaces();
    int FillCharsetList(bool fill);
    void ClampSizeText();
    int BuildFormatCode(std::uint32_t* code) const;
    void ApplyFormatToProperty(std::uint32_t code);
    // fontInfo from a record's font (the family of its face listed); prepare does it for the target.
    void loadFontOf(const AddressProperty* record);
    // The character set the character-set box names; none without a selection or for an unknown name.
    std::optional<std::uint32_t> selectedCharSet() const;
    // More than five lines: the change is undone. True when it was.
    bool enforceLineLimit();

    void OnFaceSelected();
    void OnStyleSelected();
    void OnSizeSelected();
    void OnSizeEdited();
    void OnSizeFocusLost();
    void OnCharsetSelected();
    void OnAlignmentSelected();
    void OnTextSelectionChanged();

signals:
    // The characters of the text changed (format changes alone do not count).
    void textContentChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* sizeEdit() const;
    std::uint8_t charSetOfName(const QString& name, bool* found) const;
    QString nameOfCharSet(std::uint8_t charSet) const;
    bool fillFamily(const QString& face);
    void applySizeOnly();
    void applyAlignmentOnly();
    void log(const char16_t* editorText, const char16_t* pageText) const;

    QWidget* owner_;
    bool pageLogs_;
    QString lastText_;
    CRARichEditCtrl* text_;
    QComboBox* face_;
    QComboBox* style_;
    QComboBox* size_;
    QComboBox* alignment_;
    QComboBox* charSet_;
};
