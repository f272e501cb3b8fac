#pragma once
// The texts of the two utility front-end programs by string id, in English or, under a Japanese locale, in
// Japanese; the log setting program speaks every language of the suite.

#include <QString>

#include <cstddef>

enum class FrontendLanguage { English, Japanese };

// The language the system picks (the locale's language).
FrontendLanguage frontendLanguage();
void setFrontendLanguage(FrontendLanguage language); // tests
// The Windows language id of the system's language among the suite's (1033 English otherwise); set, it stays
// (0: the system's again).
unsigned frontendLanguageId();
void setFrontendLanguageId(unsigned languageId); // tests
// The ids frontendLanguageId can give, English first.
const unsigned* frontendLanguageIds(std::size_t& count);

// The start-up program's strings (131-139) and the log setting program's (129-135, 134 its title): each
// program has its own table.
QString utlText(int id);
QString logText(int id);
// A caption of the log setting program's window in the language of frontendLanguageId (the English caption
// itself for one the table lacks).
QString logCaption(const char* english);
