/*
 * Turns notice codes and timer ticks into texts and into Step instructions for the widget, which
 * owns the timer. Notice sets the texts, the blink count and a dark first phase. Tick flips the
 * phase and counts down status notices only. Clear empties everything and asks the widget to stop
 * the timer, repaint and empty the last-event slot.
 */
#include "alarm_notice.h"

#include "QV_cMultiLanguage.h"

namespace {

// The strip translates the alarm kind; the twin shows the text as it stands.
QString AlarmKind(const char* text, AlarmNotice::Texts texts) {
  return texts == AlarmNotice::Texts::Strip ? QV_cMultiLanguage::GetTrans(text) : QString::fromUtf8(text);
}

}  // namespace

AlarmNotice::Step AlarmNotice::Clear() {
  blink_ = 0;
  notice_.clear();
  detail_.clear();
  return {Timer::Stop, true, true};
}

AlarmNotice::Step AlarmNotice::Notice(int code, const QString& detail) {
  phase_ = false;
  switch (code) {
    case kNoticePlaybackFailed:
      blink_ = kStatusTicks;
      notice_ = "Fail to Connection [pb]";
      detail_ = "Try Again";
      break;
    case kNoticeSaveComplete:
      blink_ = kStatusTicks;
      notice_ = "Search data save complete!!";
      detail_.clear();
      break;
    case 21:
      blink_ = kAlarmTicks;
      notice_ = AlarmKind("Sensor Detection", texts_);
      detail_ = detail;
      break;
    case 22:
      blink_ = kAlarmTicks;
      notice_ = AlarmKind("Motion Detection", texts_);
      detail_ = detail;
      break;
    case 23:
      blink_ = kAlarmTicks;
      notice_ = texts_ == Texts::Strip ? QV_cMultiLanguage::GetTrans("V-Loss") : QStringLiteral("Video Loss");
      detail_ = detail;
      break;
    default: return Clear();
  }
  return {Timer::Start, false, false};
}

AlarmNotice::Step AlarmNotice::Tick() {
  // Example: a status notice starts at 20; after 20 ticks the count is 0 and the timer still
  // restarts, and the 21st tick takes it to -1 and clears. An alarm's 20000 is at or above
  // kNoCountDown, so it never moves.
  if (blink_ < kNoCountDown) --blink_;
  phase_ = !phase_;
  if (blink_ >= 0) return {Timer::Restart, true, false};
  return Clear();  // a status notice has run out
}
