#pragma once
// The settings pages of a camera, as the camera's own driver offers them: one row per setting (a slider for
// a number, a box for a switch, a list for a choice, a button for an action), shown in a modal frame with OK,
// Cancel and Apply. Values reach the device on Apply and OK; Cancel sends nothing more.

#include "CameraSource.h"

#include <QDialog>

#include <functional>
#include <vector>

class CCameraSettingsDlg : public QDialog {
public:
    static constexpr int kApplyId = 12321;

    // settings: what source->settings gave for device; the dialog sends changes through source.
    CCameraSettingsDlg(CameraSource& source, const CameraDevice& device, std::vector<CameraSetting> settings);

    // Sends every value that differs from the device's last one; a refused value goes back to it.
    void apply();

private:
    struct Row {
        CameraSetting setting;
        int sent = 0;
        std::function<int()> read;
        std::function<void(int)> show;
    };

    CameraSource& source_;
    CameraDevice device_;
    std::vector<Row> rows_;
};
