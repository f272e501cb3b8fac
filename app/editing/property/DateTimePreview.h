#pragma once
// What the date-time page shows and stores, without its controls: the stored codes as list and radio
// indices and back, the preview text of a moment, the corrections of typed date fields and the moment of a
// print time pushed by an expiry offset.

#include <QString>

#include <cstdint>

namespace datetimepage {

// Page values: type 0 current time, 1 print time, 2 user specified; shown 0 date, 1 time, 2 both; date
// style 0 .. 5; time style 0 hh:mm, 1 hh [AM/PM], 2 the hour word. -1 everywhere means none.
inline constexpr std::int32_t kCurrentTime = 1, kPrintTime = 2, kUserSpecified = 3, kPrintTimeExpiry = 18;

struct Moment {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    friend bool operator==(const Moment&, const Moment&) = default;
};

// Stored type to page type; expiry is set for a print time with an offset.
int typeIndex(std::int32_t type, bool& expiry);
int shownIndex(std::int32_t format);
// hourWord: whether the localized style is offered (else its codes show style 0).
int timeStyleIndex(std::int32_t format, bool hourWord);
int dateStyleIndex(std::int32_t dateStyle);

std::int32_t storedType(int type, bool expiry);
std::int32_t storedFormat(int shown, int timeStyle, bool expiry);
std::int32_t storedDateStyle(int dateStyle, bool expiry);

// The preview of a moment; empty for a type or shown value of none. hourWord may be empty.
QString previewText(int type, int shown, int dateStyle, int timeStyle, const Moment& m,
                    const QString& hourWord);

// now plus days and hours, rolling over months and years; now itself when the sum is out of range.
Moment addExpiry(const Moment& now, int days, int hours);

// The typed user-specified fields after the page's corrections (empty texts stay empty). The day is held to
// the days of the month typed, in the year typed.
struct TypedDate {
    QString year, month, day, hour, minute;
    friend bool operator==(const TypedDate&, const TypedDate&) = default;
};
TypedDate correctTypedDate(const TypedDate& typed);
int daysInMonth(int month, int year);

} // namespace datetimepage
