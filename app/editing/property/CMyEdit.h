#pragma once
// CMyEdit: a line edit that drops the characters its filter does not allow (without a sound) and can clamp a
// pasted number to a range. The owner sets the filter fields after construction; the first switched-on set
// decides. Copy and cut always pass; the right button does nothing.

#include <QLineEdit>

#include <cstdint>

class CMyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CMyEdit(QWidget* parent = nullptr);

    std::int32_t numberMode = 0;      // only digits, and what the next two allow
    std::int32_t decimalsAllowed = 0; // number mode: one decimal separator
    std::int32_t minusAllowed = 0;    // number mode: "-"
    std::int32_t decimalComma = 0;    // the user's decimal separator is ","
    std::int32_t code39Set = 0;       // digits, capitals, - . space $ / + % *
    std::int32_t symbolSet = 0;       // digits, capitals, - $ : / +
    std::int32_t rangePaste = 0;      // Ctrl+V through PasteInRange
    std::int32_t lettersAndDigits = 0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 65535;

    // Whether a typed character (or control code: 8 backspace, 3, 22, 24) passes the filter.
    bool OnChar(char16_t c) const;
    // The clipboard's number pasted, or the limit it passes written in its place.
    void PasteInRange();

    // The user's locale separates decimals with a comma.
    static bool localeDecimalComma();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// The value of a window's text read as the platform's integer parse does: optional blanks and sign, then
// digits; 0 for an empty or non-numeric text.
int windowTextInt(const QString& text);

// The shared character rule of the filtered edits: number mode, then Code 39, letters and digits (when
// offered) or symbols, else everything but CR, LF and tab. text is the field's text (for the one separator).
bool filterAccepts(char16_t c, const QString& text, std::int32_t numberMode, std::int32_t decimalsAllowed,
                   std::int32_t minusAllowed, std::int32_t decimalComma, std::int32_t code39Set,
                   std::int32_t lettersAndDigits, std::int32_t symbolSet);
