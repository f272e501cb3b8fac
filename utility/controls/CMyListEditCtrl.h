#pragma once
// The report list of the utility's table pages with in-place editing: a cell is plain text, an edit or a
// choice. Double-click, F2 or Enter lays the cell's editor (an edit or a drop-down list) over it; beside its
// rows the list keeps a content table, one record per cell, with the cell's kind, input rules and value.
// Pages fill the table as they fill the rows, read values back by key and hear of every closed editor
// through WM_MYLIST_CHECK.

#include "CMyComboBox.h"
#include "CMyEdit.h"
#include "CMyHeaderCtrl.h"

#include <QTreeWidget>

#include <vector>

// The cell a filling call addresses and its text.
struct LVITEM {
    int iItem = 0;
    int iSubItem = 0;
    QString pszText;
};

struct ContenComboItem {
    int index = 0;
    const char16_t* text = nullptr; // not owned: it must outlive the cell
    int data = 0;
};

struct ContenTableItem {
    QString key;
    int kind = 0; // 0 text, 1 edit, 2 combo
    int row = 0;
    int column = 0;
    int max = 0;
    int min = 0;
    int maxChars = 0;
    int inputKind = 0; // 0..7 the edit's kinds, 8 a code of two characters
    QString unit;
    int nVal = 0;
    QString strVal;
    int highlight = 0;
    std::vector<ContenComboItem> comboItems;
};

class CMyListEditCtrl : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr unsigned kMessage = 1628; // WM_MYLIST_CHECK
    static constexpr int kEditId = 10001, kComboId = 10002;
    enum Code : unsigned { kChanged = 1, kOwnerDrawnCombo = 16 };

    explicit CMyListEditCtrl(QWidget* parent = nullptr);
    ~CMyListEditCtrl() override;

    BOOL Create_EditCtrl();
    BOOL Create_ComboCtrl();

    int Set_TextItem(const LVITEM* item, const char16_t* key, int highlight);
    int Set_EditItem(const LVITEM* item, const char16_t* key, int nVal, const char16_t* unit, int inputKind,
                     int maxChars, int min, int max, int highlight);
    int Set_ComboItem(const LVITEM* item, const char16_t* key, int nVal,
                      const std::vector<ContenComboItem>& items, int highlight);

    int Get_ContenTable_nVal(const QString& key, int column, int* value, int* editing = nullptr) const;
    int Get_ContenTable_strVal(const QString& key, int column, QString& value) const;
    int Set_ContenTable_nVal(int row, int column, int value);
    int Set_ContenTable_strVal(int row, int column, const QString& value);
    int Update_ContenTable_Unit(int row, int ignored, const QString& unit);
    int Get_ContenTable_Highlight(int row, int column) const;
    int Count_EditCells(int row) const;

    void Disp_Item(int row, int column);
    int Disp_EdtItem(int row, int column);
    int Disp_CmbItem(int row, int column, const std::vector<ContenComboItem>& items);
    void Hide_EditCtrl();
    void Hide_ComboCtrl();
    void Hide_EditCtrls();
    // Sends WM_MYLIST_CHECK; 0 while a notification is being sent, else 1.
    int Notify_Parent(unsigned code);

    int Get_TextWidth(const char16_t* text, int extra) const;
    void Get_SelectedItems(std::vector<int>& rows) const;
    BOOL DeleteItem(int row);
    // Every row and the whole content table.
    void DeleteAllItems();
    int MeasureItem() const;
    // The header class of the memory switch page, in place of the list's own.
    void Attach_Header();

    void OnMyEditCheck(unsigned wParam, CMyEdit* edit);
    void OnMyComboCheck(unsigned wParam, CMyComboBox* combo);

    // Keeps the columns inside the list's client width from now on: when they are wider together, the last
    // columns give up the difference, each down to its heading's width, so that no horizontal scroll bar
    // appears. The widths a page sets stay as they are while they fit; nothing changes before the list is
    // shown.
    void Set_FitColumns(bool fit);
    void FitColumnsToClient();

    // The cell's rectangle in the list's coordinates (the label part for column 0).
    QRect cellRect(int row, int column) const;
    const std::vector<ContenTableItem>& contentTable() const { return m_table; }

    CMyEdit m_edit;
    CMyComboBox m_combo;
    std::vector<ContenTableItem> m_table;
    BYTE m_notifying = 0;
    int m_currentRow = 0;
    int m_currentColumn = 0;
    BOOL m_tabForward = FALSE;
    BOOL m_tabBack = FALSE;
    CMyHeaderCtrl* m_header = nullptr;
    BOOL m_ownerDrawnCombo = FALSE;

signals:
    // wParam = (code << 16) | control id. The memory switch list (1019) reports to its page, which sits
    // one window above the sheet that holds the list: the page connects to it directly.
    void WM_MYLIST_CHECK(unsigned wParam, CMyListEditCtrl* list);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    friend class ListItemDelegate;
    bool m_fitColumns = false;
    bool editCreated() const { return m_edit.parentWidget() == this; }
    bool comboCreated() const { return m_combo.parentWidget() == this; }
    bool editShown() const { return editCreated() && !m_edit.isHidden(); }
    bool comboShown() const { return comboCreated() && !m_combo.isHidden(); }
    bool preTranslateKey(QObject* watched, QKeyEvent* event);
    void adoptEditor(QWidget* editor, int id);
    void closeEditor(QWidget* editor);
    void leaveEditors();
    ContenTableItem* record(int row, int column);
    const ContenTableItem* record(int row, int column) const;
    int append(const LVITEM* item, ContenTableItem entry);
    bool ownerDrawn() const;
    void drawCell(QPainter* painter, const QStyleOptionViewItem& option, int row, int column) const;
};
