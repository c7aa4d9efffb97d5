/*
 * Converts a broken-down local wall-clock reading into a linear second count by counting days from
 * 1970-01-01 with the era/day-of-era method, and reads the system's current local time into a
 * LocalTime.
 */
#include "record/local_time.h"

#include <ctime>

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date (the usual era/day-of-era count).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Starting the year in March puts February last, so a leap day never moves doy; for example,
  // 2024-03-01 gives y=2024 and doy=0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + std::int64_t(doe) - 719468;
}

}  // namespace

std::int64_t LocalTime::WallSeconds() const {
  return DaysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 +
         second;
}

LocalTime SystemLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}
