#include "CImDbDlg.h"

#include "LanguageLibraryTexts.h"

#include "platform/installer/Installer.h"
#include "platform/registry/Registry.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

const std::array<AddinApplication, 4> kAddinApplications = {{
    {45200, "Microsoft Word", u"SOFTWARE\\Microsoft\\Office\\Word\\Addins\\KbxImDB_Word.Connect",
     u"MicrosoftWord_x64"},
    {45201, "Microsoft Outlook", u"SOFTWARE\\Microsoft\\Office\\Outlook\\Addins\\KbxImDB_Outlook.Connect",
     u"MicrosoftOutlook_x64"},
    {45202, "Microsoft Excel", u"SOFTWARE\\Microsoft\\Office\\Excel\\Addins\\KbxImDB_Excel.Connect",
     u"MicrosoftExcel_x64"},
    {45203, "Microsoft Access", u"SOFTWARE\\Microsoft\\Office\\Access\\Addins\\KbxImDB_Access.Connect",
     u"MicrosoftAccess_x64"},
}};

namespace {

struct Language {
    unsigned id;
    const char* library;
    const char* locale;
};
const Language kLanguages[] = {{1031, "DEU", "de_DE"}, {1036, "FRA", "fr_FR"}, {1040, "ITA", "it_IT"},
                               {1041, "JPN", "ja_JP"}, {1043, "NLD", "nl_NL"}, {1045, "PLK", "pl_PL"},
                               {1049, "RUS", "ru_RU"}, {2052, "CNY", "zh_CN"}, {2070, "PTG", "pt_PT"},
                               {3082, "ESP", "es_ES"}, {1033, "ENU", "en_US"}};

} // namespace

std::string languageLibraryFor(unsigned languageId) {
    for (const Language& l : kLanguages)
        if (l.id == languageId)
            return std::string("libKbxApp") + l.library + ".so";
    return "libKbxAppENU.so";
}

unsigned systemLanguageId() {
    const QString name = QLocale::system().name();
    for (const Language& l : kLanguages)
        if (name == QLatin1String(l.locale))
            return l.id;
    return 1033;
}

std::u16string missingFilesText(unsigned languageId) {
    switch (languageId) {
    case 1031:
        return u"Die für die Anwendung notwendigen Dateien können nicht gefunden werden.";
    case 1036:
        return u"Les fichiers nécessaires à l'application sont introuvables.";
    case 1040:
        return u"Impossibile trovare i file necessari all'applicazione.";
    case 1041:
        return u"アプリケーションに必要なファイルが見つかりません。";
    case 1043:
        return u"De bestanden die de toepassing nodig heeft, zijn niet gevonden.";
    case 1045:
        return u"Nie można znaleźć plików potrzebnych aplikacji.";
    case 1049:
        return u"Не найдены файлы, необходимые приложению.";
    case 2052:
        return u"无法找到应用程序所需的文件。";
    case 2070:
        return u"Não foi possível encontrar os ficheiros necessários à aplicação.";
    case 3082:
        return u"No se encuentran los archivos necesarios para la aplicación.";
    default:
        return u"The files necessary for the application cannot be found.";
    }
}

bool AddinPackageInstalled() {
    std::u16string code;
    for (DWORD index = 0; platform::MsiEnumProductsW(index, code) == ERROR_SUCCESS; ++index)
        if (code == kAddinProductCode)
            return true;
    return false;
}

CImDbDlg::CImDbDlg(const LanguageLibraryTexts* texts, QWidget* parent) : QDialog(parent) {
    const auto text = [texts](unsigned id, const char* english) {
        return texts ? texts->text(id, english) : QString::fromUtf8(english);
    };
    setObjectName(QStringLiteral("2011"));
    setWindowTitle(text(kStrAddinCaption, "Add-in Settings"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(text(kStrAddinGroup, "Add or remove support for"), this);
    auto* grid = new QGridLayout(group);
    platform::RegistryKey office;
    const bool haveOffice =
        platform::RegistryKey::open(platform::RegistryHive::LocalMachine, u"SOFTWARE\\Microsoft\\Office",
                                    office) == ERROR_SUCCESS;
    for (std::size_t i = 0; i < kAddinApplications.size(); ++i) {
        const AddinApplication& a = kAddinApplications[i];
        boxes_[i] = new QCheckBox(QString::fromLatin1(a.name), group);
        boxes_[i]->setObjectName(QString::number(a.boxId));
        grid->addWidget(boxes_[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
        platform::RegistryKey key;
        states_[i] = haveOffice && platform::RegistryKey::open(platform::RegistryHive::LocalMachine,
                                                               a.registryKey, key) == ERROR_SUCCESS
                         ? 1
                         : 0;
        boxes_[i]->setChecked(states_[i] == 1);
    }
    layout->addWidget(group);
    packageInstalled_ = AddinPackageInstalled();
    if (!packageInstalled_) {
        // Nothing could be switched: the boxes only show what is registered.
        group->setEnabled(false);
        auto* none = new QLabel(text(kStrAddinNone, "No add-in of the label design application is installed "
                                                    "on this computer, so there is nothing to switch."),
                                this);
        none->setObjectName(QString::number(kStrAddinNone));
        none->setWordWrap(true);
        layout->addWidget(none);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    buttons->button(QDialogButtonBox::Ok)->setText(text(kStrOk, "OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(text(kStrCancel, "Cancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        ApplyAddinFeatures();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CImDbDlg::ApplyAddinFeatures() {
    const std::array<int, 4> kept = states_;
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const Qt::CheckState s = boxes_[i]->checkState();
        if (s != Qt::PartiallyChecked)
            states_[i] = s == Qt::Checked ? 1 : 0;
    }
    if (!AddinPackageInstalled())
        return;
    for (std::size_t i = 0; i < kAddinApplications.size(); ++i)
        if (states_[i] != kept[i])
            platform::MsiConfigureFeatureW(kAddinProductCode, kAddinApplications[i].feature,
                                           states_[i] ? platform::INSTALLSTATE_LOCAL
                                                      : platform::INSTALLSTATE_ABSENT);
}

void CImDbDlg::placeNearCorner(const QRect& screen) {
    const QSize size = frameGeometry().size();
    move(screen.right() + 1 - size.width() - size.width() / 2,
         screen.bottom() + 1 - size.height() - size.height() / 4);
}
