#include "platform/installer/Installer.h"

#include "platform/codepage/CodePage.h"
#include "platform/file/AtomicFile.h"
#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr std::size_t kMaxRecord = 64 * 1024;

fs::path productFolder() {
    return knownFolderPath(KnownFolder::ProgramData) / "Installer" / "Products";
}

// A product code is a braced GUID: only those characters reach a file name.
bool validCode(std::u16string_view code) {
    if (code.size() != 38 || code.front() != u'{' || code.back() != u'}')
        return false;
    return std::all_of(code.begin() + 1, code.end() - 1, [](char16_t c) {
        return c == u'-' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    });
}

fs::path productFile(std::u16string_view code) {
    return productFolder() / (utf16ToUtf8(code) + ".product");
}

// One line per feature: name, state and key, tab-separated (UTF-8).
DWORD save(std::u16string_view code, const std::vector<InstallerFeature>& features) {
    std::string text;
    for (const InstallerFeature& f : features)
        text +=
            utf16ToUtf8(f.name) + "\t" + std::to_string(f.state) + "\t" + utf16ToUtf8(f.registryKey) + "\n";
    if (!createFolders(productFolder()))
        return ERROR_PATH_NOT_FOUND;
    return saveWholeFile(productFile(code), text) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

DWORD applyKey(const InstallerFeature& f) {
    if (f.registryKey.empty())
        return ERROR_SUCCESS;
    if (f.state == INSTALLSTATE_LOCAL) {
        RegistryKey key;
        return RegistryKey::create(RegistryHive::LocalMachine, f.registryKey, key);
    }
    const DWORD rc = RegistryKey::deleteTree(RegistryHive::LocalMachine, f.registryKey);
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

} // namespace

DWORD registerProduct(std::u16string_view productCode, const std::vector<InstallerFeature>& features) {
    if (!validCode(productCode))
        return ERROR_INVALID_PARAMETER;
    for (const InstallerFeature& f : features)
        if (f.name.empty() || f.name.find_first_of(u"\t\n") != std::u16string::npos ||
            f.registryKey.find_first_of(u"\t\n") != std::u16string::npos)
            return ERROR_INVALID_PARAMETER;
    DWORD rc = save(productCode, features);
    for (const InstallerFeature& f : features)
        if (rc == ERROR_SUCCESS)
            rc = applyKey(f);
    return rc;
}

DWORD productFeatures(std::u16string_view productCode, std::vector<InstallerFeature>& out) {
    out.clear();
    if (!validCode(productCode))
        return ERROR_UNKNOWN_PRODUCT;
    std::ifstream in(productFile(productCode), std::ios::binary);
    if (!in)
        return ERROR_UNKNOWN_PRODUCT;
    std::string text(kMaxRecord + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxRecord)
        return ERROR_INVALID_DATA;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto a = line.find('\t');
        const auto b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos)
            return ERROR_INVALID_DATA;
        InstallerFeature f;
        f.name = utf8ToUtf16(line.substr(0, a));
        f.state = line.substr(a + 1, b - a - 1) == "3" ? INSTALLSTATE_LOCAL : INSTALLSTATE_ABSENT;
        f.registryKey = utf8ToUtf16(line.substr(b + 1));
        out.push_back(std::move(f));
    }
    return ERROR_SUCCESS;
}

DWORD MsiEnumProductsW(DWORD index, std::u16string& productCode) {
    std::vector<std::u16string> codes;
    std::error_code ec;
    for (fs::directory_iterator it(productFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".product")
            continue;
        const std::u16string code = utf8ToUtf16(it->path().stem().string());
        if (validCode(code))
            codes.push_back(code);
    }
    std::sort(codes.begin(), codes.end());
    if (index >= codes.size())
        return ERROR_NO_MORE_ITEMS;
    productCode = codes[index];
    return ERROR_SUCCESS;
}

DWORD MsiConfigureFeatureW(std::u16string_view productCode, std::u16string_view feature, DWORD state) {
    if (state != INSTALLSTATE_LOCAL && state != INSTALLSTATE_ABSENT)
        return ERROR_INVALID_PARAMETER;
    std::vector<InstallerFeature> features;
    DWORD rc = productFeatures(productCode, features);
    if (rc != ERROR_SUCCESS)
        return rc;
    auto it = std::find_if(features.begin(), features.end(),
                           [&](const InstallerFeature& f) { return f.name == feature; });
    if (it == features.end())
        return ERROR_UNKNOWN_FEATURE;
    it->state = state;
    if ((rc = save(productCode, features)) != ERROR_SUCCESS)
        return rc;
    return applyKey(*it);
}

} // namespace platform
