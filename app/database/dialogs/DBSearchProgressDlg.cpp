/*
 * Shows a notice and a Cancel button, and ends through reject whether the user or the search asks
 * for it; the finished signal this raises is what the search dialog listens to.
 */
#include "DBSearchProgressDlg.h"

#include "DialogSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dbdialogs;

DBSearchProgressDlg::DBSearchProgressDlg(QWidget* parent) : QDialog(parent) {
    logDebug(u"Search Database:Construct");
    withId(this, kTemplate);
    setWindowTitle(captionText(15523));
    // Dropping the system menu and close button hints leaves Cancel as the visible way out. Done
    // before the window is shown, since changing the flags hides a visible one.
    setWindowFlags(windowFlags() & ~Qt::WindowSystemMenuHint & ~Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* notice = withId(new QLabel(captionText(44901)), 44901);
    notice->setAlignment(Qt::AlignCenter);
    layout->addWidget(notice);
    auto* cancel = withId(new QPushButton(captionText(44900)), 44900);
    layout->addWidget(cancel, 0, Qt::AlignCenter);
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

DBSearchProgressDlg::~DBSearchProgressDlg() {
    logDebug(u"Search Database:Destroy");
}

void DBSearchProgressDlg::OnCancel() {
    logInfo(u"Search Database:Searching:Cancel:Click");
    // Only hides the window and ends exec; the object stays and can be run again.
    reject();
}
