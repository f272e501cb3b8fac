#pragma once
// CMiniGridColumnHeader: the column header of a grid's row header. Items carry the list header's format bits:
// a check-box item (the select-all box) toggles on a click, a sortable item asks its list to sort, any other
// item is flat and does nothing. No item shows a sort arrow.

#include <QHeaderView>
#include <QSet>
#include <QVector>

class CMiniGridColumnHeader : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int kFormatCheckBox = 0x40;
    static constexpr int kFormatChecked = 0x80;
    static constexpr int kFormatFixedWidth = 0x100;
    static constexpr int kFormatSortDown = 0x200;
    static constexpr int kFormatSortUp = 0x400;

    explicit CMiniGridColumnHeader(QWidget* parent = nullptr);

    int itemFormat(int section) const;
    void setItemFormat(int section, int format);
    bool isCheckBoxItem(int section) const {
        return itemFormat(section) & (kFormatCheckBox | kFormatChecked);
    }
    bool isChecked(int section) const { return itemFormat(section) & kFormatChecked; }
    void setChecked(int section, bool checked);
    bool isSortable(int section) const { return itemFormat(section) & (kFormatSortDown | kFormatSortUp); }
    // A disabled item is drawn disabled and ignores clicks.
    void setItemEnabled(int section, bool enabled);
    bool isItemEnabled(int section) const { return isEnabled() && !disabled_.contains(section); }

    // The sort mark the list keeps on its header (not drawn).
    int sortColumn() const { return sortColumn_; }
    bool sortAscending() const { return sortAscending_; }
    void setSortColumn(int column, bool ascending);
    void removeSortColumn() { sortColumn_ = -1; }

    // The item's click, as a press and release on it do.
    void clickItem(int section);

signals:
    // A check-box item changed its check.
    void itemStateIconClick(int section, bool checked);
    // A sortable item was clicked.
    void columnClick(int section);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QVector<int> formats_;
    QSet<int> disabled_;
    int pressed_ = -1;
    int sortColumn_ = -1;
    bool sortAscending_ = true;
};
