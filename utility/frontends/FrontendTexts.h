#pragma once
// The texts of the two utility front-end programs by string id, in English or, under a Japanese locale, in
// Japanese.

#include <QString>

enum class FrontendLanguage { English, Japanese };

// The language the system picks (the locale's language).
FrontendLanguage frontendLanguage();
void setFrontendLanguage(FrontendLanguage language); // tests

// The start-up program's strings (131-139) and the log setting program's (129-135, 134 its title): each
// program has its own table.
QString utlText(int id);
QString logText(int id);
