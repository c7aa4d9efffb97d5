#pragma once
// The notice of the alarm strip and of its dialog twin: the texts of a notice
// code and the blink count-down, without a window or a timer. The widget
// turns each step into timer, repaint and last-event-slot actions.
//
// A status notice (codes 10 and 11) blinks 20 ticks and ends on the 21st; an
// alarm (codes 21-23) counts from 20000, which is never counted down, so it
// blinks until code 0 or another notice replaces it. Code 0 and unknown codes
// clear the notice.
#include <QString>

enum QV_eNoticeCode {
  kNoticeClear = 0,
  kNoticePlaybackFailed = 10,
  kNoticeSaveComplete = 11,
};

class AlarmNotice {
 public:
  static constexpr int kStatusTicks = 20;
  static constexpr int kAlarmTicks = 20000;  // at or above kNoCountDown: never counted down
  static constexpr int kNoCountDown = 10000;
  static constexpr int kFirstTickMs = 100;
  static constexpr int kTickMs = 700;

  // How the texts read: the strip translates the alarm kinds and calls video
  // loss "V-Loss"; its twin shows them as they stand, video loss as "Video Loss".
  enum class Texts { Strip, Twin };

  enum class Timer { Keep, Start, Restart, Stop };
  struct Step {
    Timer timer = Timer::Keep;
    bool repaint = false;
    bool clearEvent = false;  // empty the bus's last-event slot
    bool operator==(const Step&) const = default;
  };

  explicit AlarmNotice(Texts texts) : texts_(texts) {}

  // A notice arrived: code and, for the alarm codes, its detail text.
  Step Notice(int code, const QString& detail);
  // One tick of the blink timer.
  Step Tick();

  const QString& NoticeText() const { return notice_; }
  const QString& DetailText() const { return detail_; }
  int Count() const { return blink_; }
  // Drawn bright (red) in this phase; dark red otherwise.
  bool Bright() const { return blink_ != 0 && phase_; }

 private:
  Step Clear();

  Texts texts_;
  int blink_ = 0;
  bool phase_ = false;
  QString notice_;
  QString detail_;
};
