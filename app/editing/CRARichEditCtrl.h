#pragma once
// CRARichEditCtrl: the rich edit of a return address. It holds at most five paragraphs: Enter is swallowed
// at five, a paste or drop that would make more is refused, and any other change that leaves more is undone
// by its owner. Pasted text arrives as plain text in the format at the caret. New text takes the control's
// default character format.

#include <QTextCharFormat>
#include <QTextEdit>

class CRARichEditCtrl : public QTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 5;

    explicit CRARichEditCtrl(QWidget* parent = nullptr);

    int lineCount() const;
    // Empties the text; what is typed next takes the default format.
    void clearText();
    const QTextCharFormat& defaultFormat() const { return default_; }
    void setDefaultFormat(const QTextCharFormat& format);
    // Selection as anchor and position (EM_EXSETSEL).
    void setSelection(int start, int end);
    int selectionStart() const;
    int selectionEnd() const;

    // Paste and drop.
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTextCharFormat default_;
};
