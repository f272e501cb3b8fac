#pragma once
// The settings tree of the document pages: a flat list of rows drawn as a tree. Group rows are underlined
// links that choose a sub-page of the host page; value rows below them show the settings as text. Drawing,
// hit tests, scrolling and keys are the tree's own; a chosen row reaches the host as WM_TREE_SELECT.

#include <QAbstractScrollArea>
#include <QFont>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

struct TreeViewItem {
    std::int32_t kind = 1; // 0 group row, 1 value row, other: reacts to the mouse, drawn as a value row
    std::int32_t key = 0;
    std::int32_t parentKey = 0;
    std::int32_t hasChildren = 0;
    std::int32_t initialExpand = 0;
    std::int32_t enabled = 1;
    std::int32_t iconId = -1;
    QString text;
    std::uint32_t textColor = 0; // 0x00BBGGRR
    std::int32_t show = 1;
    // Derived by the tree.
    std::int32_t inShow = 0;
    std::int32_t selected = 0;
    std::int32_t focused = 0;
    std::int32_t expanded = 0;
    std::int32_t expandable = 0;
    std::int32_t buttonX = -1;
    std::int32_t iconX = -1;
    std::int32_t textX = -1;
    std::int32_t textWidth = -1;
};

class CMyTreeView : public QAbstractScrollArea {
public:
    static constexpr unsigned WM_TREE_SELECT = 1633;
    static constexpr int kIconExpanded = 201;
    static constexpr int kIconCollapsed = 202;
    enum Direction { Down, Up };

    explicit CMyTreeView(QWidget* parent = nullptr);
    ~CMyTreeView() override;

    int Set_IconList(const std::vector<int>* icons);
    int Insert_Item(const TreeViewItem* item);
    int Update_Content();
    int Select_Key(int key);
    int Set_ItemFocus(int key);
    int Set_Expand(int key, int expand);
    int Ensure_Visible(int key);
    int Update_DispStringStatus(int key, const QString& text, std::uint32_t color);
    int Update_ShowHideStatus(int key, int show);
    void Update_View();

    int Get_FocusIndex() const;
    int Get_NextFocusItem(Direction direction, int start) const;
    int Get_ParentIndex(int key) const;
    int Get_ListIndexFromViewIndex(int n) const;
    int Get_ViewIndexFromListIndex(int position) const;
    bool IsInShow(int key) const;
    int Get_IconIndex(int iconId) const;

    // One row into rect (content coordinates of the buffer).
    void Draw_Item(QPainter& painter, int index, const QRect& rect);
    // The list position under a point of the viewport, or -1.
    int HitRow(const QPoint& point) const;

    const std::vector<TreeViewItem>& Items() const { return items_; }
    const TreeViewItem* Item(int key) const;
    int RowHeight() const { return rowHeight_; }
    int IconSize() const { return iconSize_; }
    int VerticalPos() const;
    int HorizontalPos() const;
    bool VerticalShown() const { return vShown_; }
    bool HorizontalShown() const { return hShown_; }

    // WM_TREE_SELECT (posted by the caller's choice of connection) with the chosen row's key.
    std::function<void(int key)> onSelect;
    // The next-control dialog message (backwards with Shift).
    std::function<void(bool backwards)> onTab;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int indexOf(int key) const;
    bool drawn(const TreeViewItem& item) const { return item.show && item.inShow; }
    int Set_DispStrLeft(int index);
    int Set_DispStrW(int index);
    void propagate(int index);
    void Update_ScrollBar();
    void Scroll_ToItem(int index);
    int contentWidth() const;
    int textAreaStart(const TreeViewItem& item) const;
    void choose(int index);

    std::vector<TreeViewItem> items_;
    std::vector<int> icons_;
    QFont font_;
    int rowHeight_ = 0;
    int iconSize_ = 0;
    bool vShown_ = false;
    bool hShown_ = false;
    int vMax_ = 0;
    int vPage_ = 0;
    int hMax_ = 0;
    int hPage_ = 0;
};
