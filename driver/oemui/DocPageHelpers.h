#pragma once
// What the Document Settings page and its sub-pages share: the log line of the plug-in, the small
// conversions and size rules of the pages, the calls a sub-page makes on its host page and the sizes and
// fonts of the controls that stand in for dialog templates.

#include "DocPageState.h"
#include "MyUtil.h"

#include "CommLib/Log.h"
#include "CommLib/LogCall.h"
#include "platform/printdriver/DeviceOptions.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

class QWidget;
struct ModelDefinition;

#define KBX_UILOG(flags, ...)                                                                                \
    OutputLogEx((flags), LOG_MODULE_DRV_UI, __func__, KBX_LOG_SOURCE, __LINE__, commlib::logProcessId(),     \
                commlib::logThreadId(), __VA_ARGS__)
#define KBX_UILOG_IN() KBX_UILOG(LOG_TRACE, u"[IN] ")

// Results of the pages, beside the helpers' (MyUtil.h).
inline constexpr int kUiUnexpectedCommand = 104;
inline constexpr int kUiNoWindow = 220;
inline constexpr int kUiSpinFailure = 221;

// The sub-pages' calls on the page that hosts them (the private messages they send to their parent).
class DocSubPageHost {
public:
    virtual void PresetCustom() = 0;  // WM_PRESET_CUSTOM
    virtual int UpdatePreview() = 0;  // WM_UPDATE_PREVIEW
    virtual int UpdateTreeView() = 0; // WM_UPDATE_TREEVIEW
    // WM_DOCOPTION_SHOWN with the slot now shown.
    virtual int OptionTabChanged(int tab) = 0;
    // PSM_CHANGED to the sheet for the host page.
    virtual void SheetChanged() = 0;

protected:
    ~DocSubPageHost() = default;
};

// Two upper-case hex digits and a blank per byte.
QString HexToString(std::span<const std::uint8_t> bytes);
// Pairs of hex digits into bytes (other characters before a pair skipped; a pair whose second character is
// no digit dropped); at most out.size() bytes; the count written.
int StringToHexT(std::span<std::uint8_t> out, const QString& text);
// The user's interface language: 1041 for a Japanese locale, else 1033.
unsigned short UserUiLanguage();
// A model label in the interface language.
QString ModelLabel(const char16_t* japanese, const char16_t* english);
// The printer name of the page state's printer, or empty.
QString DocPrinterName(const DocPageState* state);
// The printer handle the page state carries.
const platform::PrinterHandle* DocPrinter(const DocPageState* state);
// A widget as a dialog control: the id as object name, and a place in the template.
template <class W> W* PlaceControl(W* widget, int id, int x, int y, int w, int h);
// A static text, an etched line and a radio button of a template.
class QLabel;
class QFrame;
class QRadioButton;
QLabel* MakeLabel(QWidget* parent, int id, const QString& text, int x, int y, int w, int h);
QFrame* MakeLine(QWidget* parent, int id, int x, int y, int w);
QRadioButton* MakeRadio(QWidget* parent, int id, const QString& text, int x, int y, int w, int h);
// Shows and enables (or hides and disables) the controls of the ids.
void ShowControls(QWidget* page, std::initializer_list<int> ids, bool shown, bool enabled);
template <class W> W* FindControl(const QWidget* page, int id) {
    return page->findChild<W*>(QString::number(id));
}
class CMyComboBox;
// A list item of the string table: its text id and its value (item data).
struct UiListRow {
    unsigned text;
    int value;
};
// The list holds exactly these items.
void FillList(CMyComboBox* combo, std::span<const UiListRow> rows);
// The list holds the choices of one of the driver's job settings (the rows its CUPS options offer too).
void FillList(CMyComboBox* combo, std::span<const platform::DeviceOptionChoice> choices);
// A number edit's text while it is typed: true when it is left for now (a minus sign alone, or minus signs
// after the first character, which are taken out with the caret kept).
class CMyEdit;
bool KeepTypedMinus(CMyEdit* edit);
// Puts the corrected number back with the caret where it was.
void PutNumber(CMyEdit* edit, int value, int caret);
// The item data of the item the program last selected in a list, or none.
int LastSelData(const CMyComboBox* combo, int none);
// The first of the common dialog's driver items with the published id, or null.
OPTITEM* FindDriverItem(const DocPageState* state, BYTE dmPubId);
// The name of the form chosen in the common dialog (its form item, else the public device mode's form).
QString ChosenFormName(const DocPageState* state);
// The paper size of the chosen form in 0.1 mm: 0, or 107 when it is not known.
int Get_FormSize(const DocPageState* state, int* width, int* height);
// The plug-in's own pictures and strings for the shared controls' loaders.
const class DibResources* OemUiPictures();
// The version of a printer description's key line ("*GPDFileVersion: "1.2.3""): the first line ended by a
// line feed that holds the key, however long it is; the text between the first two double quotes after the
// key split at dots. 0 (numbers set from the parts present, untouched without such a line) or 107 when a
// quote is missing. Data end at the first zero byte.
int ReadDescriptionVersion(std::span<const std::uint8_t> data, std::string_view key, int* major, int* minor,
                           int* build);
// Every direct child widget.
void DisableChildren(QWidget* page);
// The fonts and geometry of a sub-page shrunk to scale per mille (the host sends this only below 1000); with
// a second step, controls whose text no longer fits get a font smaller by that many steps again.
void ResizeSubPage(QWidget* page, int scale, const QFont& hostFont, int secondStep = 0);

template <class W> W* PlaceControl(W* widget, int id, int x, int y, int w, int h) {
    widget->setObjectName(QString::number(id));
    widget->setGeometry(x, y, w, h);
    return widget;
}
