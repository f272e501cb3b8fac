#include "app/editing/property/DateTimePreview.h"

#include "app/editing/property/CMyEdit.h"

#include <QDateTime>

namespace datetimepage {

int typeIndex(std::int32_t type, bool& expiry) {
    expiry = false;
    switch (type) {
    case kCurrentTime:
        return 0;
    case kPrintTime:
        return 1;
    case kUserSpecified:
        return 2;
    case kPrintTimeExpiry:
        expiry = true;
        return 1;
    default:
        return -1;
    }
}

int shownIndex(std::int32_t format) {
    switch (format) {
    case 1:
    case 17:
        return 0;
    case 2:
    case 18:
    case 118:
    case 134:
        return 1;
    case 3:
    case 19:
    case 119:
    case 135:
        return 2;
    default:
        return -1;
    }
}

int timeStyleIndex(std::int32_t format, bool hourWord) {
    switch (format) {
    case 1:
    case 2:
    case 3:
    case 17:
    case 18:
    case 19:
        return 0;
    case 118:
    case 119:
        return 1;
    case 134:
    case 135:
        return hourWord ? 2 : 0;
    default:
        return -1;
    }
}

int dateStyleIndex(std::int32_t dateStyle) {
    switch (dateStyle) {
    case 1:
    case 17:
        return 0;
    case 2:
    case 18:
        return 1;
    case 3:
    case 19:
        return 2;
    case 33:
        return 3;
    case 34:
        return 4;
    case 35:
        return 5;
    default:
        return -1;
    }
}

std::int32_t storedType(int type, bool expiry) {
    switch (type) {
    case 1:
        return expiry ? kPrintTimeExpiry : kPrintTime;
    case 2:
        return kUserSpecified;
    default:
        return kCurrentTime;
    }
}

std::int32_t storedFormat(int shown, int timeStyle, bool expiry) {
    const std::int32_t plus = expiry ? 16 : 0;
    switch (shown) {
    case 0:
        return 1 + plus;
    case 1:
        return timeStyle == 1 ? 118 : timeStyle == 2 ? 134 : 2 + plus;
    case 2:
        return timeStyle == 1 ? 119 : timeStyle == 2 ? 135 : 3 + plus;
    default:
        return 1;
    }
}

std::int32_t storedDateStyle(int dateStyle, bool expiry) {
    const std::int32_t plus = expiry ? 16 : 0;
    switch (dateStyle) {
    case 1:
        return 2 + plus;
    case 2:
        return 3 + plus;
    case 3:
        return 33;
    case 4:
        return 34;
    case 5:
        return 35;
    default:
        return 1 + plus;
    }
}

namespace {

QString dateText(int style, const Moment& m) {
    switch (style) {
    case 0:
        return QString::asprintf("\n%04d/%02d/%02d", m.year, m.month, m.day);
    case 1:
        return QString::asprintf("\n%02d/%02d/%04d", m.month, m.day, m.year);
    case 2:
        return QString::asprintf("\n%02d/%02d/%04d", m.day, m.month, m.year);
    case 3:
        return QString::asprintf("\n%04d.%02d.%02d", m.year, m.month, m.day);
    case 4:
        return QString::asprintf("\n%02d.%02d.%04d", m.month, m.day, m.year);
    case 5:
        return QString::asprintf("\n%02d.%02d.%04d", m.day, m.month, m.year);
    default:
        return {};
    }
}

QString timeText(int style, const Moment& m, const QString& hourWord) {
    if (style == 1) {
        if (m.hour == 0)
            return QStringLiteral("12 AM");
        if (m.hour >= 1 && m.hour <= 11)
            return QString::asprintf("%02d AM", m.hour);
        if (m.hour == 12)
            return QStringLiteral("12 PM");
        if (m.hour >= 13 && m.hour <= 23)
            return QString::asprintf("%02d PM", m.hour - 12);
        return {};
    }
    if (style == 2 && !hourWord.isEmpty()) {
        QString t = QString::asprintf("%02d", m.hour);
        t += hourWord;
        return t;
    }
    if (style == 0 || style == 2)
        return QString::asprintf("%02d:%02d", m.hour, m.minute);
    return {};
}

} // namespace

QString previewText(int type, int shown, int dateStyle, int timeStyle, const Moment& m,
                    const QString& hourWord) {
    if (type < 0 || shown < 0)
        return {};
    if (shown == 0)
        return dateText(dateStyle, m);
    QString text;
    if (shown == 1) {
        text = QStringLiteral("\n");
        text += timeText(timeStyle, m, hourWord);
        return text;
    }
    text = dateText(dateStyle, m);
    text += u' ';
    text += timeText(timeStyle, m, hourWord);
    return text;
}

Moment addExpiry(const Moment& now, int days, int hours) {
    // Calendar arithmetic only: a local clock's daylight-saving change must not move the shown hour.
    const QDateTime start(QDate(now.year, now.month, now.day), QTime(now.hour, now.minute), Qt::UTC);
    if (!start.isValid())
        return now;
    const QDateTime end = start.addSecs((qint64(days) * 24 + hours) * 3600);
    if (!end.isValid() || end.date().year() > 9999)
        return now;
    return {end.date().year(), end.date().month(), end.date().day(), end.time().hour(), end.time().minute()};
}

int daysInMonth(int month, int year) {
    if (month == 2)
        return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    if (month == 4 || month == 6 || month == 9 || month == 11)
        return 30;
    return 31;
}

TypedDate correctTypedDate(const TypedDate& typed) {
    TypedDate out = typed;
    const int year = windowTextInt(typed.year);
    const int month = windowTextInt(typed.month);
    if (!out.year.isEmpty() && year <= 0)
        out.year = QStringLiteral("1");
    if (!out.month.isEmpty() && month == 0)
        out.month = QStringLiteral("1");
    else if (month >= 13)
        out.month = QStringLiteral("12");
    int day = windowTextInt(typed.day);
    if (!out.day.isEmpty() && day == 0)
        out.day = QStringLiteral("1");
    else if (day >= 32)
        out.day = QStringLiteral("31");
    day = windowTextInt(out.day);
    const int count = daysInMonth(month, year);
    if (day > count)
        out.day = QString::asprintf("%d", count);
    if (windowTextInt(typed.hour) >= 24)
        out.hour = QStringLiteral("23");
    if (windowTextInt(typed.minute) >= 60)
        out.minute = QStringLiteral("59");
    return out;
}

} // namespace datetimepage
