#include "CCaptureTool.h"

#include "applog/Kbx6log.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/desktop/DesktopWindows.h"
#include "platform/kernel/KernelObjects.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include <unistd.h>

namespace {

constexpr int kCtsCategory = 9;
constexpr char kSource[] = "KabrixCapture";
// The event a later start sets to bring the running copy back.
constexpr char16_t kWakeEvent[] = u"Local\\KbxCap_BringBack";
constexpr int kWakeWatchMs = 200;

// The watch's own handle to the event, kept while the program runs.
platform::KernelHandle& wakeEvent() {
    static platform::KernelHandle event;
    return event;
}

void info(const char16_t* text) {
    KbxOutputLog_CTS_INFO(text, 0);
}

void debug(const std::u16string& text) {
    KbxOutputLog_CTS_DBG(text.c_str(), 0);
}

void waitFor(std::chrono::milliseconds ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms.count()) {
        QApplication::processEvents(QEventLoop::AllEvents, int(ms.count() - t.elapsed()));
        QThread::msleep(5);
    }
}

} // namespace

CaptureTexts captureTextsFor(unsigned languageId) {
    if (languageId == 2052)
        return {QStringLiteral("正在捕获文字数据..."), QStringLiteral("Copy Text to Kabrix Didovav"),
                QStringLiteral("关闭")};
    return {QStringLiteral("Capturing text data..."), QStringLiteral("Copy Text to Kabrix Didovav"),
            QStringLiteral("Close")};
}

CCaptureTool::CCaptureTool(const CaptureTexts& texts, std::unique_ptr<platform::Desktop> desktop,
                           HandOver handOver, const CaptureTiming& timing)
    : texts_(texts), desktop_(std::move(desktop)), handOver_(std::move(handOver)), timing_(timing) {
    setObjectName(QStringLiteral("2010"));
    setWindowTitle(texts_.caption);
    setWindowIcon(OwnIcon());
    // It flashes at each capture without taking the focus from the window whose text is copied.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    debug(u"Initialize Copy Text to KXC");
    clickTimer_ = new QTimer(this);
    clickTimer_->setSingleShot(true);
    connect(clickTimer_, &QTimer::timeout, this, [this] { Capture(); });

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("45204"));
    QAction* copy = menu_->addAction(texts_.copy, this, [this] {
        info(u"Copy Text to KXC:Click");
        OnCopyCommand();
    });
    copy->setObjectName(QStringLiteral("45205"));
    menu_->addSeparator();
    menu_
        ->addAction(texts_.close, this,
                    [this] {
                        info(u"Copy Text to KXC:Close:Click");
                        OnCloseCommand();
                    })
        ->setObjectName(QStringLiteral("45207"));

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // The program's own icon: a desktop theme may lack any name asked of it, and an empty tray slot
        // leaves the user nothing to click.
        tray_ = new QSystemTrayIcon(OwnIcon(), this);
        tray_->setToolTip(texts_.copy.left(100));
        tray_->setContextMenu(menu_);
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
            if (why == QSystemTrayIcon::Trigger)
                OnLeftClick();
            else if (why == QSystemTrayIcon::DoubleClick)
                OnDoubleClick();
            else if (why == QSystemTrayIcon::Context)
                info(u"Copy Text to KXC:Right Click Up");
        });
        tray_->show();
    } else {
        // No tray to sit in: the window offers the menu's commands itself.
        auto* row = new QHBoxLayout(this);
        auto* copyButton = new QPushButton(texts_.copy, this);
        copyButton->setObjectName(QStringLiteral("45205"));
        auto* closeButton = new QPushButton(texts_.close, this);
        closeButton->setObjectName(QStringLiteral("45207"));
        row->addWidget(copyButton);
        row->addWidget(closeButton);
        connect(copyButton, &QPushButton::clicked, copy, &QAction::trigger);
        connect(closeButton, &QPushButton::clicked, this, [this] {
            info(u"Copy Text to KXC:Close:Click");
            OnCloseCommand();
        });
    }
}

CCaptureTool::~CCaptureTool() = default;

bool CCaptureTool::trayShown() const {
    return tray_ != nullptr;
}

QIcon CCaptureTool::OwnIcon() {
    return QIcon(QStringLiteral(":/KbxCap/103.png"));
}

QIcon CCaptureTool::trayIcon() const {
    return tray_ ? tray_->icon() : QIcon();
}

void CCaptureTool::ComeBackOnLaterStarts() {
    if (wakeWatch_ || platform::createEvent(kWakeEvent, false, false, wakeEvent()) != ERROR_SUCCESS)
        return;
    wakeWatch_ = new QTimer(this);
    connect(wakeWatch_, &QTimer::timeout, this, [this] {
        if (platform::waitForSingleObject(wakeEvent(), 0) == WAIT_OBJECT_0)
            BringBack();
    });
    wakeWatch_->start(kWakeWatchMs);
}

void CCaptureTool::BringBack() {
    info(u"Copy Text to KXC:Bring Back");
    if (tray_) {
        tray_->show();
        return;
    }
    show();
    raise();
}

bool CCaptureTool::WakeFirstCopy() {
    platform::KernelHandle event;
    return platform::openEvent(kWakeEvent, event) == ERROR_SUCCESS &&
           platform::setEvent(event) == ERROR_SUCCESS;
}

void CCaptureTool::OnLeftClick() {
    QApplication::clipboard()->clear();
    info(u"Copy Text to KXC:Right Click");
    clickTimer_->start(QApplication::doubleClickInterval());
}

void CCaptureTool::OnDoubleClick() {
    info(u"Copy Text to KXC:Right Double Click");
    clickTimer_->stop();
}

void CCaptureTool::OnCloseCommand() {
    if (tray_)
        tray_->hide();
    close();
    QApplication::quit();
}

bool CCaptureTool::Capture() {
    clickTimer_->stop();
    const bool stayUp = !tray_ && isVisible();
    show();
    waitFor(timing_.flash);
    if (!stayUp)
        hide();
    if (!desktop_)
        return false;
    // The topmost titled window of another program is the one whose selection is copied.
    platform::DesktopWindow target;
    for (const platform::DesktopWindow& w : desktop_->topLevelWindows()) {
        if (w.title.empty())
            continue;
        debug(u"Window Title = " + w.title);
        if (w.title == u"TF_FloatingLangBar_WndTitle" || w.pid == ::getpid() ||
            w.id == std::uint64_t(winId()))
            continue;
        target = w;
        break;
    }
    if (target.id == 0)
        return false;
    const std::uint64_t ownerBefore = desktop_->clipboardOwner();
    if (!desktop_->typeCopyChord(target.id, timing_.keyStep))
        return false;
    // The program answers Ctrl+C in its own time: the clipboard is read once it has taken it.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timing_.clipboardWait.count()) {
        const std::uint64_t owner = desktop_->clipboardOwner();
        if (owner != 0 && owner != ownerBefore)
            break;
        waitFor(std::chrono::milliseconds(10));
    }
    const std::u16string text = desktop_->clipboardText(timing_.clipboardWait);
    if (!text.empty()) {
        debug(u"Copy Text");
        copied_ = true;
        // The log's copy of the clipboard reads what was just copied.
        platform::setClipboardTextSource([text] { return std::optional<std::u16string>(text); });
        KbxOutputClipboard();
        platform::setClipboardTextSource({});
    } else {
        const std::u16string extra = u"Window Title = " + target.title;
        KbxOutputLog_ERR_RegCheck(kCtsCategory, u"[9010] Failed to Copy Text", extra.c_str(), kSource,
                                  __LINE__, 0, 0, 0, 1);
        copied_ = false;
    }
    if (copied_ && handOver_) {
        // The window without a tray is the user's only way back to the tool: it stays.
        if (!stayUp)
            hide();
        handOver_();
        copied_ = false;
    }
    return !text.empty();
}
