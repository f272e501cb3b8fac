#pragma once
// CObjManagementPane: the dockable pane that lists the objects directly under the label's root, frontmost
// first (row r shows object n - 1 - r). The list and the view keep one selection; rows dragged in the list
// change the drawing order; a double click makes a text object the default text object; hovering shows the
// object's name, number, order and position.

#include <QDockWidget>
#include <QImage>
#include <QPointF>

#include <cstdint>

class CKbxObjectListCtrl;
class LabelObject;

class CObjManagementPane : public QDockWidget {
public:
    static constexpr std::uint32_t kStringDefault = 10111;

    explicit CObjManagementPane(const QString& title, QWidget* parent = nullptr);
    ~CObjManagementPane() override;

    CKbxObjectListCtrl* list() const { return list_; }

    // Rewrites the rows from the label's objects.
    void OnUpdateObjectList();
    // Marks the row of the frontmost selected object.
    void OnSyncObjectSelection();
    // The object of the dragged row takes the drawing place of the target row.
    void OnChangeObjectOrder(int targetRow, int draggedRow);
    // A row was picked in the list: its object becomes the view's only selection.
    void OnObjectItemChanged(int row);
    // 1 when the object's position differs from the last tooltip position (which it then becomes).
    int GetObjectToolTip(int row, QString& text);
    void ShowObjectMenu(int row, int x, int y);
    void SetDefaultTextObject(int row);
    int IsDefaultTextObject(int row) const;
    // The next tooltip counts as changed.
    void ResetTooltipPosition() { lastTooltip_ = QPointF(-1.0, -1.0); }
    // 1 while the keyboard focus is in the pane.
    int IsActive() const;

    // The kind's name string and its icon cell (0 and no name for anything else).
    struct KindRow {
        std::uint32_t name;
        int icon;
    };
    static KindRow kindRowOf(const LabelObject* object);
    // The object shown in a row, or null.
    static LabelObject* objectOfRow(int row);
    const QImage& kindIcon(int cell) const;
    const QImage& defaultMarker() const { return marker_; }

private:
    QString paneString(std::uint32_t id);

    QPointF lastTooltip_{0.0, 0.0};
    CKbxObjectListCtrl* list_ = nullptr;
    QImage icons_[11];
    QImage marker_;
    int updating_ = 0;
};
