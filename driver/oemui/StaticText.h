#pragma once
// The text a dialog's static text shows: its template marks the access key with '&' ("&&" for the sign
// itself), which a label without a buddy would show as it stands.

#include <QString>

QString StaticTextShown(const QString& text);
