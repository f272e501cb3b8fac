#pragma once
// The drop-down list of the settings pages and the list's in-place choice editor. Pages stage the items
// they want and call Update_Content, which rebuilds the list only when it differs (so an unchanged list
// keeps its selection and an open drop-down), then select by item data. Items are drawn by the control:
// an optional picture, the text with an ellipsis, system colours or a two-colour theme. The end of a choice
// reaches the parent as WM_MYCOMBO_CHECK. The UI plug-in's build differs in item data width, pictures,
// painting and tracing; the build is a constructor parameter.

#include "CMyEdit.h"

#include <QComboBox>

#include <cstdint>
#include <vector>

class QPainter;

struct DrawBmpIDEntry {
    int item = 0;
    int resourceId = 0;
    int kind = 0; // 0 bitmap resource, 1 image data resource
};

struct ComboItemEntry {
    QString text;
    int data = 0;
};

class CMyComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr unsigned kMessage = 1129; // WM_MYCOMBO_CHECK
    enum Code : unsigned { kSelChange = 1, kKillFocus = 4, kCloseUp = 8, kSelEndOk = 9, kSelEndCancel = 10 };

    explicit CMyComboBox(QWidget* parent = nullptr, ControlBuild build = ControlBuild::Utility);
    ~CMyComboBox() override;

    int InsertString(int index, const QString& text, int data);
    int InsertString(int index, const char16_t* text, int data);
    // From the resource library's string table (the plug-in's own strings in its build).
    int InsertString(int index, unsigned stringId, int data);
    BOOL Update_Content();
    void Set_ListWidth();
    int Get_SelectItemData() const;
    int SetCurSel(int index);
    int Select_ItemData(int data);
    void Set_DrawBmpID(int item, unsigned resourceId);

    // One item (or, for -1, the empty selection field) into the rectangle; state is a set of ODS_ bits.
    void DrawItem(QPainter* dc, int item, const QRect& rect, unsigned state);
    // The height of the items (utility build: one line of the font for the lists 1060, 1062 and 1071).
    void MeasureItem(int item, int& height) const;
    void MyDrawFocusRect(QPainter* dc, const QRect& rect);

    void OnSelendOK();
    void OnCbnKillfocus();
    void OnCbnSelendCancel();
    void OnCbnCloseup();
    void OnCbnSelChange();

    // The edit part: a combo box that takes typed text gets m_edit as its line edit.
    CMyEdit* Attach_Edit();

    int droppedWidth() const { return m_droppedWidth; }
    int itemHeight() const { return m_itemHeight; }
    const std::vector<ComboItemEntry>& stagedItems() const { return m_vecItem; }
    ControlBuild Build() const { return m_build; }

    CMyEdit* m_edit = nullptr;
    int m_nLastSel = -1;
    std::vector<DrawBmpIDEntry> m_vecDrawBmpID;
    std::vector<ComboItemEntry> m_vecItem;
    std::uint32_t m_crText = 0xFFFFFFFF;
    std::uint32_t m_crBack = 0x00FFFFFF;

signals:
    // wParam = (code << 16) | control id.
    void WM_MYCOMBO_CHECK(unsigned wParam, CMyComboBox* combo);
    // The selection change handed on to the parent's own handler.
    void CBN_SELCHANGE(int controlId);

public:
    void showPopup() override;
    void hidePopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void post(unsigned code);
    void send(unsigned code);
    void userChose(int index);
    int itemData(int index) const;

    ControlBuild m_build;
    int m_droppedWidth = 0;
    int m_itemHeight = 0;
    bool m_popupOpen = false;
    int m_chosenInPopup = -2;
    bool m_deferred = false;
};
