#pragma once
// GridCellEdit: the grid's in-place cell editor. A single line of at most 80 characters that refuses carriage
// return, line feed and tab; Enter and Tab end the edit, a pasted tab becomes a space. It takes its keys
// before the main window's shortcuts, which would otherwise act on label objects.

#include <QLineEdit>

class GridCellEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 80;

    explicit GridCellEdit(QWidget* parent = nullptr);

signals:
    // Enter or Tab: the grid takes the focus back, which commits.
    void finishRequested();
    void focusLost();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void pasteWithoutControls();
};
