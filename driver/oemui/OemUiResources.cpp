/*
 * Serves texts by id from one lookup function per language, chosen by a single process-wide
 * setting that falls back to the system locale. An English text takes a longer way: a reverse
 * index of the English strings turns it into an id, which the chosen language then looks up.
 * Captions go through that same way without their access key and get a new one afterwards.
 * Pictures do not depend on the language.
 */
#include "OemUiResources.h"

#include "resources/KbxLanguageLibrary.h"

#include <QLocale>

#include <atomic>
#include <iterator>
#include <map>

// The namespace per language keeps the equally named LoadString functions apart. A new language
// needs a line below, a row in kLanguages and its id in kLanguageIds.
#define OEMUI_LANGUAGE(NAME)                                                                                 \
    namespace oemui_##NAME {                                                                                 \
        int32_t LoadString(uint32_t id, const char16_t** text, uint32_t* length);                            \
    }
OEMUI_LANGUAGE(JPN)
OEMUI_LANGUAGE(DEU)
OEMUI_LANGUAGE(FRA)
OEMUI_LANGUAGE(ITA)
OEMUI_LANGUAGE(NLD)
OEMUI_LANGUAGE(ESP)
OEMUI_LANGUAGE(PTG)
OEMUI_LANGUAGE(CNY)
OEMUI_LANGUAGE(PLK)
OEMUI_LANGUAGE(RUS)
#undef OEMUI_LANGUAGE

namespace {

using StringLookup = int32_t (*)(uint32_t, const char16_t**, uint32_t*);

struct Language {
    std::uint32_t id;
    const char* locale; // the language part of a locale name
    StringLookup strings;
};
// The language of a locale is the first of its rows (Chinese: simplified).
const Language kLanguages[] = {
    {1033, "en", &KbxLangLoadString},     {1041, "ja", &oemui_JPN::LoadString},
    {1031, "de", &oemui_DEU::LoadString}, {1036, "fr", &oemui_FRA::LoadString},
    {1040, "it", &oemui_ITA::LoadString}, {1043, "nl", &oemui_NLD::LoadString},
    {3082, "es", &oemui_ESP::LoadString}, {2070, "pt", &oemui_PTG::LoadString},
    {2052, "zh", &oemui_CNY::LoadString}, {1045, "pl", &oemui_PLK::LoadString},
    {1049, "ru", &oemui_RUS::LoadString},
};
constexpr std::uint32_t kLanguageIds[] = {1033, 1041, 1031, 1036, 1040, 1043, 3082, 2070, 2052, 1045, 1049};
// Compares the lengths alone; the ids and their order must be kept in step with kLanguages by
// hand.
static_assert(std::size(kLanguageIds) == std::size(kLanguages));

std::atomic<unsigned> chosen{0};

const Language& languageOf(unsigned id) {
    for (const Language& l : kLanguages)
        if (l.id == id)
            return l;
    // An id without a row gets the first row, so English has to stay first.
    return kLanguages[0];
}

unsigned localeLanguage() {
    const QString name = QLocale::system().name();
    // Compares the start of the locale name, so "de_CH" finds "de"; a name such as "C" matches no
    // row and ends as English.
    for (const Language& l : kLanguages)
        if (name.startsWith(QLatin1String(l.locale)))
            return l.id;
    return 1033;
}

} // namespace

unsigned OemUiLanguage() {
    // Read once, so that the test and the lookup use the same value even if another thread sets
    // the language in between.
    const unsigned set = chosen;
    return set ? languageOf(set).id : localeLanguage();
}

void SetOemUiLanguage(unsigned languageId) {
    chosen = languageId;
}

const std::uint32_t* OemUiLanguages(std::size_t& count) {
    count = std::size(kLanguageIds);
    return kLanguageIds;
}

std::u16string LoadOemUiString(std::uint32_t id) {
    const char16_t* text = nullptr;
    std::uint32_t length = 0;
    if (!languageOf(OemUiLanguage()).strings(id, &text, &length))
        return {};
    return std::u16string(text, length);
}

QString OemUiText(std::uint32_t id) {
    const std::u16string text = LoadOemUiString(id);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString OemUiTranslated(const QString& english) {
    const Language& language = languageOf(OemUiLanguage());
    if (language.id == 1033 || english.isEmpty())
        return english;
    // The English table by text, made once: the first id of a text wins.
    static const std::map<QString, std::uint32_t> ids = [] {
        std::map<QString, std::uint32_t> byText;
        // English strings with an id of 10000 or above would not be found by their text.
        for (std::uint32_t id = 0; id < 10000; ++id) {
            const char16_t* text = nullptr;
            std::uint32_t length = 0;
            if (KbxLangLoadString(id, &text, &length) && length > 0)
                byText.emplace(QString::fromUtf16(text, static_cast<qsizetype>(length)), id);
        }
        return byText;
    }();
    const auto found = ids.find(english);
    if (found == ids.end())
        return english;
    const char16_t* text = nullptr;
    std::uint32_t length = 0;
    // An empty or missing translation leaves the English text standing.
    return language.strings(found->second, &text, &length) && length > 0
               ? QString::fromUtf16(text, static_cast<qsizetype>(length))
               : english;
}

QString OemUiCaption(const QString& english) {
    const qsizetype mark = english.indexOf(QLatin1Char('&'));
    const QString plain = QString(english).remove(QLatin1Char('&'));
    const QString own = OemUiTranslated(plain);
    // Without a translation the caption goes back as it came, with its own access key.
    if (own == plain)
        return english;
    if (mark < 0 || mark + 1 >= english.size())
        return own;
    const unsigned language = OemUiLanguage();
    // These scripts have no letter to type as a key, so the English one is appended: "&Speed" ends
    // in "(&S)". Other languages take the first letter of the translation, since the English
    // letter may not occur in it.
    if (language == 1041 || language == 2052)
        return own + QStringLiteral("(&") + english.at(mark + 1).toUpper() + QLatin1Char(')');
    return QLatin1Char('&') + own;
}

QPixmap LoadOemUiPicture(std::uint32_t id) {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    QPixmap picture;
    if (KbxLangLoadImage(id, &data, &size))
        picture.loadFromData(data, size, "PNG");
    return picture;
}
