#pragma once
// The language library (libKbxApp<LANG>.so) and the application's resource module: every text and image the
// program shows comes by numeric id from the library that start-up chose, through resourceString and
// resourceImage. The language table picks the library from the system language as the application's language
// index gives it; every other language gets English.

#include "platform/module/Module.h"
#include "platform/win32/Win32Error.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct LanguageRow {
    std::int32_t index;       // the application's language index (0 any other language)
    std::uint16_t languageId; // the language id the row stands for (1033 for index 0 too)
    const char* code;         // the library's language code: libKbxApp<code>.so
};

// The row of a language index; unknown indexes give row 0 (English).
const LanguageRow& languageRowForIndex(std::int32_t index);
// "libKbxAppENU.so" for the row's code.
std::string languageLibraryFileName(const LanguageRow& row);

// The program's own sentence for a missing language library, in the language of the language id (English
// for an id not in the table). These are the only user texts that do not live in a language library.
std::u16string missingLibraryText(std::uint16_t languageId);

class LanguageLibrary {
public:
    // Loads the library at an absolute path and binds its lookups. ERROR_SUCCESS, the module layer's code, or
    // ERROR_PROC_NOT_FOUND for a library without them.
    DWORD load(const std::filesystem::path& path);
    void unload();
    bool isLoaded() const { return loadString_ != nullptr; }
    const std::filesystem::path& path() const { return module_.path(); }

    // False when the library has no string of that id.
    bool loadString(std::uint32_t id, std::u16string& text) const;
    // Empty when the library has no image of that id.
    QByteArray image(std::uint32_t id) const;
    std::uint32_t languageId() const;

private:
    platform::Module module_;
    std::int32_t (*loadString_)(std::uint32_t, const char16_t**, std::uint32_t*) = nullptr;
    std::int32_t (*loadImage_)(std::uint32_t, const std::uint8_t**, std::uint32_t*) = nullptr;
    std::uint32_t (*languageId_)() = nullptr;
};

// The resource module: the loaded language library (not owned), or none.
void setResourceLibrary(const LanguageLibrary* library);
const LanguageLibrary* resourceLibrary();

// A string of the resource module; false without one or without that id (text then empty).
bool loadResourceString(std::uint32_t id, std::u16string& text);
// The string, or an empty text.
QString resourceString(std::uint32_t id);
// The text tables of the folders below the application frame: the resource module's string when one is
// loaded (empty when it lacks the id), else the table's own built-in text (tests run without a library).
QString resourceTextOr(std::uint32_t id, QString (*builtIn)(int id));
QByteArray resourceImage(std::uint32_t id);

// A command's string "menu text\nstatus tip": its menu text, and its status tip.
QString commandMenuText(std::uint32_t commandId);
QString commandStatusTip(std::uint32_t commandId);
