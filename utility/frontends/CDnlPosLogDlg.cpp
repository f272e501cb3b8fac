/*
 * Shows the log settings in a dialog, tracks whether the user has changed them and writes them to
 * the machine's registry on Apply. stored_ holds the last values read or applied;
 * Update_CtrlSetting copies it into the controls, and fromControls builds a new one from them.
 * Clicks and list choices are compared with stored_ and set changed_, which alone decides whether
 * Apply is enabled. OnApply takes the controls into stored_ before SaveLogSettings, because the
 * save reads stored_ and not the controls.
 */
#include "CDnlPosLogDlg.h"

#include "FrontendMessageBox.h"
#include "FrontendTexts.h"

#include "CommLib/Log.h"
#include "CommLib/System/SysInfo.h"
#include "platform/codepage/CodePage.h"
#include "platform/module/Module.h"
#include "platform/paths/KnownFolders.h"
#include "platform/process/Process.h"
#include "platform/registry/MachineValues.h"
#include "platform/registry/Registry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace fs = std::filesystem;

namespace {

// Turns a control id into the object name it is found by: 1093 becomes "1093".
QString idName(int id) {
    return QString::number(id);
}

// How long the file browser's launcher may take to hand the folder over.
constexpr DWORD kOpenWaitMs = 10000;

} // namespace

// With neither button checked the pair counts as off.
bool CDnlPosLogDlg::Pair::isOn() const {
    return on->isChecked() && !off->isChecked();
}

fs::path CDnlPosLogDlg::logRoot() {
    return platform::knownFolderPath(platform::KnownFolder::ProgramData) / "DNL" / "Logs";
}

CDnlPosLogDlg::CDnlPosLogDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(idName(102));
    const QString title = logText(134);
    setWindowTitle(title);
    setWindowIcon(QIcon(QStringLiteral(":/KbxVqLog/128.png")));
    // The version is packed one part to a byte, highest first: 0x01020300 shows as "Ver.1.2.3",
    // the lowest byte being left out. With 0 the title stays without a version.
    const DWORD version =
        GetFileVersion(platform::utf8ToUtf16(platform::programFolder().string() + "/KbxVqLog").c_str());
    if (version != 0)
        setWindowTitle(QStringLiteral("%1 Ver.%2.%3.%4")
                           .arg(title)
                           .arg(version >> 24)
                           .arg((version >> 16) & 0xFF)
                           .arg((version >> 8) & 0xFF));

    auto* top = new QVBoxLayout(this);
    auto* logRow = new QGridLayout;
    top->addLayout(logRow);
    // addPair must come before the layout calls, since the caption is then looked up by its object
    // name and the buttons are taken from the pair.
    addPair(log_, 1093, 1118, 1119, "&Log", 0, this);
    logRow->addWidget(findChild<QLabel*>(idName(1093)), 0, 0);
    logRow->addWidget(log_.on, 0, 1);
    logRow->addWidget(log_.off, 0, 2);
    life_ = new QComboBox(this);
    life_->setObjectName(idName(1164));
    // The position in the list is the stored choice: text 129 is index 0, text 133 is index 4.
    // lifeDaysOf turns that index into days when the settings are saved.
    for (int id = 129; id <= 133; ++id)
        life_->addItem(logText(id));
    logRow->addWidget(life_, 0, 3);

    auto* levels = new QGroupBox(logCaption("Log Settings"), this);
    levels->setObjectName(idName(1165));
    auto* grid = new QGridLayout(levels);
    struct Level {
        Pair* pair;
        int label, on, off;
        const char* text;
    };
    const Level rows[] = {{&error_, 1105, 1103, 1104, "&Error"},
                          {&warning_, 1108, 1106, 1107, "&Warning"},
                          {&information_, 1111, 1365, 1366, "&Information"},
                          {&debug_, 1117, 1115, 1116, "&Debug"}};
    int row = 0;
    for (const Level& l : rows) {
        addPair(*l.pair, l.label, l.on, l.off, l.text, row, levels);
        auto* label = levels->findChild<QLabel*>(idName(l.label));
        grid->addWidget(label, row, 0);
        grid->addWidget(l.pair->on, row, 1);
        grid->addWidget(l.pair->off, row, 2);
        // Collects what is greyed while logging is off. The Log pair itself stays out of this
        // list, as it must remain usable to turn logging on again.
        levelControls_ << label << l.pair->on << l.pair->off;
        ++row;
    }
    top->addWidget(levels);

    auto* output = new QGroupBox(logCaption("Log Output"), this);
    output->setObjectName(idName(1166));
    auto* outputRow = new QGridLayout(output);
    folder_ = new QLineEdit(output);
    folder_->setObjectName(idName(1356));
    folder_->setReadOnly(true);
    open_ = new QPushButton(logCaption("&Open..."), output);
    open_->setObjectName(idName(1091));
    outputRow->addWidget(folder_, 0, 0);
    outputRow->addWidget(open_, 0, 1);
    top->addWidget(output);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    top->addWidget(line);
    apply_ = new QPushButton(logCaption("&Apply"), this);
    apply_->setObjectName(idName(1171));
    top->addWidget(apply_, 0, Qt::AlignRight);
    levelControls_ << life_ << levels << output << folder_ << open_;
    // Push buttons in a QDialog are auto-default unless told otherwise, and the dialog would then
    // pick one as the button that Enter presses.
    for (QPushButton* b : {open_, apply_})
        b->setAutoDefault(false);

    // Read before the slots are connected, as they compare with stored_. The list was filled
    // earlier still, so the index change from its first item reaches no slot.
    stored_ = readLogSettings();
    connect(life_, &QComboBox::currentIndexChanged, this, [this](int index) { onLifeChanged(index); });
    connect(log_.on, &QRadioButton::clicked, this, [this] { onPairClicked(log_, stored_.enabled); });
    connect(log_.off, &QRadioButton::clicked, this, [this] { onPairClicked(log_, stored_.enabled); });
    // Pointers to members let each slot read stored_ at the moment of the click, so after an Apply
    // the comparison is with the newly applied values. The Pair pointers may outlive this array
    // because they point to the dialog's own members.
    const std::pair<Pair*, bool LogSettingValues::*> levelPairs[] = {
        {&error_, &LogSettingValues::error},
        {&warning_, &LogSettingValues::warning},
        {&information_, &LogSettingValues::information},
        {&debug_, &LogSettingValues::debug}};
    for (const auto& [pair, member] : levelPairs)
        for (QRadioButton* b : {pair->on, pair->off})
            connect(b, &QRadioButton::clicked, this,
                    [this, pair = pair, member = member] { onPairClicked(*pair, stored_.*member); });
    connect(apply_, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(open_, &QPushButton::clicked, this, [this] { OnOpen(); });
    Update_CtrlSetting();
}

void CDnlPosLogDlg::addPair(Pair& pair, int labelId, int onId, int offId, const char* label, int,
                            QWidget* parent) {
    const QString text = logCaption(label);
    auto* caption = new QLabel(text, parent);
    caption->setObjectName(idName(labelId));
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pair.on = new QRadioButton(logCaption("Enabled"), parent);
    pair.off = new QRadioButton(logCaption("Disabled"), parent);
    pair.on->setObjectName(idName(onId));
    pair.off->setObjectName(idName(offId));
    caption->setBuddy(pair.on);
    // Radio buttons with the same parent exclude one another by default. A group for each pair
    // keeps the four levels in one box independent.
    auto* group = new QButtonGroup(parent);
    group->addButton(pair.on);
    group->addButton(pair.off);
}

// Fills the controls from stored_ and then clears changed_, so that Apply starts disabled.
void CDnlPosLogDlg::Update_CtrlSetting() {
    const std::pair<Pair*, bool> values[] = {{&log_, stored_.enabled},
                                             {&error_, stored_.error},
                                             {&warning_, stored_.warning},
                                             {&information_, stored_.information},
                                             {&debug_, stored_.debug}};
    // Checking one button unchecks the other through their group. setChecked does not emit
    // clicked, so onPairClicked is not run here.
    for (const auto& [pair, on] : values)
        (on ? pair->on : pair->off)->setChecked(true);
    {
        // Unlike clicked, currentIndexChanged is also sent for changes made by code, so it is held
        // back while the list is set.
        const QSignalBlocker quiet(life_);
        life_->setCurrentIndex(stored_.lifeChoice);
    }
    const fs::path root = logRoot();
    if (!root.empty())
        folder_->setText(QString::fromStdString(root.string()));
    changed_ = false;
    updateEnabling();
}

// Apply depends on changed_ alone, so that switching logging off can still be applied while the
// level controls are greyed.
void CDnlPosLogDlg::updateEnabling() {
    const bool on = log_.on->isChecked();
    for (QWidget* w : levelControls_)
        w->setEnabled(on);
    apply_->setEnabled(changed_);
}

// changed_ is only ever set here: clicking Debug on and then back to its stored value leaves Apply
// enabled. The enabling is refreshed after every click, since a click on the Log pair also
// switches the level controls.
void CDnlPosLogDlg::onPairClicked(const Pair& pair, bool storedValue) {
    if (!changed_ && pair.isOn() != storedValue)
        changed_ = true;
    updateEnabling();
}

// Once something has changed there is nothing more to find out, and the list does not affect the
// other controls.
void CDnlPosLogDlg::onLifeChanged(int index) {
    if (changed_)
        return;
    if (index != stored_.lifeChoice) {
        changed_ = true;
        updateEnabling();
    }
}

LogSettingValues CDnlPosLogDlg::fromControls() const {
    LogSettingValues s;
    s.enabled = log_.isOn();
    s.error = error_.isOn();
    s.warning = warning_.isOn();
    s.information = information_.isOn();
    s.debug = debug_.isOn();
    s.lifeChoice = life_->currentIndex();
    return s;
}

// Writes LogLevelPos, then LogLifeDays, and stops at the first failure. If the second write fails,
// the first value has already been written.
bool CDnlPosLogDlg::SaveLogSettings() {
    const QString key = QString::fromStdU16String(std::u16string(kLogSettingsKey));
    // Logs the error and shows one box naming the call, the error number, the key and the value,
    // as in "RegSetValueEx (e:5,... LogLevelPos)".
    auto fail = [&](const char* call, DWORD error, const char* value, const std::string& why) {
        OutputAssertLog(0, ".\\CDnlPosLogDlg", "CDnlPosLogDlg::SaveLogSettings", __LINE__,
                        static_cast<int>(error));
        QString text = QStringLiteral("Failed to update settings!!\r\n%1 (e:%2,%3 %4)")
                           .arg(QString::fromLatin1(call))
                           .arg(error)
                           .arg(key, QString::fromLatin1(value));
        // Appended after the arg calls, so a percent sign in the reason is not taken for a
        // placeholder.
        if (!why.empty())
            text += QStringLiteral("\r\n") + QString::fromStdString(why);
        showFrontendBox(this, logText(134), text, QMessageBox::Critical);
    };
    if (platform::canWriteMachineRegistry()) {
        // The key first, so that a registry that cannot take it says so (the elevated road makes it itself).
        platform::RegistryKey made;
        if (const DWORD rc =
                platform::RegistryKey::create(platform::RegistryHive::LocalMachine, kLogSettingsKey, made);
            rc != ERROR_SUCCESS) {
            fail("RegCreateKeyEx", rc, "LogLifeDays", {});
            return false;
        }
    }
    std::string why;
    DWORD rc = platform::setMachineDword(kLogSettingsKey, u"LogLevelPos", logLevelPosOf(stored_), &why);
    if (rc != ERROR_SUCCESS) {
        fail("RegSetValueEx", rc, "LogLevelPos", why);
        return false;
    }
    rc = platform::setMachineDword(kLogSettingsKey, u"LogLifeDays", lifeDaysOf(stored_.lifeChoice), &why);
    if (rc != ERROR_SUCCESS) {
        fail("RegSetValueEx", rc, "LogLifeDays", why);
        return false;
    }
    return true;
}

void CDnlPosLogDlg::OnApply() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    stored_ = fromControls();
    SaveLogSettings();
    changed_ = false;
    updateEnabling();
    QApplication::restoreOverrideCursor();
}

// A missing folder, a launcher that does not start, one still running after 10 seconds and a
// non-zero exit code all end in the same message box. The dialog does not respond during the wait.
void CDnlPosLogDlg::OnOpen() {
    const fs::path root = logRoot();
    std::error_code ec;
    bool opened = false;
    // With an error code passed in, a folder that cannot be examined gives false instead of
    // throwing.
    if (fs::is_directory(root, ec)) {
        platform::ProcessStart how;
        how.program = "xdg-open";
        how.arguments = {root.string()};
        how.output = platform::StandardStream::null();
        how.error = platform::StandardStream::null();
        platform::Process process;
        if (platform::Process::start(how, process) == ERROR_SUCCESS &&
            process.wait(kOpenWaitMs) == WAIT_OBJECT_0)
            opened = process.exitCode() == 0;
    }
    if (!opened)
        showFrontendBox(this, logText(134), logText(135), QMessageBox::Critical);
}

void CDnlPosLogDlg::keyPressEvent(QKeyEvent* event) {
    // Escape is accepted and dropped here, because QDialog would close the dialog on it. Other
    // keys, and Enter on a push button, go on to QDialog.
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on a control that is not a push button ends the dialog without saving.
        if (!qobject_cast<QPushButton*>(focusWidget())) {
            accept();
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}
