#pragma once
// The control bar's "position/total" time text of a local recording. A
// recording holds no time stamps, so times are worked out from frame
// numbers and the frame rate of the file's rate code.
#include <QString>

// rate: rate code + 1 as the bar keeps it (1-5; anything else gives no
// text); pal: the file's PAL flag. Frame counts per hour, minute and second
// follow the file player's clock: fps × 3595, fps × 59.9166 and
// fps × 0.99861, where fps is the rate's real frame rate (30 for NTSC rate
// code 0, so frame 107850 reads 1:00:00).
QString BarTimeText(int position, int total, int rate, int pal);
