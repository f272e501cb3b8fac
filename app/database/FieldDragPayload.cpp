#include "FieldDragPayload.h"

#include <QMimeData>

namespace dbui {

QMimeData* makeFieldPayload(int field) {
    auto* data = new QMimeData;
    data->setData(kFieldMimeType, QByteArray::number(field));
    return data;
}

int fieldOfPayload(const QMimeData* data) {
    if (!data || !data->hasFormat(kFieldMimeType))
        return -1;
    // Payloads may come from another program: only a plain number in range is a field.
    const QByteArray bytes = data->data(kFieldMimeType);
    if (bytes.isEmpty() || bytes.size() > 2)
        return -1;
    bool ok = false;
    const int field = bytes.toInt(&ok);
    return ok && field >= 1 && field <= 22 ? field : -1;
}

} // namespace dbui
