#pragma once
// The payload of a field dragged from a column header of the database grid onto the label. Drop receivers
// (the label view and its in-place text editor) take it in their drag events, which stand for the field drop
// protocol: drag enter/move answer whether the window accepts the field and show the drop feedback, drag
// leave removes the feedback, the drop links the field.

#include <QString>

class QMimeData;

namespace dbui {

inline const QString kFieldMimeType = QStringLiteral("application/x-kbx-database-field");

// A new payload carrying field number 1..22; the caller (a QDrag) owns it.
QMimeData* makeFieldPayload(int field);
// The field number 1..22 a payload carries, or -1 when it is none of ours or out of range.
int fieldOfPayload(const QMimeData* data);

} // namespace dbui
