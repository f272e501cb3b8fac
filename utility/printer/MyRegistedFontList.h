#pragma once
// The list of what the printer holds: one row per registered code page with its number, one labelled
// sub-row per registered form, and the texts of each sub-row (the names of the standard characters and of
// the international sets) in a small list of their own that scrolls when it has more than two. Rows are
// selected singly or several at once, each with the texts of its sub-rows; a selection change is reported to
// the owner. The control lays out its own header, the rows inside a viewport, its scroll bars and the size
// box between them.

#include <QHeaderView>
#include <QListWidget>
#include <QScrollBar>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QStandardItemModel;

struct RegistedFontSubItem {
    std::u16string label;              // at most 63 characters
    std::vector<std::u16string> texts; // at most 127 characters each
};

struct RegistedFontItem {
    std::int32_t index = 0;
    std::int32_t number = 0;
    std::vector<RegistedFontSubItem> subItems;
};

// Lines a row takes: per sub-row min(texts, 2).
int Get_ItemLines(const RegistedFontItem* item);

class CMyListBox2;
class CMyRegistedFontList;

// The column header; dragging a divider sizes the column, a double click on it fits the column.
class CMyHeaderCtrl2 : public QHeaderView {
public:
    explicit CMyHeaderCtrl2(QWidget* parent);
};

// The texts of one sub-row in column 2. It never takes the focus: a click goes to the rows list.
class CMyChildListBox : public QListWidget {
public:
    CMyChildListBox(CMyListBox2* rows, int id, const RegistedFontSubItem& sub, std::int32_t number,
                    int lines);
    const RegistedFontSubItem* subItem() const { return sub_; }
    std::int32_t number() const { return number_; }
    int lines() const { return lines_; }
    // Every text selected or none.
    void selectAll(bool selected);
    void setItemHeight(int height);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    CMyListBox2* rows_;
    const RegistedFontSubItem* sub_;
    std::int32_t number_ = -1;
    int lines_ = 2;
};

// The rows, as tall as all of them, moved inside the viewport by the scroll bars.
class CMyListBox2 : public QWidget {
public:
    CMyListBox2(CMyRegistedFontList* owner, QWidget* viewport);

    int count() const { return static_cast<int>(selected_.size()); }
    bool isSelected(int row) const;
    int caret() const { return caret_; }
    int anchor() const { return anchor_; }
    // The row's top and height.
    int rowTop(int row) const;
    int rowHeight(int row) const;
    int rowAt(int y) const;
    const std::vector<CMyChildListBox*>& childLists() const { return children_; }

    void addRow(int height);
    void clearRows();
    void setSelected(int row, bool selected);
    void setCaret(int row) { caret_ = row; }
    void setAnchor(int row) { anchor_ = row; }
    void addChild(CMyChildListBox* child) { children_.push_back(child); }
    // The child lists of the row's entry follow the row's state.
    void followRow(int row);
    // A press at a point of this list, with the keyboard's modifiers.
    void press(const QPoint& point, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void extendTo(int row);
    void selectOnly(int row);
    void moveTo(int target, int key, Qt::KeyboardModifiers modifiers);

    CMyRegistedFontList* owner_;
    std::vector<int> heights_;
    std::vector<char> selected_;
    std::vector<CMyChildListBox*> children_;
    int caret_ = -1;
    int anchor_ = -1;
};

class CMyRegistedFontList : public QWidget {
public:
    explicit CMyRegistedFontList(QWidget* parent = nullptr);
    ~CMyRegistedFontList() override;

    bool Create(QWidget* owner, const QRect& rect);
    int Insert_Column(int index, const std::u16string& text, int width);
    int Get_TextWidth(const std::u16string& text) const;
    int Add_Item(RegistedFontItem item);
    int Delete_AllItems();
    int Select_FirstItem();
    int Get_ItemNumber(int row, int& number) const;
    int Get_SelectItems(std::vector<int>& rows) const;
    // Column 2 marks, in scrolled, the texts of a sub-row whose list scrolls (3 or more texts).
    int Get_ItemString(int row, int column, std::vector<std::u16string>& texts,
                       std::vector<bool>* scrolled = nullptr) const;
    int count() const { return static_cast<int>(items_.size()); }
    // Selects exactly these rows (the user's clicks in tests).
    void selectRows(const std::vector<int>& rows);
    // The resolution the lengths of the control are scaled by (the screen's unless the owner says).
    void setScreenDpi(int dpi);
    int scaled(int length) const { return length * dpi_ / 96; }
    // One line of a row: the font's height and 4 pixels.
    int lineHeight() const;
    // Fits a column to its widest text (a double click on its divider); 107 for no such column.
    int Fit_Column(int column);

    const RegistedFontItem* item(int row) const;
    QHeaderView* header() const { return header_; }
    QWidget* viewport() const { return viewport_; }
    CMyListBox2* rows() const { return rows_; }
    QScrollBar* verticalBar() const { return vbar_; }
    QScrollBar* horizontalBar() const { return hbar_; }
    QWidget* sizeBox() const { return sizeBox_; }
    // Left edge and width of a column in the rows' coordinates.
    int columnLeft(int column) const;
    int columnWidth(int column) const;
    int columnCount() const;
    int totalLines() const;

    // A vertical scroll request (QAbstractSlider's actions) or a horizontal one.
    void scrollVertical(int action);
    void scrollHorizontal(int action);
    void Layout_Control();
    void notifyOwner();

    // WM_FONTLIST_CHECK to the owner.
    std::function<void()> onSelectionChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeRows();
    void placeChildLists();

    CMyHeaderCtrl2* header_ = nullptr;
    QStandardItemModel* headings_ = nullptr;
    QWidget* viewport_ = nullptr;
    CMyListBox2* rows_ = nullptr;
    QScrollBar* vbar_ = nullptr;
    QScrollBar* hbar_ = nullptr;
    QWidget* sizeBox_ = nullptr;
    std::deque<RegistedFontItem> items_; // the child lists keep references into it
    int dpi_ = 96;
    int vMax_ = 0; // the last line
    bool laying_ = false;
};
