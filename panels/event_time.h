#pragma once
// The event-time text that starts a playback from the event log and the
// alarm strip: "HH:MM:SS DD.MM.YYYY" (local time).
#include <QString>
#include <optional>

struct QV_sEventTime {
  int hour = 0, minute = 0, second = 0;
  int day = 1, month = 1, year = 1970;
};

// The text's fields, or nullopt unless it is exactly that shape with a real
// date and time a DVR can be asked for (years 1970 to 2037).
std::optional<QV_sEventTime> ParseEventTime(const QString& text);
