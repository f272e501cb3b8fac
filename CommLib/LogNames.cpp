#include "Interface.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kMostFolderChars = 259;

// One path component: the folder stays below the log root whatever the caller passes.
bool plainFolderName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char16_t c) {
        return c < 0x20 || c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' ||
               c == u'<' || c == u'>' || c == u'|';
    });
}

} // namespace

BOOL CInterface::SetLogNames(const char16_t* folderName, const char16_t* moduleTag) {
    {
        std::lock_guard lock(m_csFolder);
        if (m_nModuleState == kModuleFromPair)
            return 1;
    }
    BOOL result = 1;
    if (folderName && folderName[0]) {
        std::u16string_view name(folderName);
        name = name.substr(0, std::min(name.size(), kMostFolderChars));
        bool made = false;
        if (plainFolderName(name) && !m_logRoot.empty()) {
            {
                std::lock_guard settings(csSettings);
                std::fill(std::begin(szModuleFolder), std::end(szModuleFolder), u'\0');
                std::copy(name.begin(), name.end(), szModuleFolder);
            }
            std::lock_guard lock(m_csFolder);
            m_moduleFolder = m_logRoot / platform::utf16ToUtf8(name);
            m_nModuleState = kModuleFromSettings;
            made = platform::createFolders(m_moduleFolder, 0755);
        }
        if (!made) {
            {
                std::lock_guard settings(csSettings);
                std::fill(std::begin(szModuleFolder), std::end(szModuleFolder), u'\0');
            }
            {
                std::lock_guard lock(m_csFolder);
                m_moduleFolder.clear();
                m_nModuleState = kModuleNone;
            }
            OutputAssertLog(0, ".\\Interface", "CInterface::SetLogNames", __LINE__,
                            int(ERROR_PATH_NOT_FOUND));
        }
        result = made ? 1 : 0;
    }
    if (moduleTag && moduleTag[0]) {
        const auto ansi = platform::fromUtf16(platform::CP_ACP, moduleTag, nullptr, true);
        std::lock_guard settings(csSettings);
        std::memset(szModuleTag, 0, sizeof szModuleTag);
        if (ansi && ansi->size() < sizeof szModuleTag) {
            std::memcpy(szModuleTag, ansi->data(), ansi->size());
        } else {
            std::memcpy(szModuleTag, "???    ", 7);
            OutputAssertLog(0, ".\\Interface", "CInterface::SetLogNames", __LINE__, int(ERROR_INVALID_DATA));
        }
    }
    return result;
}
