#pragma once
// Wall-clock time as the operator reads it; recordings are filed by it.
#include <cstdint>
#include <functional>

struct LocalTime {
  int year = 1970;
  int month = 1;   // 1-12
  int day = 1;     // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;

  // Seconds since 1970-01-01 00:00:00 of the same wall clock; differences
  // of two values are wall-clock differences.
  std::int64_t WallSeconds() const;
};

using LocalClock = std::function<LocalTime()>;

// The system's local time now.
LocalTime SystemLocalTime();
