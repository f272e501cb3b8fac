#pragma once
// CSelPrnDlg: the printer and port selection page of the install wizard. It runs the port worker of the
// interface kind chosen on the driver selection page, lists what the worker finds, lets the user enter a LAN
// printer or a printer share by hand, and on Install checks or creates the port and hands its name to the
// wizard, which then installs.

#include "UtilPort.h"

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QTimer;

// What the page needs of the wizard that hosts it. The page's messages to the host arrive as calls made
// from the host's event loop, never inside the page's own handlers.
class CSelPrnHost {
public:
    virtual ~CSelPrnHost() = default;
    // The host dialog, parent of the page.
    virtual QWidget* HostWindow() = 0;
    virtual QAbstractButton* InstallButton() = 0;
    virtual QAbstractButton* CancelButton() = 0;
    // The port is ready (GetResult holds it): start the install.
    virtual void InstallDriver() = 0;
    // The user gave up the search for a Bluetooth radio: close the wizard.
    virtual void CloseWizard() = 0;
    // Nothing could be started for the chosen row: end the wizard as its Cancel button does.
    virtual void CancelWizard() = 0;

    // A text of the setup program's string table (English by default; 146 and unknown ids are empty).
    virtual QString LoadString(int id);
    virtual QString ProgramTitle();
    // A topmost message box; the button pressed.
    virtual QMessageBox::StandardButton ShowMessage(const QString& text, QMessageBox::Icon icon,
                                                    QMessageBox::StandardButtons buttons);
};

// The page's window messages.
inline constexpr int WM_SELPRN_ADDITEMS = 2025;
inline constexpr int WM_SELPRN_SEARCHEND = 2026;
inline constexpr int WM_SELPRN_CREATED = 2027;
inline constexpr int WM_SELPRN_INSTALL = 2028;

class CSelPrnDlg : public QWidget {
    Q_OBJECT

public:
    static constexpr int kResultMax = 63;

    // Creates the page at once as a visible child of the host's window; discovery starts from the event loop.
    CSelPrnDlg(CSelPrnHost* host, DWORD kind);
    ~CSelPrnDlg() override;

    // The port name for the install (at most 1023 characters); false when none was produced.
    bool GetResult(QString& out) const;
    // The worker of the page's kind, or none.
    CUtilPort* Worker() const { return worker_.get(); }

    // The worker's callback; context is the page.
    static DWORD CallbackForUtilPort(void* context, DWORD event, DWORD value);

public slots:
    // WM_SELPRN_INSTALL: the host's Install button.
    void OnInstall();

private:
    void OnInitDialog();
    void EnableFoundList();
    void EnableManualSettings();
    void EnableInstallBtn();
    void StartDetecting();
    void OnAddItems();
    void OnCreated(DWORD code);
    void OnIpAddressChanged();
    void OnManualToggled(bool checked);
    void OnTimer();
    void PostInstallDriver(const std::optional<std::u16string>& portName);
    void Reenable();
    QList<QWidget*> ManualControls(DWORD kind) const;

    CSelPrnHost* host_;
    const DWORD kind_;
    std::unique_ptr<CUtilPort> worker_;
    DWORD rowsAdded_ = 0;
    int progressPos_ = 0;
    int controlsEnabled_ = 1;
    int manualMode_ = 0;
    int portNameEdited_ = 0;
    QString result_;
    std::atomic<bool> closing_{false};

    QLabel* title_;
    QLabel* listLabel_;
    QListWidget* list_;
    QProgressBar* progress_;
    QCheckBox* manual_;
    QLabel* prompt_;
    QLabel* example_;
    QLabel* ipLabel_;
    QLineEdit* ip_;
    QLabel* portLabel_;
    QLineEdit* port_;
    QLabel* printerLabel_;
    QLineEdit* printer_;
    QWidget* group_;
    QTimer* timer_;
};
