#pragma once
// The technical-support program's dialog: the design application's debug-log switch (the Tech value and the
// log-switch message to a running KbxApp) and the log collection into a support archive, run on a worker
// thread. Controls carry their ids as object names.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

class LanguageLibraryTexts;
class QListWidget;
class QPushButton;

class CKBXTechSupportDlg : public QDialog {
public:
    // The window's texts come from the language library's table where it has them (texts kept by the caller
    // while the window lives), else in English.
    explicit CKBXTechSupportDlg(QWidget* parent = nullptr, const LanguageLibraryTexts* texts = nullptr);
    ~CKBXTechSupportDlg() override;

    void OnEnableLogging();
    void OnDisableLogging();
    void OnGetDebugLog();
    void OnCloseButton();
    // The about box (dialog 100), from the window's menu entry (command 16).
    void OnAbout();
    // Tells a running design application the new state (after the wait the application expects).
    void NotifyLogSwitch(int on);

    // The archive path the user chooses (empty: cancelled); tests replace the file dialog.
    std::function<QString(QWidget*)> chooseArchive;
    void setNotifyDelayMs(int ms) { notifyDelayMs_ = ms; }

    QStringList statusLines() const;
    bool loggingOn() const { return loggingOn_; }
    bool busy() const { return busy_; }
    // Waits (running the event loop) until a collection has ended; false when it did not in time.
    bool waitCollected(int timeoutMs);
    const std::filesystem::path& logFolder() const { return logFolder_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addStatus(const QString& line);
    // The text of a string id of the language library, or the English one.
    QString text(unsigned id, const char* english) const;
    const LanguageLibraryTexts* texts_ = nullptr;
    void writeTech(unsigned value);
    void updateButtons();
    void collectionEnded();

    QListWidget* status_ = nullptr;
    QPushButton* enable_ = nullptr;
    QPushButton* disable_ = nullptr;
    QPushButton* getLog_ = nullptr;
    QPushButton* close_ = nullptr;
    std::filesystem::path logFolder_;
    bool loggingOn_ = false;
    std::atomic<bool> busy_{false};
    int notifyDelayMs_ = 1000;
    std::thread worker_;
};
