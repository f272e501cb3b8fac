#pragma once
// The common file dialog on Qt: the filter text the system's resources hold ("Name|*.a;*.b|Name|*.c||") in
// Qt's form, and a dialog whose date column reads as the Windows one does (the locale's short date and
// hours:minutes; Qt's short form for the C locale carries seconds, and the narrow column cut the hours off).

#include <QString>
#include <QStringList>

class QDateTime;
class QFileDialog;

namespace platform {

// One Qt filter per pair: "Name (*.a *.b)". The patterns stand in the name's last parentheses, so a name's
// own trailing parentheses ("CSV files (*.csv)") are replaced rather than doubled; "*.*" becomes "*", as a
// Linux name need not have a dot. Text without a bar is one filter as it stands.
QStringList fileDialogFilters(const QString& windowsFilter);

// The text the dialog's date column shows for a time.
QString fileDialogTimeText(const QDateTime& time);

// Readies a dialog built by the caller: the date column as above, wide enough for its text.
void prepareFileDialog(QFileDialog& dialog);

} // namespace platform
