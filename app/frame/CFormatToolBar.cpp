/*
 * Builds a toolbar from a resource string and translates between its controls and a text format.
 * SetFontInfo brings in the format of the selection as a valid mask and a format code, which the
 * boxes, the drop-down faces and the check queries then reflect. In the other direction,
 * eventFilter and the boxes' signals report user input through notify, and GetCommandFormat turns
 * a command into the value and mask of one change. Whether a switch is then set or cleared depends
 * on the state last given to SetButtonChecked, so that state has to be current before the call.
 */
#include "app/frame/CFormatToolBar.h"

#include "app/frame/CommandRouter.h"
#include "app/frame/LanguageLibrary.h"
#include "app/render/CTextRenderer.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <array>

using namespace textformat;

namespace {

// ToggleButtonState removes this flag when bold or italic is pressed and restores it when
// switching something off leaves the top four bits empty.
constexpr std::uint32_t kRegularFlag = 0x10000000;
constexpr std::array<int, 16> kSizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Ties a command to the bit it shows and the attribute it changes. A command without a row gets a
// button that cannot be checked and yields no format change.
struct CommandBit {
    std::uint32_t command;
    std::uint32_t bit;
    std::uint32_t group;     // the code's group the bit belongs to; 0 for bold, italic and reverse
    std::uint32_t validBit;  // the group's bit of the valid mask; 0 when the group is not filtered
    std::uint64_t groupMask; // the attribute group the command changes
};
// Bold and italic have no valid bit, so they show as checked whenever all selected runs share
// them, even if the style as a whole is mixed.
constexpr CommandBit kCommandBits[] = {
    {33900, kBold, 0, 0, textattr::kStyle},
    {33901, kItalic, 0, 0, textattr::kStyle},
    {33905, kInverse, 0, textattr::kInverse, textattr::kInverse},
    {33906, kShadow, kEffectMask, textattr::kEffect, textattr::kEffect},
    {33907, kOutline, kEffectMask, textattr::kEffect, textattr::kEffect},
    {33908, kBorder, kEffectMask, textattr::kEffect, textattr::kEffect},
    {33909, kUnderline, kUnderlineMask, textattr::kUnderline, textattr::kUnderline},
    {33910, kDoubleUnderline, kUnderlineMask, textattr::kUnderline, textattr::kUnderline},
    {33911, kStrike, kStrikeMask, textattr::kStrike, textattr::kStrike},
    {33912, kDoubleStrike, kStrikeMask, textattr::kStrike, textattr::kStrike},
    {34000, kLeft, kHorizontalMask, textattr::kHorizontal, textattr::kHorizontal},
    {34001, kCentre, kHorizontalMask, textattr::kHorizontal, textattr::kHorizontal},
    {34002, kRight, kHorizontalMask, textattr::kHorizontal, textattr::kHorizontal},
    {34003, kTop, kVerticalMask, textattr::kVertical, textattr::kVertical},
    {34004, kMiddle, kVerticalMask, textattr::kVertical, textattr::kVertical},
    {34005, kBottom, kVerticalMask, textattr::kVertical, textattr::kVertical},
};

const CommandBit* commandBit(std::uint32_t command) {
    for (const CommandBit& row : kCommandBits)
        if (row.command == command)
            return &row;
    return nullptr;
}

// The drop-down buttons: their menus and sub-commands, in the order that leaves the first on the face.
struct MenuButton {
    std::uint32_t button;
    std::uint32_t menu;
    std::array<std::uint32_t, 3> subCommands; // 0: none
};
// Each sub-command listed here also needs a row in kCommandBits and a case in SubCommandImage.
// ResetMenuFaces names the first sub-command of each row itself, so the two must be changed
// together.
constexpr MenuButton kMenuButtons[] = {
    {CFormatToolBar::kEffectButton, CFormatToolBar::kEffectMenu, {33906, 33907, 33908}},
    {CFormatToolBar::kUnderlineButton, CFormatToolBar::kUnderlineMenu, {33909, 33910, 0}},
    {CFormatToolBar::kStrikeButton, CFormatToolBar::kStrikeMenu, {33911, 33912, 0}},
};

// Finds the drop-down button that owns a sub-command. The check against 0 keeps the unused slots
// from matching command 0.
const MenuButton* menuButtonOf(std::uint32_t subCommand) {
    for (const MenuButton& row : kMenuButtons)
        for (std::uint32_t c : row.subCommands)
            if (c != 0 && c == subCommand)
                return &row;
    return nullptr;
}

// Alignments are choices rather than switches: one of them replaces another, and pressing the
// current one again does not turn it off.
bool isAlignment(const CommandBit& row) {
    return row.group == kHorizontalMask || row.group == kVerticalMask;
}

// The text after typing or pasting insert over the edit's selection (or at its caret).
QString predictedText(const QLineEdit* edit, const QString& insert) {
    // Works on a copy, so the edit itself is unchanged. With "123" and "23" selected, inserting
    // "4" first removes the selection and then gives "14".
    QString text = edit->text();
    int start = edit->cursorPosition();
    if (edit->hasSelectedText()) {
        start = edit->selectionStart();
        text.remove(start, edit->selectedText().size());
    }
    text.insert(start, insert);
    return text;
}

void showAtEnd(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    edit->end(false);
}

QString idName(std::uint32_t id) {
    return QString::number(id);
}

} // namespace

CFormatToolBar::CFormatToolBar(const QString& title, QWidget* parent, int aveCharWidth, int charHeight)
    : QToolBar(title, parent), m_nAveCharWidth(aveCharWidth), m_nCharHeight(charHeight) {}

std::uint32_t CFormatToolBar::CommandCodeBit(std::uint32_t command) {
    const CommandBit* row = commandBit(command);
    return row ? row->bit : 0;
}

// These numbers do not follow the order of the commands, so they cannot be computed from them; -1
// means the command has no image.
int CFormatToolBar::SubCommandImage(std::uint32_t command) {
    switch (command) {
    case 33906:
        return 15;
    case 33907:
        return 27;
    case 33908:
        return 28;
    case 33909:
        return 16;
    case 33910:
        return 26;
    case 33911:
        return 17;
    case 33912:
        return 29;
    default:
        return -1;
    }
}

// Reads a leading whole number and ignores what follows: " 12pt" gives 12, "-5" gives -5, and text
// without leading digits gives 0, so a result of 0 does not tell a typed zero from no number.
int CFormatToolBar::TextValue(const QString& text) {
    int i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    // The limit is applied after each digit, so the product stays far inside long long however
    // long the text is, and the result fits an int even when negated.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<long long>(value * 10 + (text[i].unicode() - u'0'), 0x7FFFFFFF);
    return int(negative ? -value : value);
}

// Rebuilds the bar from the resource string, using the callbacks in parts for actions, menus and
// the zoom box. It can be called again; the recorded check states and the format code are kept.
void CFormatToolBar::OnReset(const Parts& parts) {
    clear();
    // The pointers and maps must go together with the old buttons, since carries and menuButton
    // answer from them.
    fontBox_ = nullptr;
    sizeBox_ = nullptr;
    menuButtons_.clear();
    actions_.clear();
    actionFor_ = parts.action;
    const QString buttons = resourceString(kToolbarResource);
    for (const QString& item : buttons.split(u',', Qt::SkipEmptyParts)) {
        // toUInt gives 0 for "0" and for text that is not a number, so both become separators.
        // "33900,33901,0,34000" makes two buttons, a separator and a third button, while an empty
        // item between commas is skipped.
        const std::uint32_t command = item.trimmed().toUInt();
        if (command == 0) {
            addSeparator();
        } else if (command == kFontNameBox) {
            fontBox_ = new QFontComboBox(this);
            fontBox_->setObjectName(idName(command));
            fontBox_->setToolTip(commandMenuText(command));
            fontBox_->setInsertPolicy(QComboBox::NoInsert);
            fontBox_->setMinimumWidth(m_nAveCharWidth * 48);
            // The box holds the focus for its edit (the edit's focus proxy): keys and the focus loss
            // arrive at the box, which hands them on to the edit without passing its filters.
            fontBox_->installEventFilter(this);
            fontBox_->lineEdit()->installEventFilter(this);
            // activated comes only from a choice by the user, not from setCurrentIndex, so showing
            // the selection's format in the box does not send a change back.
            connect(fontBox_, &QComboBox::activated, this, [this] { notify(kFontNameBox, 1); });
            followEnabled(fontBox_, command, parts);
            addWidget(fontBox_);
        } else if (command == kFontSizeBox) {
            sizeBox_ = new QComboBox(this);
            sizeBox_->setObjectName(idName(command));
            sizeBox_->setEditable(true);
            sizeBox_->setInsertPolicy(QComboBox::NoInsert);
            sizeBox_->setToolTip(commandMenuText(command));
            sizeBox_->setMinimumWidth((m_nAveCharWidth + 1) * 10);
            for (int size : kSizes)
                sizeBox_->addItem(QString::number(size));
            // Adding the first item to an empty box selects it; this returns the box to no choice
            // until a size is known.
            sizeBox_->setCurrentIndex(-1);
            sizeBox_->installEventFilter(this);
            sizeBox_->lineEdit()->installEventFilter(this);
            connect(sizeBox_, &QComboBox::activated, this, [this] { notify(kFontSizeBox, 1); });
            followEnabled(sizeBox_, command, parts);
            addWidget(sizeBox_);
            addSeparator();
        } else if (command == kZoomBox) {
            // The zoom box is made by the caller; without the callback, or when it returns null,
            // the bar simply has none.
            if (parts.zoomBox)
                if (QWidget* box = parts.zoomBox(this))
                    addWidget(box);
        } else if (command == kEffectButton || command == kUnderlineButton || command == kStrikeButton) {
            for (const MenuButton& row : kMenuButtons)
                if (row.button == command)
                    makeMenuButton(command, row.menu, parts);
        } else if (QAction* action = parts.action ? parts.action(command) : nullptr) {
            // Commands outside the table are plain push buttons. If no action is supplied for a
            // command, the item is left out altogether.
            action->setCheckable(commandBit(command) != nullptr);
            action->setProperty(kFixedCheckProperty, true);
            addAction(action);
            actions_[command] = action;
            // The groups ending in reverse and in right alignment get their separator here,
            // without an entry in the string.
            if (command == 33905 || command == 34002)
                addSeparator();
        }
    }
}

// Passing the box as the receiver ends the connection when either the action or the box is
// destroyed.
void CFormatToolBar::followEnabled(QWidget* box, std::uint32_t command, const Parts& parts) {
    // The box's command action is never triggered; its update handler enables the box.
    if (QAction* action = parts.action ? parts.action(command) : nullptr)
        connect(action, &QAction::enabledChanged, box, &QWidget::setEnabled);
}

// The command must be one of the buttons in kMenuButtons, because its row is used below without a
// null check; OnReset calls this only after finding that row.
void CFormatToolBar::makeMenuButton(std::uint32_t command, std::uint32_t menuId, const Parts& parts) {
    auto* button = new QToolButton(this);
    button->setObjectName(idName(command));
    if (QMenu* menu = parts.menu ? parts.menu(menuId, button) : nullptr) {
        // The main part of the button triggers the sub-command on its face, and only the arrow
        // opens the menu. Without a menu it stays an ordinary button.
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->setMenu(menu);
    }
    menuButtons_[command] = button;
    const MenuButton* row = nullptr;
    for (const MenuButton& r : kMenuButtons)
        if (r.button == command)
            row = &r;
    // Each sub-command takes the face in turn (last to first), so the first one stays on it.
    for (auto it = row->subCommands.rbegin(); it != row->subCommands.rend(); ++it)
        if (*it != 0) {
            if (QAction* action = parts.action ? parts.action(*it) : nullptr) {
                action->setCheckable(true);
                // Has to be stored before setFace, which looks the action up in actions_.
                actions_[*it] = action;
            }
            setFace(button, *it);
        }
    addWidget(button);
}

// The face is recorded in properties even when there is no action for it, so faceCommand and
// faceImage still answer correctly.
void CFormatToolBar::setFace(QToolButton* button, std::uint32_t command) {
    button->setProperty("faceCommand", command);
    button->setProperty("faceImage", SubCommandImage(command));
    if (auto it = actions_.find(command); it != actions_.end())
        button->setDefaultAction(it->second);
}

QToolButton* CFormatToolBar::menuButton(std::uint32_t button) const {
    auto it = menuButtons_.find(button);
    return it == menuButtons_.end() ? nullptr : it->second;
}

std::uint32_t CFormatToolBar::faceCommand(std::uint32_t button) const {
    QToolButton* b = menuButton(button);
    return b ? b->property("faceCommand").toUInt() : 0;
}

int CFormatToolBar::faceImage(std::uint32_t button) const {
    QToolButton* b = menuButton(button);
    return b ? b->property("faceImage").toInt() : -1;
}

// A sub-command counts as present when its drop-down button is on the bar, even if no action was
// supplied for it.
bool CFormatToolBar::carries(std::uint32_t command) const {
    if (command == kFontNameBox)
        return fontBox_ != nullptr;
    if (command == kFontSizeBox)
        return sizeBox_ != nullptr;
    if (menuButtons_.count(command))
        return true;
    if (const MenuButton* row = menuButtonOf(command))
        return menuButtons_.count(row->button) != 0;
    return actions_.count(command) != 0;
}

// This state is kept apart from the format code: IsCommandChecked reads the code, while
// GetCommandFormat reads this to choose between setting and clearing.
void CFormatToolBar::SetButtonChecked(std::uint32_t command, bool checked) {
    checked_[command] = checked;
}

bool CFormatToolBar::ButtonChecked(std::uint32_t command) const {
    // A command never recorded counts as unchecked, and looking it up adds no entry.
    auto it = checked_.find(command);
    return it != checked_.end() && it->second;
}

void CFormatToolBar::notify(std::uint32_t id, int code) {
    if (notify_)
        notify_(id, code);
}

// Tries the full name first, ignoring case, and only then a name that starts with the text.
// Otherwise a short name could pick a longer one listed before it. On failure the box is left as
// it was.
bool CFormatToolBar::selectFont(const QString& face) {
    if (!fontBox_ || face.isEmpty())
        return false;
    int found = fontBox_->findText(face, Qt::MatchFixedString);
    if (found < 0)
        found = fontBox_->findText(face, Qt::MatchStartsWith);
    if (found < 0)
        return false;
    fontBox_->setCurrentIndex(found);
    return true;
}

int CFormatToolBar::SetFontInfo(std::uint64_t mask, TextFormatInfo info) {
    // Only the low half is tested against the attribute bits in this class; the high half is just
    // stored.
    m_dwValidMask = std::uint32_t(mask);
    m_dwValidMaskHigh = std::uint32_t(mask >> 32);
    if (fontBox_) {
        if (m_dwValidMask & textattr::kFace) {
            const int found =
                fontBox_->findText(QString::fromStdU16String(info.faceName), Qt::MatchFixedString);
            if (found >= 0)
                fontBox_->setCurrentIndex(found);
        } else {
            // A mixed face is shown as an empty box, since any name would be wrong for part of the
            // selection.
            fontBox_->setCurrentIndex(-1);
            fontBox_->clearEditText();
        }
        if (sizeBox_) {
            if (m_dwValidMask & textattr::kSize) {
                const QString text = QString::number(info.size);
                // A size missing from the list, such as 13, gives index -1, which blanks the edit.
                // The text is therefore set afterwards, so that 13 still appears.
                sizeBox_->setCurrentIndex(sizeBox_->findText(text, Qt::MatchExactly));
                sizeBox_->setEditText(text);
                m_nFontSize = std::int32_t(info.size);
            } else {
                sizeBox_->setCurrentIndex(-1);
                sizeBox_->clearEditText();
            }
        }
    }
    m_dwFormatCode = info.format;
    // The button takes the face of the effect in use, with shadow tested first, then outline, and
    // border as the remainder. With no effect the last face stays, and the same holds for
    // underline and strike below.
    if (const std::uint32_t effect = m_dwFormatCode & kEffectMask)
        UpdateMenuButtonFace(effect & kShadow ? 33906 : effect & kOutline ? 33907 : 33908);
    if (const std::uint32_t underline = m_dwFormatCode & kUnderlineMask)
        UpdateMenuButtonFace(underline & kUnderline ? 33909 : 33910);
    if (const std::uint32_t strike = m_dwFormatCode & kStrikeMask)
        UpdateMenuButtonFace(strike & kStrike ? 33911 : 33912);
    return fontBox_ ? 0 : 1;
}

// Puts a sub-command on the face of its button. Other commands, buttons not on the bar and a face
// that is already right are ignored, and the result is 0 in every case.
int CFormatToolBar::UpdateMenuButtonFace(std::uint32_t command) {
    const MenuButton* row = menuButtonOf(command);
    if (!row)
        return 0;
    QToolButton* button = menuButton(row->button);
    if (!button || faceCommand(row->button) == command)
        return 0;
    for (std::uint32_t sibling : row->subCommands)
        if (sibling != 0 && sibling != command && faceCommand(row->button) == sibling) {
            setFace(button, command);
            break;
        }
    return 0;
}

// Returns each drop-down button to the first sub-command of its row.
void CFormatToolBar::ResetMenuFaces() {
    for (std::uint32_t command : {33906u, 33909u, 33911u})
        UpdateMenuButtonFace(command);
}

int CFormatToolBar::IsCommandChecked(std::uint32_t command, int, int* checked) const {
    if (!checked)
        return 1;
    std::uint32_t bit = 0;
    // A group with mixed values has its valid bit cleared, so bit stays 0 and none of its buttons
    // shows as checked. An unknown command also ends up unchecked.
    if (const CommandBit* row = commandBit(command))
        if (row->validBit == 0 || (m_dwValidMask & row->validBit))
            bit = row->bit;
    *checked = (m_dwFormatCode & bit) != 0;
    return 0;
}

// Only ever writes 0, so the caller has to preset *enable. For the three kinds tested, vertical
// alignment and the commands from reverse to double strike are disabled; bold, italic and
// horizontal alignment keep the preset value.
int CFormatToolBar::IsCommandEnabledForKind(std::uint32_t command, std::int32_t kind, int* enable) {
    if (!enable)
        return 1;
    if (kind != 3 && kind != 6 && kind != 7)
        return 0;
    if ((command >= 34003 && command <= 34005) || (command >= 33905 && command <= 33912))
        *enable = 0;
    return 0;
}

// Predicts in the format code what pressing the command will do, so that the buttons follow at
// once. A command without a row changes no code.
void CFormatToolBar::ToggleButtonState(std::uint32_t command) {
    UpdateMenuButtonFace(command);
    const CommandBit* row = commandBit(command);
    if (!row)
        return;
    std::uint32_t b = row->bit;
    std::uint32_t w = m_dwFormatCode;
    if (command == 33900 || command == 33901)
        w &= ~kRegularFlag;
    // Only one value of these groups can hold at a time, so the old one is removed first: pressing
    // double underline over single underline leaves just the double.
    if (row->group == kEffectMask || row->group == kUnderlineMask || row->group == kStrikeMask)
        w &= ~row->group;
    if (isAlignment(*row)) {
        // Pressing the alignment already in force sets b to 0, which sends the code through the
        // last branch unchanged.
        if ((w & row->group) == b)
            b = 0;
        else
            w &= ~row->group;
    }
    // Tests the stored code, not w, because w may already have lost the bit when its group was
    // cleared. With shadow on, pressing shadow ends here and switches it off.
    if (b != 0 && (m_dwFormatCode & b)) {
        w &= ~b;
        // When nothing is left in the top four bits, as after switching off the only bold, the
        // text becomes regular again.
        if ((w & 0xF0000000) == 0)
            w |= kRegularFlag;
        m_dwFormatCode = w;
    } else {
        m_dwFormatCode = w | b;
    }
}

// Fills in the change a command stands for, with exactly one attribute in mask. Returns 1 when the
// command is not on the bar or a pointer is null.
int CFormatToolBar::GetCommandFormat(std::uint32_t command, TextFormatInfo* info, std::uint64_t* mask) {
    if (!carries(command) || !info || !mask)
        return 1;
    if (command == kFontNameBox) {
        info->faceName.clear();
        info->charSet = gdi::DEFAULT_CHARSET;
        // No entry chosen in the list: empty names, which no object takes.
        if ((m_dwValidMask & textattr::kFace) && fontBox_->currentIndex() >= 0)
            info->faceName = fontBox_->itemText(fontBox_->currentIndex()).toStdU16String();
        // The chosen name is used for both faces, so picking a font replaces the second one as
        // well.
        info->secondFace = info->faceName;
        *mask = textattr::kFace;
        return 0;
    }
    if (command == kFontSizeBox) {
        std::int32_t value = 0;
        if (m_dwValidMask & textattr::kSize) {
            // The size comes from the box's text, so a typed size that is not in the list counts
            // too. While the size is mixed the value remains 0, and a negative one is raised to 0.
            value = TextValue(sizeBox_->currentText());
            m_nFontSize = value;
        }
        info->size = std::uint32_t(std::max(value, 0));
        *mask = textattr::kSize;
        return 0;
    }
    // A drop-down button's own id is carried by the bar but has no row: the call succeeds and
    // leaves info and mask untouched.
    const CommandBit* row = commandBit(command);
    if (!row)
        return 0;
    // Alignments are always set. A switch that is checked sends the complement of its bit, so bold
    // gives kBold when unchecked and ~kBold when checked.
    const bool set = isAlignment(*row) || !ButtonChecked(command);
    info->format = set ? row->bit : ~row->bit;
    *mask = row->groupMask;
    return 0;
}

// Turns the text in the font box into a list entry and reports it. Returns 1 only if an entry was
// selected and the notification sent; the list is closed in every case.
int CFormatToolBar::TakeFontName(int force) {
    if (!fontBox_ || !fontBox_->lineEdit()) {
        if (fontBox_)
            fontBox_->hidePopup();
        return 0;
    }
    const QString typed = fontBox_->lineEdit()->text();
    // The list follows what is typed when it names an entry.
    int current = typed.isEmpty() ? -1 : fontBox_->findText(typed, Qt::MatchFixedString);
    // Text that names no entry falls back to the current one. With a valid face of Arial and "xyz"
    // typed, Arial is selected and reported again.
    if (current < 0)
        current = fontBox_->currentIndex();
    const QString selected = current >= 0 ? fontBox_->itemText(current) : fontBox_->currentText();
    bool useSelected = false;
    if (typed.isEmpty()) {
        // Nothing typed while the selection has mixed faces means no choice was made, so the faces
        // stay as they are.
        if (!(m_dwValidMask & textattr::kFace)) {
            fontBox_->hidePopup();
            return 0;
        }
        useSelected = true;
    } else if (m_dwValidMask & textattr::kFace) {
        useSelected = true;
    } else {
        // Must be set before the notification, because GetCommandFormat gives an empty name while
        // this bit is clear.
        m_dwValidMask |= textattr::kFace;
        if (force) {
            useSelected = true;
        } else if (!selectFont(typed)) {
            fontBox_->hidePopup();
            return 0;
        }
    }
    if (useSelected && !selectFont(selected)) {
        fontBox_->hidePopup();
        return 0;
    }
    notify(kFontNameBox, kEditUpdate);
    fontBox_->hidePopup();
    return 1;
}

// Takes the size from the box, limits it and reports it if it differs from the last one or if
// force is set. Empty text stands for the last size.
int CFormatToolBar::TakeFontSize(int force) {
    if (!sizeBox_)
        return 0;
    const QString edit = sizeBox_->lineEdit() ? sizeBox_->lineEdit()->text() : QString();
    std::int32_t value = TextValue(edit);
    if (!edit.isEmpty())
        m_dwValidMask |= textattr::kSize;
    else
        value = m_nFontSize;
    // A value below 2 becomes the minimum and a large one the maximum; the limits are skipped
    // while no size is valid.
    if (m_dwValidMask & textattr::kSize)
        value = value < 2 ? kMinSize : std::min(value, kMaxSize);
    if (value != m_nFontSize || force) {
        const QString text = (m_dwValidMask & textattr::kSize) ? QString::number(value) : QString();
        // The box gets the limited value before the notification, since GetCommandFormat reads its
        // text. As in SetFontInfo, the text follows the index so that an unlisted size is shown.
        sizeBox_->setCurrentIndex(sizeBox_->findText(text, Qt::MatchExactly));
        sizeBox_->setEditText(text);
        m_nFontSize = value;
        notify(kFontSizeBox, kEditUpdate);
    }
    sizeBox_->hidePopup();
    return 0;
}

// Replaces the edit's own paste. The result true means the key is used up, even when the clipboard
// text was refused.
bool CFormatToolBar::PasteFontSize(QLineEdit* edit) {
    if (!edit)
        return false;
    const QString pasted = QGuiApplication::clipboard()->text();
    // Text without a positive leading number is dropped, except when it starts with 0; the limits
    // below then apply to it.
    if (TextValue(pasted) < 1 && !pasted.startsWith(u'0'))
        return true;
    // The paste is worked out together with the text around it: "4pt" pasted after "1" gives
    // "14pt", which is read as 14 and shown as a plain number.
    const int value = std::clamp(TextValue(predictedText(edit, pasted)), kMinSize, kMaxSize);
    showAtEnd(edit, QString::number(value));
    return true;
}

// Returns true to swallow the key and false to let the edit handle it. Where a digit would leave
// the range, the edit's text is replaced here and the key swallowed.
bool CFormatToolBar::filterSizeChar(QLineEdit* edit, const QString& text, Qt::KeyboardModifiers keys) {
    const QChar c = text.isEmpty() ? QChar() : text[0];
    if (keys & Qt::ControlModifier)
        return false; // the edit's own copy, cut and paste keys; paste is caught before this
    if (c >= u'0' && c <= u'9') {
        const QString predicted = predictedText(edit, QString(c));
        // A fourth digit is refused outright and the text stays as it is.
        if (predicted.size() > 3)
            return true;
        const int value = TextValue(predicted);
        // Typing "0" or "1" into an empty box shows "1", which can still be extended to a size
        // such as 12.
        if (value < 2) {
            showAtEnd(edit, QStringLiteral("1"));
            return true;
        }
        if (value >= kMaxSize) {
            showAtEnd(edit, QString::number(kMaxSize));
            return true;
        }
        return false;
    }
    if (c == u'\b')
        return false;
    // Printable characters other than digits never reach the box.
    return c.isPrint();
}

bool CFormatToolBar::eventFilter(QObject* watched, QEvent* event) {
    // Fetched anew for each event, since OnReset replaces the boxes and either of them may be
    // absent.
    QLineEdit* sizeEdit = sizeBox_ ? sizeBox_->lineEdit() : nullptr;
    QLineEdit* fontEdit = fontBox_ ? fontBox_->lineEdit() : nullptr;
    const bool isSize = sizeEdit && (watched == sizeEdit || watched == sizeBox_);
    if (!isSize && !(fontEdit && (watched == fontEdit || watched == fontBox_)))
        return QToolBar::eventFilter(watched, event);
    // Checks the event type before the cast, because only key events may be read as QKeyEvent.
    const bool enter = [&] {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }();
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Enter is taken on its release; the box must not add the typed text to its list.
        if (enter)
            return true;
        if (!isSize)
            break;
        auto* key = static_cast<QKeyEvent*>(event);
        // Paste has to be caught before filterSizeChar, which lets every key with Ctrl through to
        // the edit.
        if (key->matches(QKeySequence::Paste))
            return PasteFontSize(sizeEdit);
        if (key->key() == Qt::Key_Backspace)
            return false;
        return filterSizeChar(sizeEdit, key->text(), key->modifiers());
    }
    case QEvent::KeyRelease:
        // Holding Enter down sends repeated releases; only the real one takes the value.
        if (enter && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            bool taken = false;
            if (isSize)
                TakeFontSize(0);
            else
                taken = TakeFontName(0) != 0;
            // Sent after the value has been taken, whether or not it was accepted. Only an
            // accepted font name uses up the release; for a size it goes on to the box.
            notify(kZoomBox, 0);
            return taken;
        }
        break;
    case QEvent::FocusOut:
        // Opening the box's own list keeps the edit going.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            notify(isSize ? kFontSizeBox : kFontNameBox, 0x200);
        break;
    default:
        break;
    }
    return QToolBar::eventFilter(watched, event);
}
