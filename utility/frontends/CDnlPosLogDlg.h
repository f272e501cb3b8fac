#pragma once
// The log setting program's one dialog: the shared log switch, the four levels and the life days, Apply,
// and the shared log folder shown and opened in the file browser. Controls carry their ids as object names.

#include "LogSettingValues.h"

#include <QDialog>

#include <filesystem>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CDnlPosLogDlg : public QDialog {
public:
    explicit CDnlPosLogDlg(QWidget* parent = nullptr);

    // Puts the stored values into the controls (clears "changed").
    void Update_CtrlSetting();
    // Writes the stored values; true when every write succeeded (a failure has shown its box).
    bool SaveLogSettings();
    void OnApply();
    void OnOpen();

    const LogSettingValues& stored() const { return stored_; }
    bool changed() const { return changed_; }

    // The shared log root (ProgramData/DNL/Logs) that the dialog shows.
    static std::filesystem::path logRoot();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Pair {
        QRadioButton* on = nullptr;
        QRadioButton* off = nullptr;
        bool isOn() const;
    };

    void addPair(Pair& pair, int labelId, int onId, int offId, const char* label, int row, QWidget* parent);
    void onPairClicked(const Pair& pair, bool storedValue);
    void onLifeChanged(int index);
    void updateEnabling();
    LogSettingValues fromControls() const;

    LogSettingValues stored_;
    bool changed_ = false;
    Pair log_, error_, warning_, information_, debug_;
    QComboBox* life_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* apply_ = nullptr;
    QList<QWidget*> levelControls_;
};
