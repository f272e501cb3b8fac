// The label service tests draw labels (fonts), so they run under a GUI application on the offscreen platform.
// Objects made here take no user defaults: the design application's settings are never built.

#include "Models/core/Label/KbxLabelModelServices.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class NoDefaults : public UserDefaultPropertySource {
public:
    const CommonProperty* userDefaultProperty(std::int32_t) const override { return nullptr; }
    const LabelProperty* userDefaultLabelProperty() const override { return nullptr; }
};

std::int32_t labelUnitsPerInch() {
    return 96;
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    static NoDefaults noDefaults;
    kbxmodel::setUserDefaultPropertySource(&noDefaults);
    kbxmodel::setCoordinateResolutionSource(&labelUnitsPerInch);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
