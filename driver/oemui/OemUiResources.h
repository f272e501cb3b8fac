#pragma once
// The plug-in module's own strings and pictures (its dialog texts, page titles and messages), by id, in the
// user's language: the module holds the strings of every language the suite has.

#include <QPixmap>

#include <cstdint>
#include <string>

// The language the texts are in (a Windows language id: 1033 English, 1041 Japanese, 1031 German ...): the
// user's locale's when the module has it, else English. Set, it stays until set again (0: the locale's).
unsigned OemUiLanguage();
void SetOemUiLanguage(unsigned languageId);
// The languages the module holds, English first.
const std::uint32_t* OemUiLanguages(std::size_t& count);

// The text of a string id; empty when the module has none.
std::u16string LoadOemUiString(std::uint32_t id);
// The same text as a QString.
QString OemUiText(std::uint32_t id);
// An English text of the printer model's tables (which carry English and Japanese labels only) in the user's
// language, when the module's English strings hold it; else the text itself.
QString OemUiTranslated(const QString& english);
// A caption of a dialog template ("&Speed") in the user's language the same way, with an access key of its
// own (the first letter, or "(&S)" after a Japanese or Chinese text).
QString OemUiCaption(const QString& english);
// The picture of an image id; null when the module has none.
QPixmap LoadOemUiPicture(std::uint32_t id);
