#pragma once
// The list of what the printer holds: one row per registered code page with its number, one labelled
// sub-row per registered form, and the texts of each sub-row (the names of the standard characters and of
// the international sets). Rows are selected singly or several at once; a selection change is reported to
// the owner.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QTreeWidget;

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

class CMyRegistedFontList : public QWidget {
public:
    explicit CMyRegistedFontList(QWidget* parent = nullptr);

    bool Create(QWidget* owner, const QRect& rect);
    int Insert_Column(int index, const std::u16string& text, int width);
    int Get_TextWidth(const std::u16string& text) const;
    int Add_Item(RegistedFontItem item);
    int Delete_AllItems();
    int Select_FirstItem();
    int Get_ItemNumber(int row, int& number) const;
    int Get_SelectItems(std::vector<int>& rows) const;
    int Get_ItemString(int row, int column, std::vector<std::u16string>& texts) const;
    int count() const { return static_cast<int>(items_.size()); }
    // Selects exactly these rows (the user's clicks in tests).
    void selectRows(const std::vector<int>& rows);

    // WM_FONTLIST_CHECK to the owner.
    std::function<void()> onSelectionChanged;

private:
    QTreeWidget* tree_ = nullptr;
    std::vector<RegistedFontItem> items_;
};
