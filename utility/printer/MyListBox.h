#pragma once
// The Test Print page's command list box: one entry per command, or two lines for a print mode and the
// characters that follow it; the label before an entry's first colon is underlined; the selection is
// turned into a command index.

#include <QListWidget>

class CMyListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CMyListBox(QWidget* parent = nullptr);

    // The selected entry's first command among the commands the entries show; -1 with no selection.
    int Get_SelCmdIndex() const;
    // The scroll extent: the widest line of all entries plus 10 pixels; the box scrolls sideways as far
    // as it. Always 0.
    int Adjust_HorizontalExtent();
    // The height of an entry with this text.
    int MeasureItem(const QString& text) const;
    // How far an entry with this text reaches sideways: its widest line plus 10 pixels.
    int LineExtent(const QString& text) const;
    int horizontalExtent() const { return extent_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The sideways scroll range follows the extent.
    void updateGeometries() override;

private:
    int extent_ = 0;
};
