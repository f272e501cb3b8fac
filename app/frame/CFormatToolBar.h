#pragma once
// CFormatToolBar: the text format controls of the main frame (font name box, font size box, style buttons
// with three drop-down buttons, alignments, zoom box). It shows the format the view pushes into it, filters
// what is typed into the size box, and answers each format command with the change to apply; it never
// changes a label object itself.

#include "app/render/TextFormatInfo.h"

#include <QToolBar>

#include <cstdint>
#include <functional>
#include <map>

class QAction;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QMenu;
class QToolButton;

class CFormatToolBar : public QToolBar {
public:
    static constexpr std::uint32_t kFontNameBox = 40500, kFontSizeBox = 40501, kZoomBox = 40502;
    static constexpr std::uint32_t kEffectButton = 33902, kUnderlineButton = 33903, kStrikeButton = 33904;
    static constexpr std::uint32_t kEffectMenu = 160, kUnderlineMenu = 161, kStrikeMenu = 162;
    static constexpr std::uint32_t kToolbarResource = 0x20000 + 203;
    // Regular, text control, left, top: nothing else set.
    static constexpr std::uint32_t kInitialFormatCode = 0x10000000 | 0x200000 | 0x1000 | 0x10000;
    static constexpr int kMinSize = 1, kMaxSize = 144;
    // Size box notification: the box's text was accepted (the value changed or was forced).
    static constexpr int kEditUpdate = 6;

    // What the frame supplies while the buttons are built: the action of a plain command, the zoom box.
    struct Parts {
        std::function<QAction*(std::uint32_t command)> action;
        std::function<QWidget*(QToolBar* bar)> zoomBox;
        // The first popup of a menu resource; null when the resource is missing.
        std::function<QMenu*(std::uint32_t menu, QWidget* parent)> menu;
    };
    // Raised for 40500 and 40501 after an accepted name or size (code kEditUpdate) and for 40502 (code 0)
    // on release of Enter in either box.
    using Notify = std::function<void(std::uint32_t id, int code)>;

    CFormatToolBar(const QString& title, QWidget* parent, int aveCharWidth, int charHeight);

    void OnReset(const Parts& parts);
    void setNotify(Notify notify) { notify_ = std::move(notify); }

    int SetFontInfo(std::uint64_t mask, TextFormatInfo info);
    // 1 when the command has no control here, else 0 with the record and group mask to apply.
    int GetCommandFormat(std::uint32_t command, TextFormatInfo* info, std::uint64_t* mask);
    void ToggleButtonState(std::uint32_t command);
    int IsCommandChecked(std::uint32_t command, int unused, int* checked) const;
    static int IsCommandEnabledForKind(std::uint32_t command, std::int32_t kind, int* enable);
    int UpdateMenuButtonFace(std::uint32_t command);
    // After a new label: the drop-down buttons show shadow, underline and strikethrough again.
    void ResetMenuFaces();
    int TakeFontName(int force);
    int TakeFontSize(int force);
    // Pastes the clipboard into the size box as a clamped number; true when handled.
    bool PasteFontSize(QLineEdit* edit);
    // The pressed state of a style or alignment button, as the last command update left it.
    void SetButtonChecked(std::uint32_t command, bool checked);
    bool ButtonChecked(std::uint32_t command) const;

    // The code bit of a style or alignment command; 0 for any other.
    static std::uint32_t CommandCodeBit(std::uint32_t command);
    // The image index shown for a sub-command of the drop-down buttons; -1 for any other.
    static int SubCommandImage(std::uint32_t command);
    // The integer value of a text as the boxes read it: leading blanks, an optional sign, digits.
    static int TextValue(const QString& text);

    QFontComboBox* fontBox() const { return fontBox_; }
    QComboBox* sizeBox() const { return sizeBox_; }
    // The drop-down button of 33902, 33903 or 33904; null when it is not on the bar.
    QToolButton* menuButton(std::uint32_t button) const;
    // The sub-command a drop-down button shows on its face and that face's image.
    std::uint32_t faceCommand(std::uint32_t button) const;
    int faceImage(std::uint32_t button) const;

    std::int32_t m_nAveCharWidth = 0;
    std::int32_t m_nCharHeight = 0;
    std::uint32_t m_dwValidMask = 0;
    std::uint32_t m_dwValidMaskHigh = 0;
    std::uint32_t m_dwFormatCode = kInitialFormatCode;
    std::int32_t m_nFontSize = 12;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followEnabled(QWidget* box, std::uint32_t command, const Parts& parts);
    void makeMenuButton(std::uint32_t command, std::uint32_t menu, const Parts& parts);
    bool filterSizeChar(QLineEdit* edit, const QString& text, Qt::KeyboardModifiers keys);
    void setFace(QToolButton* button, std::uint32_t command);
    bool carries(std::uint32_t command) const;
    bool selectFont(const QString& face);
    void notify(std::uint32_t id, int code);

    QFontComboBox* fontBox_ = nullptr;
    QComboBox* sizeBox_ = nullptr;
    std::map<std::uint32_t, QToolButton*> menuButtons_;
    std::map<std::uint32_t, QAction*> actions_;
    std::map<std::uint32_t, bool> checked_;
    std::function<QAction*(std::uint32_t)> actionFor_;
    Notify notify_;
};
