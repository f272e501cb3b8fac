#include "FileDialog.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QRegularExpression>
#include <QTreeView>

namespace platform {
namespace {

constexpr int kDateColumn = 3; // QFileSystemModel's "Date Modified"

class TimeColumnProxy : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        if (index.column() == kDateColumn && role == Qt::DisplayRole) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                const QDateTime time = files->lastModified(mapToSource(index));
                if (time.isValid())
                    return fileDialogTimeText(time);
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

QStringList fileDialogFilters(const QString& windowsFilter) {
    if (!windowsFilter.contains(u'|'))
        return windowsFilter.isEmpty() ? QStringList() : QStringList{windowsFilter};
    const QStringList parts = windowsFilter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        if (name.isEmpty())
            break; // the closing "||"
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QStringLiteral("*.*"))
                pattern = QStringLiteral("*");
        }
        static const QRegularExpression trailing(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
        name.remove(trailing);
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        filters << name + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}

QString fileDialogTimeText(const QDateTime& time) {
    const QLocale locale = QLocale::system();
    QString hoursMinutes = locale.timeFormat(QLocale::ShortFormat);
    static const QRegularExpression seconds(QStringLiteral("[:.]s+"));
    hoursMinutes.remove(seconds);
    return locale.toString(time, locale.dateFormat(QLocale::ShortFormat) + u' ' + hoursMinutes);
}

void prepareFileDialog(QFileDialog& dialog) {
    dialog.setProxyModel(new TimeColumnProxy(&dialog));
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const QString sample = fileDialogTimeText(QDateTime(QDate(2000, 12, 28), QTime(20, 58)));
        const int wide =
            view->fontMetrics().horizontalAdvance(sample) + 3 * view->fontMetrics().averageCharWidth();
        if (view->header()->sectionSize(kDateColumn) < wide)
            view->header()->resizeSection(kDateColumn, wide);
    }
}

} // namespace platform
