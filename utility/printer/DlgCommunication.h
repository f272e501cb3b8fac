#pragma once
// The small modal dialog a page shows while its worker talks to the printer: an animated picture, three
// fixed pictures and one line of text. The worker starts the animation, sets texts and finishes it; the
// dialog then stays at least three seconds from the start. Esc and Enter do nothing.

#include "utility/controls/CMyCtrlCommPic.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include <cstdint>

class QLabel;

class CDlgCommunication : public QDialog, public CommPicSource {
    Q_OBJECT
public:
    static constexpr int kDialogId = 380;
    static constexpr int kMinimumShowMs = 3000;
    enum Control { kStart = 0, kStop = 1, kFinish = 2 };

    explicit CDlgCommunication(QWidget* parent = nullptr);

    QString initialText;
    int pictureStyle = 0;
    int interval = 100;
    int errorCode = 0;

    // The modal run: 1 when finished, 0 when the initialisation failed (its message was shown).
    int DoModal();
    // 0, or 104 when the dialog's text control does not exist. Safe from any thread.
    int Set_DispText(const QString& text);
    // WM_COMM_CONTROL: from any thread; a worker's start waits until the dialog took it.
    void PostControl(int control);
    void SendControl(int control);
    bool isStarted() const { return timerId_ != 0; }
    qint64 startedMs() const { return started_.isValid() ? started_.elapsed() : -1; }

    std::uint32_t CommPicStartTick() const override { return startTick_; }
    int CommPicStyle() const override { return pictureStyle; }

protected:
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override {}

private:
    bool OnInitDialog();
    void control(int code);
    void showStep();

    int timerId_ = 0;
    QElapsedTimer started_;
    bool finishing_ = false; // a finish waits out the minimum showing time
    QLabel* text_ = nullptr;
    CMyCtrlCommPic* picture_ = nullptr;
    std::uint32_t startTick_ = 0;
    bool ready_ = false;
};
