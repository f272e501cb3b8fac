#pragma once
// The utility's texts and pictures, from its resource library while an entry point runs.

#include "platform/module/Module.h"

#include <QPixmap>
#include <QString>

// The resource library of the running call, or null. Setting one also gives the shared controls its
// pictures and strings; clearing it takes them back.
const platform::Module* ResourceModule();
void SetResourceModule(const platform::Module* module);

// The string of an id; empty when the library or the string is missing.
QString LoadResString(unsigned id);
// The picture of an id; null when it is missing.
QPixmap LoadResImage(unsigned id);
