#pragma once
// The note the Font page shows in place of its device-font settings while device fonts cannot be used: the
// settings that block them, rebuilt at every paint so that it follows the other pages' changes.

#include "DocPageState.h"

#include <QString>
#include <QWidget>

class QLabel;

inline constexpr WORD kDlgFontNone = 122;
inline constexpr WORD kFontNoneTextId = 1288;

class CDlgFontNone {
public:
    CDlgFontNone() = default;
    // 0, or 220 without the host page's description or its page state.
    int onInitDialog(QWidget* dialog, const PROPSHEETPAGEW* page);
    // Sets the note's text when a setting blocks device fonts; else the text stays as it is.
    void Draw_Item();
    // The note for a page state: empty when nothing blocks device fonts.
    static QString NoteText(const DocPageState& state);

private:
    std::u16string printerName_ = u"????";
    DocPageState* state_ = nullptr;
    QLabel* text_ = nullptr;
};

// The note's dialog (template 122) as a child of the Font page; page is the Font page's description (its
// lParam the DocPageState). Null when the note cannot be made.
QWidget* FontNoneProc(QWidget* parent, const PROPSHEETPAGEW* page);
