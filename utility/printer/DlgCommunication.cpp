#define KBX_LOG_SOURCE ".\\utility\\printer\\DlgCommunication.cpp"
#include "DlgCommunication.h"

#include "UtlLog.h"
#include "UtlResources.h"

#include "utility/controls/CMyDibSection2.h"
#include "utility/controls/ControlSupport.h"

#include "CommLib/ErrorCodes.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>

namespace {

constexpr unsigned kCaption = 381;
constexpr unsigned kPictures[3][2] = {{1371, 672}, {1373, 673}, {1370, 702}};

} // namespace

CDlgCommunication::CDlgCommunication(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(kDialogId));
}

bool CDlgCommunication::OnInitDialog() {
    UTL_LOG_IN();
    const QString caption = LoadResString(kCaption);
    setWindowTitle(caption);
    // The dialog and its texts lie on the button-highlight colour.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, GetSysColor(COLOR_BTNHIGHLIGHT, this));
    setPalette(colours);
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    int column = 0;
    for (const auto& [control, image] : kPictures) {
        CMyDibSection2 picture;
        int r = picture.Load_ResourceData(static_cast<int>(image));
        if (r == 0)
            r = picture.Scale_ScreenDpi();
        if (r != 0) {
            errorCode = r;
            break;
        }
        auto* label = new QLabel(this);
        label->setObjectName(QString::number(control));
        label->setPixmap(QPixmap::fromImage(picture.ToImage()));
        label->setAlignment(Qt::AlignCenter);
        grid->addWidget(label, 0, column++);
        if (column == 1) {
            picture_ = new CMyCtrlCommPic(this, this);
            picture_->setObjectName(QStringLiteral("1369"));
            picture_->setMinimumSize(96, 16);
            grid->addWidget(picture_, 0, column++);
        }
    }
    text_ = new QLabel(initialText.isEmpty() ? caption : initialText, this);
    text_->setObjectName(QStringLiteral("1368"));
    text_->setAlignment(Qt::AlignCenter);
    grid->addWidget(text_, 1, 0, 1, 4);
    if (errorCode != 0) {
        MyMessageBox(__LINE__, this, static_cast<DWORD>(errorCode), 0x10, nullptr, nullptr);
        return false;
    }
    return true;
}

int CDlgCommunication::DoModal() {
    if (!OnInitDialog())
        return 0;
    ready_ = true;
    const int r = exec();
    ready_ = false;
    return r;
}

int CDlgCommunication::Set_DispText(const QString& text) {
    if (!text_) {
        UTL_ASSERT(ERROR_INVALID_WINDOW_HANDLE);
        return 104;
    }
    QMetaObject::invokeMethod(
        text_, [label = text_, text] { label->setText(text); },
        QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
    return 0;
}

void CDlgCommunication::PostControl(int code) {
    QMetaObject::invokeMethod(
        this, [this, code] { control(code); }, Qt::QueuedConnection);
}

void CDlgCommunication::SendControl(int code) {
    QMetaObject::invokeMethod(
        this, [this, code] { control(code); },
        QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
}

void CDlgCommunication::showStep() {
    if (!isVisible()) {
        setEnabled(true);
        show();
        setFocus();
    }
    if (picture_)
        picture_->update();
}

void CDlgCommunication::control(int code) {
    switch (code) {
    case kStart:
        if (!timerId_) {
            timerId_ = startTimer(interval);
            started_.start();
            startTick_ = GetTickCount32();
        }
        break;
    case kStop:
        if (timerId_ && !finishing_) {
            killTimer(timerId_);
            timerId_ = 0;
            started_.invalidate();
            startTick_ = 0;
        }
        break;
    case kFinish:
        // The wait below handles events: a second finish or a stop arriving then is taken by this one,
        // which never loses its start time to them.
        if (finishing_)
            break;
        finishing_ = true;
        if (timerId_) {
            killTimer(timerId_);
            const QElapsedTimer started = started_;
            while (started.elapsed() < kMinimumShowMs) {
                showStep();
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, interval);
                QThread::msleep(static_cast<unsigned long>(
                    std::clamp<qint64>(kMinimumShowMs - started.elapsed() + 1, 1, interval)));
            }
            timerId_ = 0;
            started_.invalidate();
            startTick_ = 0;
        }
        finishing_ = false;
        done(1);
        break;
    default:
        break;
    }
}

void CDlgCommunication::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timerId_)
        showStep();
}

void CDlgCommunication::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
