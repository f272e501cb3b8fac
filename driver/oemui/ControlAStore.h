#pragma once
// The ControlA values of one user and one printer: the command bytes of each character code 0x20 to 0x7F of
// the ControlA font, REG_BINARY values F20 to F7F under HKEY_CURRENT_USER "Software\DNL\<driver>\<utility
// GUID>\ControlA", which the rendering plug-in and the printer utility read in the same form. An empty
// command is a missing value. A save replaces the whole set in one write, so that a failed save leaves the
// old set in place, never a part of the new one.

#include "platform/win32/Win32Types.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

using HANDLE = void*;

class ControlAStore {
public:
    static constexpr int kFirstCode = 0x20;
    static constexpr int kCodeCount = 96;
    // The longest command a value may hold.
    static constexpr std::size_t kMaxCommand = 256;

    using Commands = std::array<std::vector<BYTE>, kCodeCount>;
    // A row without a value keeps what is stored for it.
    using Update = std::array<std::optional<std::vector<BYTE>>, kCodeCount>;

    // The key of the printer's ControlA values; empty (with the error) when the driver name or the
    // printer's utility GUID cannot be read.
    static std::u16string KeyPath(HANDLE printer, DWORD* error = nullptr);
    // "F20" to "F7F".
    static std::u16string ValueName(int code);

    // The stored commands (empty rows for codes without a value). A value longer than kMaxCommand is not
    // read: its row is empty and *oversized marks it. ERROR_FILE_NOT_FOUND when the key does not exist.
    static DWORD Load(const std::u16string& keyPath, Commands& out,
                      std::array<bool, kCodeCount>* oversized = nullptr);
    // Writes every row in one replace of the key's F20 to F7F values (other values of the key are kept). A
    // command longer than kMaxCommand is cut to it. On failure nothing changes.
    static DWORD Save(const std::u16string& keyPath, const Update& rows);
};
