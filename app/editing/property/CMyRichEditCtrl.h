#pragma once
// CMyRichEditCtrl: a rich edit with the filter of CMyEdit (no letters-and-digits set) that keeps field-link
// markers intact: typed characters and pasted text always arrive in the control's default format, so text
// next to a marker never continues the marker format, and a paste leaves the markers around it as they were.

#include <QTextEdit>

#include <cstdint>

class CMyRichEditCtrl : public QTextEdit {
    Q_OBJECT
public:
    explicit CMyRichEditCtrl(QWidget* parent = nullptr);

    std::int32_t numberMode = 0;
    std::int32_t decimalsAllowed = 0;
    std::int32_t minusAllowed = 0;
    std::int32_t decimalComma = 0;
    std::int32_t code39Set = 0;
    std::int32_t symbolSet = 0;
    // The multi-line data box takes Enter as a line break; the one-line box refuses it.
    std::int32_t multiLine = 0;
    // At most this many characters (0: no limit); longer insertions are cut.
    std::int32_t textLimit = 0;

    bool OnChar(char16_t c) const;
    QTextCharFormat defaultFormat() const;
    // Text and markers as the page stores them (CR LF between lines).
    QString storedText() const;
    int length() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    // Markers show as their field's tag, as the label shows them, never as the glyph of their character.
    void paintEvent(QPaintEvent* event) override;

private:
    void insertPlain(const QString& text);
    QTextCharFormat default_;
};
