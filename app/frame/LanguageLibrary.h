#pragma once
// The language library as the frame uses it (app/lang), and the drawing code's strings bound to it.

#include "app/lang/LanguageLibrary.h"

// Makes the library the resource module and gives the drawing code (barcode error, hour word) its strings;
// none restores the drawing code's own.
void useResourceLibrary(const LanguageLibrary* library);
