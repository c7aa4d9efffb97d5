#pragma once
// Deleting old rows of the event log: the cut-off and the statement.
#include <ctime>

// 00:00:00 (local time) of today's date with the month moved back by months.
// The day of the month stays; a day the target month lacks rolls over into
// the next month, as local-time normalisation does (31 March - 1 month gives
// 2 or 3 March). Daylight saving is decided for the cut-off's own date.
std::time_t PruneCutoff(std::time_t now, int months);

// Deletes every event-log row whose event time lies before cutoff. False
// when the statement could not run.
bool DeleteEventsBefore(std::time_t cutoff);
