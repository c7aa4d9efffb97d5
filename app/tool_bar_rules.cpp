/*
 * Plain tool bar rules: permission 0 with status 2 or more enables Setting-DVR, and permission
 * below 2 enables User account. The clock is formatted, then right-aligned with a lower limit on
 * its left edge.
 */
#include "tool_bar_rules.h"

#include <algorithm>

namespace tool_bar {

bool SettingDvrEnabled(int permission, int status) { return permission == 0 && status >= 2; }

bool UserAccountEnabled(int permission) { return permission < 2; }

QString ClockText(const QDateTime& now) {
  const QDate d = now.date();
  const QTime t = now.time();
  return QString::asprintf("%04d-%02d-%02d  %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                           t.second());
}

int ClockLeft(int viewWidth, int textWidth) {
  // View 800 with text 150 gives 640; view 600 gives 440, which is raised to 480.
  return std::max(kClockLeftmost, viewWidth - textWidth - kClockRightMargin);
}

QRect ClockRect(int viewWidth, int textWidth, int lineHeight) {
  return {ClockLeft(viewWidth, textWidth), kClockTop, textWidth, lineHeight};
}

}  // namespace tool_bar
