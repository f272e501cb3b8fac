#include "app/frame/CLabelTypeDialog.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelTypeList.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/MessageBoxes.h"
#include "platform/registry/Registry.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr std::uint32_t kStringAllCode = 10512;
constexpr char16_t kProfileSection[] = u"PrintSetting";
constexpr char16_t kProfileArea[] = u"Area";
constexpr const char16_t* kAreaCodes[] = {u"all", u"eu_us", u"jp"};

std::u16string profileSubKey(std::u16string_view section) {
    std::u16string key = CKBXApp::kProfileKey;
    key += u'\\';
    key += section;
    return key;
}

template <typename T> T* named(T* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace

std::u16string GetProfileString(std::u16string_view section, std::u16string_view value,
                                std::u16string_view defaultValue) {
    platform::RegistryKey key;
    std::u16string data;
    if (platform::RegistryKey::open(platform::RegistryHive::CurrentUser, profileSubKey(section), key) !=
            ERROR_SUCCESS ||
        key.queryString(value, data) != ERROR_SUCCESS)
        return std::u16string(defaultValue);
    return data;
}

bool WriteProfileString(std::u16string_view section, std::u16string_view value, std::u16string_view data) {
    platform::RegistryKey key;
    return platform::RegistryKey::create(platform::RegistryHive::CurrentUser, profileSubKey(section), key) ==
               ERROR_SUCCESS &&
           key.setString(value, data) == ERROR_SUCCESS;
}

CLabelTypeDialog::CLabelTypeDialog(const Ids& ids, QWidget* parent) : QDialog(parent), ids_(ids) {
    setObjectName(QString::number(ids.templateId));
    setWindowTitle(resourceString(ids.templateId));
    setModal(true);
    auto* grid = new QGridLayout;
    const auto row = [&](int labelId, int boxId, int at) {
        auto* box = named(new QComboBox(this), boxId);
        grid->addWidget(named(new QLabel(resourceString(std::uint32_t(labelId)), this), labelId), at, 0);
        grid->addWidget(box, at, 1);
        return box;
    };
    area_ = row(ids.areaLabel, ids.areaBox, 0);
    category_ = row(ids.categoryLabel, ids.categoryBox, 1);
    type_ = row(ids.typeLabel, ids.typeBox, 2);

    auto* orientation =
        named(new QGroupBox(resourceString(std::uint32_t(ids.orientationGroup)), this), ids.orientationGroup);
    landscape_ =
        named(new QRadioButton(resourceString(std::uint32_t(ids.landscape)), orientation), ids.landscape);
    portrait_ =
        named(new QRadioButton(resourceString(std::uint32_t(ids.portrait)), orientation), ids.portrait);
    auto* orientationLayout = new QHBoxLayout(orientation);
    orientationLayout->addWidget(landscape_);
    orientationLayout->addWidget(portrait_);
    formGroup_ = named(new QGroupBox(resourceString(std::uint32_t(ids.formGroup)), this), ids.formGroup);
    normal_ = named(new QRadioButton(resourceString(std::uint32_t(ids.normal)), formGroup_), ids.normal);
    folded_ = named(new QRadioButton(resourceString(std::uint32_t(ids.folded)), formGroup_), ids.folded);
    auto* formLayout = new QHBoxLayout(formGroup_);
    formLayout->addWidget(normal_);
    formLayout->addWidget(folded_);
    landscape_->setChecked(true);
    normal_->setChecked(true);

    extra_ = new QVBoxLayout;
    ok_ = named(new QPushButton(resourceString(std::uint32_t(ids.ok)), this), ids.ok);
    ok_->setDefault(true);
    auto* cancel = named(new QPushButton(resourceString(std::uint32_t(ids.cancel)), this), ids.cancel);
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(orientation);
    layout->addWidget(formGroup_);
    layout->addLayout(extra_);
    layout->addLayout(buttons);

    // CBN_SELENDOK: a choice the user made, not one the code set.
    connect(area_, &QComboBox::activated, this, [this] { OnAreaSelected(); });
    connect(category_, &QComboBox::activated, this, [this] { OnCategorySelected(); });
    connect(type_, &QComboBox::activated, this, [this] { OnLabelTypeSelected(); });
}

CLabelTypeDialog::~CLabelTypeDialog() = default;

int CLabelTypeDialog::selectedData(const QComboBox* box) {
    if (!box || box->currentIndex() < 0)
        return -1;
    return box->currentData().toInt();
}

std::u16string CLabelTypeDialog::profileArea() {
    std::u16string area = GetProfileString(kProfileSection, kProfileArea, u"");
    if (area.empty())
        area = resourceString(kStringAllCode).toStdU16String();
    if (area.empty())
        area = kAreaCodes[0];
    return area;
}

void CLabelTypeDialog::fillBox(QComboBox* box, const std::vector<std::pair<std::uint32_t, int>>& entries) {
    box->clear();
    QString previous;
    for (const auto& [stringId, data] : entries) {
        std::u16string text;
        if (loadResourceString(stringId, text)) {
            previous = QString::fromStdU16String(text);
        } else {
            const std::u16string missing = resourceString(kStringFileCannotOpen).toStdU16String();
            ShowMessageText(1, this, mb::ICONERROR, missing.c_str());
        }
        box->addItem(previous, data);
    }
}

void CLabelTypeDialog::FillAreaList() {
    fillBox(area_, {{10513, 0}, {10514, 1}, {10515, 2}});
    int index = -1;
    for (int i = 0; i < 3; ++i)
        if (m_strArea == kAreaCodes[i])
            index = i;
    if (index < 0) {
        index = 0;
        m_strArea = kAreaCodes[0];
    }
    area_->setCurrentIndex(index);
}

void CLabelTypeDialog::FillCategoryList() {
    std::vector<std::pair<std::uint32_t, int>> entries{
        {10500, 0}, {10501, 1}, {10502, 2}, {10503, 3}, {10504, 4}};
    if (m_bCurrentSeries == 1)
        entries.push_back({10506, int(kCategoryLinerless)});
    entries.push_back({10505, 5});
    fillBox(category_, entries);
    const int index = category_->findData(int(m_nCategory));
    if (index < 0) {
        category_->setCurrentIndex(category_->findData(0));
        m_nCategory = 0;
    } else {
        category_->setCurrentIndex(index);
    }
}

void CLabelTypeDialog::FillLabelTypeList() {
    std::uint32_t filter = m_nCategory;
    if (filter == kCategoryAll && m_bCurrentSeries == 1)
        filter = 16;
    const int area = area_->currentIndex();
    m_labelTypes.clear();
    filterLabelTypes(m_labelTypes, filter, std::uint32_t(area < 0 ? 0 : area));
    const AppSettingManager* settings = AppSettingManager::GetInstance();
    const bool inches = settings && settings->factorySettings.displayUnit == 2;
    type_->clear();
    for (const auto& labelType : m_labelTypes) {
        const OwnedWideString& name = inches ? labelType->displayTextInch : labelType->displayTextMm;
        type_->addItem(QString::fromStdU16String(std::u16string(name.view())), int(labelType->labelTypeId));
    }
    if (type_->count() == 0) {
        type_->setCurrentIndex(-1);
        ok_->setEnabled(false);
        return;
    }
    const int index = type_->findData(int(m_nLabelTypeId));
    type_->setCurrentIndex(index < 0 ? 0 : index);
    ok_->setEnabled(true);
}

void CLabelTypeDialog::ShowFormGroup() {
    const bool linerless = (getLabelTypeCategory(std::uint32_t(m_nLabelTypeId)) & kLinerless) != 0;
    formGroup_->setVisible(!linerless);
    normal_->setVisible(!linerless);
    folded_->setVisible(!linerless);
}

void CLabelTypeDialog::OnAreaSelected() {
    FillLabelTypeList();
    kbxlog::info(u"Label Settings:Label:Click");
    m_nLabelTypeId = selectedData(type_);
    ShowFormGroup();
}

void CLabelTypeDialog::OnCategorySelected() {
    kbxlog::info(ids_.categoryLog);
    m_nCategory = std::uint32_t(selectedData(category_));
    FillLabelTypeList();
    kbxlog::info(u"Label Settings:Label:Click");
    m_nLabelTypeId = selectedData(type_);
    ShowFormGroup();
}

void CLabelTypeDialog::OnLabelTypeSelected() {
    kbxlog::info(u"Label Settings:Label:Click");
    m_nLabelTypeId = selectedData(type_);
    ShowFormGroup();
}

void CLabelTypeDialog::SaveArea() {
    const int index = area_->currentIndex();
    WriteProfileString(kProfileSection, kProfileArea, index >= 0 && index < 3 ? kAreaCodes[index] : u"");
}

void CLabelTypeDialog::transferToControls() {
    (m_nOrientationChoice == 1 ? portrait_ : landscape_)->setChecked(true);
    (m_nFormChoice == 1 ? folded_ : normal_)->setChecked(true);
}

void CLabelTypeDialog::transferFromControls() {
    m_nOrientationChoice = portrait_->isChecked() ? 1 : 0;
    m_nFormChoice = folded_->isChecked() ? 1 : 0;
}

bool CLabelTypeDialog::portraitChosen() const {
    return portrait_->isChecked();
}

bool CLabelTypeDialog::foldedChosen() const {
    return folded_->isChecked();
}
