/*
 * Answers a view's questions about cells and headings by looking them up at the moment of asking;
 * no cell text is cached here. Values and headings both turn a column into a field through the
 * same data_ lookup, which keeps a heading over its own values. When records change but the row
 * and column counts do not, refresh has to be called for the views to redraw.
 */
#include "DatabaseGridModel.h"

DatabaseGridModel::DatabaseGridModel(const DatabaseGridData& data, QObject* parent)
    : VirtualGridModel(parent), data_(data) {}

// Columns come and go at the right end, and columns_ changes between the begin and end calls as Qt
// requires. Going from 1 to 4 inserts columns 1 to 3; going from 4 to 2 removes columns 2 and 3. A
// count below 1 becomes 1, so the row header's column stays.
void DatabaseGridModel::setColumns(int count) {
    count = std::max(1, count);
    if (count > columns_) {
        beginInsertColumns({}, columns_, count - 1);
        columns_ = count;
        endInsertColumns();
    } else if (count < columns_) {
        beginRemoveColumns({}, count, columns_ - 1);
        columns_ = count;
        endRemoveColumns();
    }
    // Sent even when the count is unchanged, so that views reread headings whose fields changed.
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

const char16_t* DatabaseGridModel::cellValue(int row, int column) const {
    if (column < 1 || column >= columns_ || row < 0 || row >= itemCount())
        return nullptr;
    const int field = data_.fieldOfColumn(column);
    return field < 0 ? nullptr : data_.value(row, field);
}

QString DatabaseGridModel::fieldHeading(int fieldNumber, const char16_t* name) {
    QString heading = QStringLiteral("FLD");
    if (fieldNumber < 10)
        heading += QLatin1Char('0');
    heading += QString::number(fieldNumber);
    heading += QLatin1Char(':');
    if (name)
        heading += QString::fromUtf16(name);
    return heading;
}

QVariant DatabaseGridModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const char16_t* value = cellValue(index.row(), index.column());
    return value ? QString::fromUtf16(value) : QString();
}

QVariant DatabaseGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment(section == 0 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter));
    if (role != Qt::DisplayRole || section < 1)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    const int field = data_.fieldOfColumn(section);
    // Fields count from 0 in the data but from 1 in the heading: field 2 reads "FLD03:" and its
    // name.
    return field < 0 ? QString() : fieldHeading(field + 1, data_.fieldName(field));
}

Qt::ItemFlags DatabaseGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void DatabaseGridModel::refresh() {
    // An empty model has no valid corner cells to name in the signal.
    if (itemCount() > 0 && columns_ > 0)
        emit dataChanged(index(0, 0), index(itemCount() - 1, columns_ - 1));
}
