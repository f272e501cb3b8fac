#pragma once
// CLabelTypeDialog: what the new label and label settings dialogs share: the area, category and label type
// boxes (the type list narrowed by both), the orientation and form radios (the form hidden for linerless
// types) and the area kept in the profile. Each twin gives its control ids and log texts.

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KBXLabelType;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

class CLabelTypeDialog : public QDialog {
public:
    struct Ids {
        std::uint32_t templateId;
        int ok, cancel, areaLabel, areaBox, categoryLabel, categoryBox, typeLabel, typeBox;
        int orientationGroup, landscape, portrait, formGroup, normal, folded;
        const char16_t* categoryLog;
    };
    // A category byte with this bit is linerless: no folded form.
    static constexpr std::uint32_t kLinerless = 0x10;
    static constexpr std::uint32_t kCategoryAll = 0, kCategoryLinerless = 17;

    CLabelTypeDialog(const Ids& ids, QWidget* parent);
    ~CLabelTypeDialog() override;

    void FillAreaList();
    void FillCategoryList();
    void FillLabelTypeList();
    void ShowFormGroup();
    void OnAreaSelected();
    void OnCategorySelected();
    void OnLabelTypeSelected();
    // The area of the selected entry written as the profile's "PrintSetting"/"Area".
    void SaveArea();

    // Item data of a box's selected entry; -1 without a selection.
    static int selectedData(const QComboBox* box);

    std::u16string m_strArea;
    std::uint32_t m_nCategory = 0;
    std::int32_t m_nLabelTypeId = 0;
    std::int32_t m_nOrientationChoice = 0;
    std::int32_t m_nFormChoice = 0;
    std::int32_t m_bCurrentSeries = 0;
    std::vector<std::shared_ptr<KBXLabelType>> m_labelTypes;

    QComboBox* areaBox() const { return area_; }
    QComboBox* categoryBox() const { return category_; }
    QComboBox* labelTypeBox() const { return type_; }
    QPushButton* okButton() const { return ok_; }

protected:
    // The area code the profile holds, "all" (string 10512) when none.
    static std::u16string profileArea();
    // The radios to and from the members.
    void transferToControls();
    void transferFromControls();
    bool portraitChosen() const;
    bool foldedChosen() const;
    // The twin's own controls go here, before the buttons.
    QVBoxLayout* extraLayout() const { return extra_; }
    const Ids& ids() const { return ids_; }

private:
    // Adds the entries by string id; a text that cannot be loaded is reported and takes the one before it.
    void fillBox(QComboBox* box, const std::vector<std::pair<std::uint32_t, int>>& entries);

    Ids ids_;
    QComboBox* area_;
    QComboBox* category_;
    QComboBox* type_;
    QPushButton* ok_;
    QGroupBox* formGroup_;
    QRadioButton* landscape_;
    QRadioButton* portrait_;
    QRadioButton* normal_;
    QRadioButton* folded_;
    QVBoxLayout* extra_;
};

// The application profile's strings (under HKEY_CURRENT_USER\Software\DNL\KabrixDidovav\KbxApp\<section>).
std::u16string GetProfileString(std::u16string_view section, std::u16string_view value,
                                std::u16string_view defaultValue);
bool WriteProfileString(std::u16string_view section, std::u16string_view value, std::u16string_view data);
