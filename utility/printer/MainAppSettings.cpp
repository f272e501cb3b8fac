#define KBX_LOG_SOURCE ".\\utility\\printer\\MainAppSettings.cpp"
// The in-memory setting table and the command-system switch of the application core.
#include "MainApp.h"

#include "UtlLog.h"

#include "CommLib/ModelDefinition.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

namespace {

constexpr std::uint8_t kSelectSystemHead[11] = {0x16, 0x1B, 0x43, 0x4D, 0x44, 0x53,
                                                0x02, 0x00, 0x00, 0x00, 0x01};
constexpr std::uint8_t kStatusBackOn[3] = {0x1D, 0x61, 0x37};

// strtol's reading of a decimal text, saturating at the 32-bit limits.
int decimalValue(const std::u16string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        v = v * 10 + (text[i] - u'0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-v);
    return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

std::array<std::uint8_t, 12> selectSystem(int system) {
    std::array<std::uint8_t, 12> c{};
    std::copy(std::begin(kSelectSystemHead), std::end(kSelectSystemHead), c.begin());
    c[11] = static_cast<std::uint8_t>(system);
    return c;
}

} // namespace

const std::vector<std::pair<std::u16string, std::u16string>>& ProfileKeyTable() {
    static const std::vector<std::pair<std::u16string, std::u16string>> table = {
        {u"PRO_STR_SW_READ_FILE_PATH", u""},
        {u"PRO_STR_SW_WRITE_FILE_PATH", u""},
        {u"PRO_INT_TEST_PRINT", u"0"},
        {u"PRO_INT_TP_PRINTER_INIT", u"1"},
        {u"PRO_INT_TP_POS", u"0"},
        {u"PRO_STR_TP_CHAR_DATA", u"Sample text"},
        {u"PRO_INT_TP_FONT_SIZE", u"0"},
        {u"PRO_INT_TP_DECORAT_STRONG", u"0"},
        {u"PRO_INT_TP_DECORAT_LENGTH", u"0"},
        {u"PRO_INT_TP_DECORAT_HORIZON", u"0"},
        {u"PRO_INT_TP_DECORAT_UNDER", u"0"},
        {u"PRO_INT_TP_BARCODE_TYPE", u"9"},
        {u"PRO_STR_TP_BARCODE_VAL", u""},
        {u"PRO_STR_TP_IMAGE", u""},
        {u"PRO_STR_TP_IMAGE_TYPE", u""},
        {u"PRO_STR_TP_IMAGE_MODE", u"0"},
        {u"PRO_STR_TP_CUSTOM_CMD", u""},
        {u"PRO_INT_TP_CUT", u"0"},
        {u"PRO_INT_TP_DOROA_OPEN", u"0"},
        {u"PRO_INT_TP_DOROA_ON_TIME", u"50"},
        {u"PRO_INT_TP_DOROA_OFF_TIME", u"200"},
        {u"PRO_STR_CP_FILENAME", u""},
        {u"PRO_INT_CP_DISPFORM", u"0"},
        {u"PRO_INT_CP_CHAR_TYPE", u"0"},
        {u"PRO_STR_NV_FILENAME", u""},
    };
    return table;
}

int CMainApp::Read_PrinterUtilityProfile() {
    UTL_LOG_IN();
    settings.clear();
    for (const auto& row : ProfileKeyTable())
        if (!row.first.empty())
            settings.push_back(row);
    return settings.empty() ? -1 : 0;
}

int CMainApp::GetProfileIntW(const std::u16string& name, int& value) const {
    UTL_LOG_IN();
    value = -1;
    for (const auto& [key, text] : settings)
        if (key == name) {
            value = decimalValue(text);
            return 0;
        }
    return -1;
}

int CMainApp::GetProfileStr(const std::u16string& name, std::u16string& value) const {
    UTL_LOG_IN();
    value.clear();
    for (const auto& [key, text] : settings)
        if (key == name) {
            value = text;
            return 0;
        }
    return -1;
}

int CMainApp::SetProfileStr(const std::u16string& name, const std::u16string& value) {
    UTL_LOG_IN();
    for (auto& [key, text] : settings)
        if (key == name) {
            text = value;
            return 0;
        }
    return -1;
}

int CMainApp::SetProfileInt(const std::u16string& name, int value) {
    UTL_LOG_IN();
    const std::string digits = std::to_string(value);
    return SetProfileStr(name, std::u16string(digits.begin(), digits.end()));
}

bool CMainApp::canSwitchCommandSystem() const {
    return model && model->option && (model->option->featureFlags & 0x1);
}

int CMainApp::GetCmdSystem(int clear) {
    UTL_LOG_IN();
    if (!canSwitchCommandSystem()) {
        savedCmdSystem = currentCmdSystem = 0;
        return 0;
    }
    if (clear == 1) {
        UTL_LOG(LOG_DEBUG, u"[%s] Clear command system.", LogPrefix());
        savedCmdSystem = currentCmdSystem = -1;
    }
    if (savedCmdSystem >= 0)
        return 0;
    if (!devInterface)
        return 110;
    std::uint8_t system = 0;
    std::uint32_t read = 0;
    cmdSystemBusy = 1;
    const int r = devInterface->ReadCmd(u"COMMAND_SYSTEM_RESP", &system, 1, read);
    cmdSystemBusy = 0;
    if (r == 0 && read == 1) {
        savedCmdSystem = currentCmdSystem = system;
        UTL_LOG(LOG_DEBUG, u"[%s] Get command system.[sys:%d]", LogPrefix(), savedCmdSystem);
        return 0;
    }
    UTL_LOG(LOG_WARNING, u"[%s] Failed to get command system.[err:%d]", LogPrefix(), r);
    return r;
}

int CMainApp::SetCmdSystemEscPos() {
    UTL_LOG_IN();
    if (!canSwitchCommandSystem() || currentCmdSystem == 0)
        return 0;
    if (!devInterface)
        return 110;
    const auto command = selectSystem(0);
    cmdSystemBusy = 1;
    int r = devInterface->WriteCmd(command.data(), static_cast<std::uint32_t>(command.size()));
    cmdSystemBusy = 0;
    if (r == 0) {
        UTL_LOG(LOG_DEBUG, u"[%s] Set command system as ESC/POS.", LogPrefix());
        currentCmdSystem = 0;
    } else {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to set command system as ESC/POS.[err:%d]", LogPrefix(), r);
    }
    cmdSystemBusy = 1;
    r = devInterface->WriteCmd(kStatusBackOn, sizeof kStatusBackOn);
    cmdSystemBusy = 0;
    if (r == 0)
        UTL_LOG(LOG_DEBUG, u"[%s] Enable ASB.", LogPrefix());
    else
        UTL_LOG(LOG_WARNING, u"[%s] Failed to send ASB enable command.[err:%d]", LogPrefix(), r);
    return r;
}

int CMainApp::RevertCmdSystem() {
    UTL_LOG_IN();
    if (!canSwitchCommandSystem() || savedCmdSystem <= 0)
        return 0;
    if (!devInterface)
        return 110;
    const auto command = selectSystem(savedCmdSystem);
    cmdSystemBusy = 1;
    const int r = devInterface->WriteCmd(command.data(), static_cast<std::uint32_t>(command.size()));
    cmdSystemBusy = 0;
    if (r == 0) {
        UTL_LOG(LOG_DEBUG, u"[%s] Reverted command system.[%d]", LogPrefix(), savedCmdSystem);
        currentCmdSystem = savedCmdSystem;
    } else {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to revert command system.[err:%d,sys:%d]", LogPrefix(), r,
                savedCmdSystem);
    }
    return r;
}

void CMainApp::ClrCmdSystem() {
    UTL_LOG_IN();
    if (canSwitchCommandSystem()) {
        UTL_LOG(LOG_DEBUG, u"[%s] Clear command system.", LogPrefix());
        savedCmdSystem = currentCmdSystem = -1;
    } else {
        savedCmdSystem = currentCmdSystem = 0;
    }
}

int CMainApp::BeforeOutput() {
    if (cmdSystemBusy)
        return 0;
    if (const int r = GetCmdSystem(0)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to get command system.[err:%d]", LogPrefix(), r);
        return r;
    }
    if (const int r = SetCmdSystemEscPos()) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to set command system as ESC/POS.[err:%d]", LogPrefix(), r);
        return r;
    }
    return 0;
}
