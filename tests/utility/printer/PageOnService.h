#pragma once
// A settings page in the utility window on the real SDK service and the printer emulator: every
// confirmation answered Yes, the messages kept, the page shown (with its first-display work) before the
// test's body runs on it.

#include "UtilityOnService.h"

#include "utility/printer/UtilityPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class PageOnService : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs the window of a mode on a page; false when the window or the page did not come up. Model 1 is the
    // served model with the auxiliary function of the Others page.
    bool onPage(int pageIndex, int mode, const std::function<void(CUtilityPage&)>& body, int model = 0);
    std::string messages() const;

    UtilityOnService env_;
    DeviceRecord auxiliaryDevice_{};
    ModelDefinition auxiliaryModel_{};
    std::vector<std::u16string> shown_;
};
