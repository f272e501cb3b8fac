#pragma once
// A table of named printer commands read from a command definition file: NAME=1B 40 "text" # comment.

#include "platform/win32/Win32Types.h"

#include <memory>
#include <string>
#include <vector>

class CCmdDatabase {
public:
    static constexpr std::size_t kMaxName = 33;
    static constexpr std::size_t kMaxCommand = 10240;

    struct Entry {
        std::string name;
        std::vector<BYTE> bytes;
    };

    // 0; 11 (a byte-order mark that is not accepted); 13 (nothing usable); 24 (empty or too large file);
    // the file's error.
    DWORD SetupDatabase(const char16_t* path);
    // The text as decoded from the file's bytes (UTF-16 either way, or 8-bit text); 0 or 11.
    static DWORD DecodeText(const std::vector<BYTE>& file, std::string& text);
    BOOL CreateTblCmdDataA(const std::string& text);
    BOOL RegistCmdA(const std::string& name, const BYTE* bytes, DWORD length);
    static BOOL ConvertCharToByte(char high, char low, BYTE* out);
    const Entry* find(const std::string& name) const;
    std::size_t size() const { return entries_.size(); }

private:
    std::vector<Entry> entries_; // in registration order; names are unique
};
