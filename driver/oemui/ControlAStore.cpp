#include "ControlAStore.h"

#include "CommLib/Printer.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/Spooler.h"

#include <algorithm>

namespace {
constexpr char16_t kHex[] = u"0123456789ABCDEF";

int codeOfName(std::u16string_view name) {
    if (name.size() != 3 || (name[0] != u'F' && name[0] != u'f'))
        return -1;
    int code = 0;
    for (char16_t c : name.substr(1)) {
        const char16_t u = (c >= u'a' && c <= u'f') ? char16_t(c - 32) : c;
        const char16_t* at = std::char_traits<char16_t>::find(kHex, 16, u);
        if (!at)
            return -1;
        code = code * 16 + int(at - kHex);
    }
    return code >= ControlAStore::kFirstCode && code < ControlAStore::kFirstCode + ControlAStore::kCodeCount
               ? code
               : -1;
}
} // namespace

std::u16string ControlAStore::ValueName(int code) {
    return {u'F', kHex[(code >> 4) & 15], kHex[code & 15]};
}

std::u16string ControlAStore::KeyPath(HANDLE printer, DWORD* error) {
    const auto* h = static_cast<const platform::PrinterHandle*>(printer);
    auto fail = [&](DWORD e) {
        if (error)
            *error = e;
        return std::u16string();
    };
    if (!h)
        return fail(ERROR_INVALID_HANDLE);
    DWORD type = 0;
    std::vector<std::uint8_t> data;
    if (const DWORD e = platform::getPrinterData(*h, u"UtilityGUID", type, data); e != ERROR_SUCCESS)
        return fail(e);
    data.resize(std::min<std::size_t>(data.size(), 260));
    std::u16string guid;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        if (!c)
            break;
        guid += c;
    }
    char16_t driver[260] = {};
    if (!Get_Driver_Name(h, driver, 260))
        return fail(GetLastError() ? GetLastError() : ERROR_INVALID_HANDLE);
    // A name with a separator would reach another user key.
    if (guid.empty() || guid.find(u'\\') != std::u16string::npos || !*driver ||
        std::u16string_view(driver).find(u'\\') != std::u16string_view::npos)
        return fail(ERROR_INVALID_DATA);
    if (error)
        *error = ERROR_SUCCESS;
    return u"Software\\DNL\\" + std::u16string(driver) + u"\\" + guid + u"\\ControlA";
}

DWORD ControlAStore::Load(const std::u16string& keyPath, Commands& out,
                          std::array<bool, kCodeCount>* oversized) {
    for (auto& c : out)
        c.clear();
    if (oversized)
        oversized->fill(false);
    if (keyPath.empty())
        return ERROR_INVALID_PARAMETER;
    platform::RegistryKey key;
    if (const DWORD e = platform::RegistryKey::open(platform::RegistryHive::CurrentUser, keyPath, key))
        return e;
    DWORD result = ERROR_SUCCESS;
    for (int r = 0; r < kCodeCount; ++r) {
        BYTE value[kMaxCommand];
        DWORD size = sizeof value;
        const DWORD e = key.queryValueInto(ValueName(kFirstCode + r), nullptr, value, &size);
        if (e == ERROR_SUCCESS)
            out[std::size_t(r)].assign(value, value + size);
        else if (e == ERROR_MORE_DATA && oversized)
            (*oversized)[std::size_t(r)] = true;
        else if (e != ERROR_FILE_NOT_FOUND && e != ERROR_MORE_DATA)
            result = e;
    }
    return result;
}

DWORD ControlAStore::Save(const std::u16string& keyPath, const Update& rows) {
    if (keyPath.empty())
        return ERROR_INVALID_PARAMETER;
    platform::RegistryKey key;
    if (const DWORD e = platform::RegistryKey::create(platform::RegistryHive::CurrentUser, keyPath, key))
        return e;
    std::vector<platform::RegistryValue> old;
    if (const DWORD e = key.enumValues(old))
        return e;
    std::vector<platform::RegistryValue> values;
    std::array<const platform::RegistryValue*, kCodeCount> stored{};
    for (const platform::RegistryValue& v : old) {
        const int code = codeOfName(v.name);
        if (code < 0)
            values.push_back(v);
        else if (!stored[std::size_t(code - kFirstCode)])
            stored[std::size_t(code - kFirstCode)] = &v;
    }
    for (int r = 0; r < kCodeCount; ++r) {
        const auto& row = rows[std::size_t(r)];
        if (!row) {
            if (const platform::RegistryValue* v = stored[std::size_t(r)])
                values.push_back(*v);
            continue;
        }
        if (row->empty())
            continue;
        platform::RegistryValue v;
        v.name = ValueName(kFirstCode + r);
        v.type = platform::REG_BINARY;
        v.data.assign(row->begin(), row->begin() + std::ptrdiff_t(std::min(row->size(), kMaxCommand)));
        values.push_back(std::move(v));
    }
    return key.replaceValues(values);
}
