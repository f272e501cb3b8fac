#pragma once
// The return-address list: a combo box whose edit part shows the chosen name and takes a typed one only while
// a new entry or a rename is pending. CRAComboEdit is that edit part; CRAListBox the box, which reports the
// opening of its list before it opens.

#include <QComboBox>
#include <QLineEdit>

class CRAComboEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CRAComboEdit(QWidget* parent = nullptr);

    bool editable() const { return editable_; }
    // Typing passes and the caret shows only while editable.
    void setEditable(bool on);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool editable_ = false;
};

class CRAListBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int kTextLimit = 32;

    explicit CRAListBox(QWidget* parent = nullptr);
    CRAComboEdit* edit() const { return edit_; }
    void showPopup() override;

signals:
    void dropDown();

private:
    CRAComboEdit* edit_;
};
