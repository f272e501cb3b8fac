/*
 * Binds a language library's three lookup functions and serves its texts and images by id. A
 * LanguageLibrary loads a module and keeps its function pointers; setResourceLibrary then makes
 * one such object the source that the free functions read through a shared pointer. Load comes
 * first, then the install, and the object must outlive its time as the installed one. Without an
 * installed library the string and image lookups give empty results, except resourceTextOr, which
 * falls back to a built-in text.
 */
#include "app/lang/LanguageLibrary.h"

#include <array>

namespace {

// Row 0 is also the answer for unknown indexes, so the English row has to stay first.
constexpr std::array<LanguageRow, 12> kLanguageTable{{
    {0, 1033, "ENU"},
    {1, 1033, "ENU"},
    {2, 1041, "JPN"},
    {3, 1031, "DEU"},
    {4, 1036, "FRA"},
    {5, 1040, "ITA"},
    {6, 1043, "NLD"},
    {7, 3082, "ESP"},
    {8, 2070, "PTG"},
    {9, 2052, "CNY"},
    {10, 1045, "PLK"},
    {11, 1049, "RUS"},
}};

struct OwnText {
    std::uint16_t languageId;
    const char16_t* text;
};
// The first entry is the fallback for ids that are not listed, so English has to stay first here
// too.
constexpr OwnText kMissingLibraryTexts[] = {
    {1033, u"The files necessary for the application cannot be found."},
    {1031, u"Die für die Anwendung erforderlichen Dateien wurden nicht gefunden."},
    {1036, u"Les fichiers nécessaires à l'application sont introuvables."},
    {1040, u"Impossibile trovare i file necessari per l'applicazione."},
    {1041, u"アプリケーションに必要なファイルが見つかりません。"},
    {1043, u"De bestanden die nodig zijn voor de toepassing zijn niet gevonden."},
    {1045, u"Nie można odnaleźć plików wymaganych przez aplikację."},
    {1049, u"Не удается найти файлы, необходимые для работы приложения."},
    {2052, u"找不到应用程序所需的文件。"},
    {2070, u"Não foi possível encontrar os ficheiros necessários para a aplicação."},
    {3082, u"No se encuentran los archivos necesarios para la aplicación."},
};

// Not owned. LanguageLibrary::unload clears it when it points to the object being unloaded.
const LanguageLibrary* g_resources = nullptr;

QString fromUtf16(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

const LanguageRow& languageRowForIndex(std::int32_t index) {
    for (const LanguageRow& row : kLanguageTable)
        if (row.index == index)
            return row;
    return kLanguageTable[0];
}

std::string languageLibraryFileName(const LanguageRow& row) {
    std::string name = "libKbxApp";
    name += row.code;
    name += ".so";
    return name;
}

std::u16string missingLibraryText(std::uint16_t languageId) {
    for (const OwnText& own : kMissingLibraryTexts)
        if (own.languageId == languageId)
            return own.text;
    return kMissingLibraryTexts[0].text;
}

// The old library is dropped first, so a failed load leaves the object unloaded. If this object
// was the installed resource module, it has to be installed again after a successful load.
DWORD LanguageLibrary::load(const std::filesystem::path& path) {
    unload();
    DWORD error = ERROR_SUCCESS;
    platform::Module module = platform::Module::load(path, &error);
    if (!module)
        return error ? error : ERROR_MOD_NOT_FOUND;
    using LoadString = std::int32_t (*)(std::uint32_t, const char16_t**, std::uint32_t*);
    using LoadImage = std::int32_t (*)(std::uint32_t, const std::uint8_t**, std::uint32_t*);
    using LanguageId = std::uint32_t (*)();
    // The lookups are bound into locals and members are set only when all three are found, so
    // isLoaded() is not true for a half-bound library.
    auto loadString = module.function<LoadString>("KbxLangLoadString");
    auto loadImage = module.function<LoadImage>("KbxLangLoadImage");
    auto languageId = module.function<LanguageId>("KbxLangLanguageId");
    if (!loadString || !loadImage || !languageId)
        return ERROR_PROC_NOT_FOUND;
    module_ = std::move(module);
    loadString_ = loadString;
    loadImage_ = loadImage;
    languageId_ = languageId;
    return ERROR_SUCCESS;
}

// The shared pointer and the function pointers are cleared before the module goes, since they
// would otherwise lead into unloaded code.
void LanguageLibrary::unload() {
    if (g_resources == this)
        setResourceLibrary(nullptr);
    loadString_ = nullptr;
    loadImage_ = nullptr;
    languageId_ = nullptr;
    module_.unload();
}

// A false answer leaves the text empty, whatever it held before.
bool LanguageLibrary::loadString(std::uint32_t id, std::u16string& text) const {
    text.clear();
    const char16_t* data = nullptr;
    std::uint32_t length = 0;
    if (!loadString_ || !loadString_(id, &data, &length) || !data)
        return false;
    // Copied by length, so the data needs no terminator and the text stays valid after the library
    // is unloaded.
    text.assign(data, length);
    return true;
}

QByteArray LanguageLibrary::image(std::uint32_t id) const {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (!loadImage_ || !loadImage_(id, &data, &size) || !data)
        return {};
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

std::uint32_t LanguageLibrary::languageId() const {
    return languageId_ ? languageId_() : 0;
}

void setResourceLibrary(const LanguageLibrary* library) {
    g_resources = library;
}

const LanguageLibrary* resourceLibrary() {
    return g_resources;
}

bool loadResourceString(std::uint32_t id, std::u16string& text) {
    text.clear();
    return g_resources && g_resources->loadString(id, text);
}

QString resourceString(std::uint32_t id) {
    std::u16string text;
    loadResourceString(id, text);
    return fromUtf16(text);
}

QString resourceTextOr(std::uint32_t id, QString (*builtIn)(int id)) {
    if (!g_resources)
        return builtIn ? builtIn(static_cast<int>(id)) : QString();
    return resourceString(id);
}

QByteArray resourceImage(std::uint32_t id) {
    return g_resources ? g_resources->image(id) : QByteArray();
}

// For "Save\nSaves the label" this gives "Save"; a string without a line break is returned whole.
QString commandMenuText(std::uint32_t commandId) {
    const QString text = resourceString(commandId);
    return text.section(u'\n', 0, 0);
}

// The second line only: "Saves the label" in the same example, and empty for a string without a
// line break.
QString commandStatusTip(std::uint32_t commandId) {
    const QString text = resourceString(commandId);
    return text.section(u'\n', 1, 1);
}
