/*
 * Parses event-time text by checking each character against a template of digits and separators.
 * It then reads the six fields from fixed positions and rejects impossible times and dates.
 */
#include "event_time.h"

#include <QDate>

namespace {

constexpr char kShape[] = "00:00:00 00.00.0000";  // '0' marks a digit

// The number in text[at, at + count); the characters are digits.
int Number(const QString& text, int at, int count) { return text.mid(at, count).toInt(); }

}  // namespace

std::optional<QV_sEventTime> ParseEventTime(const QString& text) {
  // sizeof counts the terminating null, hence the minus one.
  if (text.size() != int(sizeof kShape) - 1) return std::nullopt;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const bool fits = kShape[i] == '0' ? (c >= '0' && c <= '9') : c == QLatin1Char(kShape[i]);
    if (!fits) return std::nullopt;
  }
  QV_sEventTime t;
  t.hour = Number(text, 0, 2);
  t.minute = Number(text, 3, 2);
  t.second = Number(text, 6, 2);
  t.day = Number(text, 9, 2);
  t.month = Number(text, 12, 2);
  t.year = Number(text, 15, 4);
  const bool timeOk = t.hour <= 23 && t.minute <= 59 && t.second <= 59;
  // QDate rejects dates such as 31.04, or 29.02 of a year that is not a leap year.
  const bool dateOk = t.year >= 1970 && t.year <= 2037 && QDate(t.year, t.month, t.day).isValid();
  if (!timeOk || !dateOk) return std::nullopt;
  return t;
}
