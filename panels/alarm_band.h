#pragma once
// What the alarm strip and its twin share as windows: the black band, the
// 48-pixel notice font, the blink timer run by the notice's steps, and the
// notice drawn in red.
#include <QFont>

#include "alarm_notice.h"

class QPainter;
class QTimer;
class QWidget;

namespace alarmband {

void MakeBlack(QWidget* band);
QFont NoticeFont(const QFont& base);
// Starts (first tick after firstTickMs), restarts (700 ms) or stops timer.
void ApplyTimer(QTimer& timer, const AlarmNotice::Step& step, int firstTickMs);
// The notice at (15, 20), bright or dark red by the blink phase, and
// ": <detail>" 25 pixels after it; an empty detail is left out unless
// detailWhenEmpty.
void DrawNotice(QPainter& painter, const AlarmNotice& notice, const QFont& font, bool detailWhenEmpty);

}  // namespace alarmband
