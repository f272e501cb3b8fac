#pragma once
// KbxCap, the copy-text capture tool: a tray icon whose click copies the selection of the topmost window of
// another program (Ctrl+C typed into it) and hands the clipboard to the design application. Without a tray
// the capture window itself stays up with the menu's two commands.

#include <QDialog>
#include <QIcon>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace platform {
class Desktop;
}

struct CaptureTexts {
    QString caption; // the capture window's caption
    QString copy;    // the menu's copy command, also the tray tooltip
    QString close;   // the menu's close command
};
// The texts in the language of the given language id (English where the library has none of its own).
CaptureTexts captureTextsFor(unsigned languageId);

struct CaptureTiming {
    std::chrono::milliseconds flash{120};
    std::chrono::milliseconds keyStep{50};
    std::chrono::milliseconds clipboardWait{1000}; // for the target to take the clipboard
};

class CCaptureTool : public QDialog {
public:
    // What the tool does once a capture put text on the clipboard (the hand-over to the design application).
    using HandOver = std::function<void()>;

    CCaptureTool(const CaptureTexts& texts, std::unique_ptr<platform::Desktop> desktop, HandOver handOver,
                 const CaptureTiming& timing = {});
    ~CCaptureTool() override;

    // The tray's clicks and the menu's commands.
    void OnLeftClick();
    void OnDoubleClick();
    void OnCopyCommand() { OnLeftClick(); }
    void OnCloseCommand();

    // The capture the single-click timer runs: true when text reached the clipboard (then handed over).
    bool Capture();
    bool copied() const { return copied_; }
    bool trayShown() const;
    // The program's own icon (103): the tray's and the window's.
    static QIcon OwnIcon();
    // The icon the tray shows; none without a tray.
    QIcon trayIcon() const;

    // A later start of the program wakes this one (WakeFirstCopy) and ends; this one comes back: its window
    // shows again where no tray stands in for it, else the tray icon does.
    void ComeBackOnLaterStarts();
    void BringBack();
    // Wakes the running copy; false when none listens.
    static bool WakeFirstCopy();

private:
    CaptureTexts texts_;
    std::unique_ptr<platform::Desktop> desktop_;
    HandOver handOver_;
    CaptureTiming timing_;
    QTimer* clickTimer_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* menu_ = nullptr;
    QTimer* wakeWatch_ = nullptr;
    bool copied_ = false;
};
