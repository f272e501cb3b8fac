#pragma once
// The ControlA font settings of the Font page (template 114): the 96 commands of the codes 0x20 to 0x7F,
// edited in the hex editor, deleted, test-printed, and written to the user's ControlA values when the page
// applies.

#include "ControlAStore.h"
#include "FontSubDialog.h"

#include <array>
#include <cstddef>
#include <cstdint>

class QPushButton;
class QTableWidget;

// The byte editor's block, as the hex editor library takes it (48 bytes).
struct HexEditorBlock {
    void* ownerWindow;
    std::int32_t anchor[4];
    std::int32_t placement; // 1 below the anchor, 2 above
    std::int32_t capacity;
    std::uint8_t* buffer;
    std::int32_t length;
    std::int32_t reserved;
};
static_assert(sizeof(HexEditorBlock) == 48 && offsetof(HexEditorBlock, placement) == 24 &&
              offsetof(HexEditorBlock, buffer) == 32 && offsetof(HexEditorBlock, length) == 40);
using HexEditorFunction = int (*)(HexEditorBlock*);

// Tests put their own editor in place of the library's.
void SetHexEditorForTesting(HexEditorFunction editor);

// The command column's text: longer than 260 characters shows the first 255 and " ...".
QString ControlADisplayText(const QString& full);

class CDlgQRMControlA : public QWidget {
public:
    CDlgQRMControlA(QWidget* parent, const FontPageLink& link);
    // 0, 220 without page state, 101 without printer name; the dialog then stays inert.
    DWORD onInitDialog();

    DWORD Save_UISetting();
    void Update_DispItem();
    void OnBtnClickedEdit();
    void OnBtnClickedDel();
    DWORD OnBtnClickedRun();
    void onBtnClicked(int id);
    bool inert() const { return !ready_; }
    const QString& fullText(int row) const { return fullTexts_[std::size_t(row)]; }

protected:
    bool event(QEvent* e) override;

private:
    int selectedRow() const;
    void Reflect_SettingItem();
    void Set_ListItemText(int row, const QString& text);

    FontPageLink link_;
    QTableWidget* list_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* delete_ = nullptr;
    std::array<QString, ControlAStore::kCodeCount> fullTexts_;
    std::array<bool, ControlAStore::kCodeCount> edited_{};
    std::array<bool, ControlAStore::kCodeCount> oversized_{};
    std::u16string keyPath_;
    int lastRow_ = 0;
    int permission_ = 1;
    int documentOnly_ = 0;
    bool ready_ = false;
};
