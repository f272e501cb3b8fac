#include "CSelDrvDlg.h"

#include "SetupLog.h"
#include "SetupTexts.h"
#include "WizardLayout.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QString>

namespace setup {
namespace {

QString text(UINT id) {
    return QString::fromStdU16String(LoadSetupString(id));
}

constexpr DWORD kKinds[] = {kInterfaceBluetooth, kInterfaceTcp, kInterfaceSerial, kInterfaceNetwork};

UINT kindText(DWORD kind) {
    switch (kind) {
    case kInterfaceBluetooth:
        return 162;
    case kInterfaceTcp:
        return 163;
    case kInterfaceSerial:
        return 164;
    default:
        return 165;
    }
}

} // namespace

CSelDrvDlg::CSelDrvDlg(QWidget* host, CSetupParam* param, const SetupInfo* info)
    : QWidget(host), host_(host), param_(param), info_(info) {
    SLOG_D(u"Constructing driver selection dialog.");
    setObjectName("103");
    setGeometry(dluRect(0, 0, 279, 153));
    title_ = placeLabel(this, 1004, " ", 15, 17, 245, 11);
    driverLabel_ = placeLabel(this, 1008, "Driver:", 7, 43, 67, 11, Qt::AlignRight);
    models_ = new QComboBox(this);
    models_->setObjectName("1007");
    models_->setGeometry(dluRect(80, 42, 180, 12));
    interfaceLabel_ = placeLabel(this, 1010, "Interface:", 7, 59, 67, 11, Qt::AlignRight);
    interfaces_ = new QComboBox(this);
    interfaces_->setObjectName("1006");
    interfaces_->setGeometry(dluRect(80, 58, 180, 12));
    driverLabel_->setBuddy(models_);
    interfaceLabel_->setBuddy(interfaces_);
    next_ = host ? host->findChild<QPushButton*>("1") : nullptr;
    OnInitDialog();
    connect(models_, &QComboBox::currentIndexChanged, this, [this] { onModelChanged(); });
    show();
}

CSelDrvDlg::~CSelDrvDlg() {
    SLOG_D(u"Destructing driver selection dialog.");
}

void CSelDrvDlg::OnInitDialog() {
    title_->setText(text(149));
    driverLabel_->setText(text(155));
    interfaceLabel_->setText(text(150));
    SetModelList();
    SetInterfaceList();
    models_->setFocus();
    setNextEnabled();
    SLOG_D(u"OnInitDialog done.");
}

void CSelDrvDlg::setNextEnabled() {
    if (next_)
        next_->setEnabled(models_->currentIndex() >= 0 && interfaces_->currentIndex() >= 0);
}

void CSelDrvDlg::SetModelList() {
    const QSignalBlocker block(models_);
    models_->clear();
    if (!info_ || !info_->driver)
        return;
    const InfInfo& inf = *info_->driver;
    for (std::size_t i = 0; i < inf.models.size(); ++i) {
        if (inf.interfaceMasks[i] == 0)
            continue;
        const QString name = QString::fromStdU16String(inf.models[i]);
        // A sorted list: the new name goes before the first that sorts after it.
        int at = 0;
        while (at < models_->count() &&
               QString::compare(models_->itemText(at), name, Qt::CaseInsensitive) <= 0)
            ++at;
        models_->insertItem(at, name, int(i));
    }
    // A filled list has no selection until one is made.
    models_->setCurrentIndex(-1);
    SelectTargetModelOnList();
}

void CSelDrvDlg::SelectTargetModelOnList() {
    if (models_->count() == 0)
        return;
    if (param_ && param_->modelName && !param_->modelName->empty()) {
        const QString target = QString::fromStdU16String(*param_->modelName);
        for (int i = models_->count() - 1; i >= 0; --i)
            if (models_->itemText(i) == target) {
                models_->setCurrentIndex(i);
                return;
            }
    }
    if (models_->currentIndex() < 0)
        models_->setCurrentIndex(0);
}

void CSelDrvDlg::SetInterfaceList() {
    const QString remembered = interfaces_->currentIndex() >= 0 ? interfaces_->currentText() : QString();
    interfaces_->clear();
    DWORD mask = 0xFFFFFFFFu;
    if (models_->currentIndex() >= 0 && info_ && info_->driver) {
        const int index = models_->currentData().toInt();
        if (index < 0 || index > int(info_->driver->modelCount) ||
            std::size_t(index) >= info_->driver->interfaceMasks.size())
            SETUP_ASSERT_OUT();
        else
            mask = info_->driver->interfaceMasks[std::size_t(index)];
    }
    for (DWORD kind : kKinds)
        if (mask & kind)
            interfaces_->addItem(text(kindText(kind)), int(kind));
    interfaces_->setCurrentIndex(-1);
    if (remembered.isEmpty()) {
        SelectTargetInterfaceOnList();
    } else {
        const int at = interfaces_->findText(remembered);
        interfaces_->setCurrentIndex(at >= 0 ? at : (interfaces_->count() ? 0 : -1));
    }
}

void CSelDrvDlg::SelectTargetInterfaceOnList() {
    if (interfaces_->count() == 0) {
        SLOG_W(u"Non port on list.");
        return;
    }
    if (param_ && param_->IsSpecifiedInterfaceType()) {
        int chosen = 0;
        for (int i = interfaces_->count() - 1; i >= 0; --i) {
            SLOG_D(u"Check to match with target interface. [%d:%d]", i, interfaces_->itemData(i).toInt());
            if (DWORD(interfaces_->itemData(i).toInt()) == param_->interfaceType) {
                chosen = i;
                break;
            }
        }
        interfaces_->setCurrentIndex(chosen);
        SLOG_D(u"Set default interface. [%d]", chosen);
        return;
    }
    if (interfaces_->currentIndex() >= 0) {
        SLOG_D(u"Set default interface. [%d]", interfaces_->currentIndex());
        return;
    }
    interfaces_->setCurrentIndex(0);
    SLOG_D(u"Set default interface.");
}

void CSelDrvDlg::onModelChanged() {
    if (models_->currentIndex() < 0) {
        if (next_)
            next_->setEnabled(false);
        return;
    }
    SetInterfaceList();
    setNextEnabled();
}

bool CSelDrvDlg::GetResult(std::u16string* model, DWORD* kind) const {
    bool ok = true;
    if (model) {
        *model = models_->currentIndex() >= 0 ? models_->currentText().left(1023).toStdU16String()
                                              : std::u16string();
        if (model->empty()) {
            SETUP_ASSERT_OUT();
            ok = false;
        }
    }
    if (kind) {
        if (interfaces_->currentIndex() < 0) {
            SETUP_ASSERT_OUT();
            ok = false;
        } else {
            *kind = DWORD(interfaces_->currentData().toInt());
        }
    }
    return ok;
}

} // namespace setup
