/*
 * Rules without windows for DVR reports. They trim wire masks to the DVR's channel count, pick the
 * alarm kind and channel that decide, and build the alarm's text and time.
 */
#include "alarm_raising.h"

#include <bit>

std::uint32_t ChannelMask(std::int32_t mask, int channels) {
  if (channels <= 0) return 0;
  // Example: 4 channels give a limit of 0xF, so a wire mask of -1 becomes 0xF; at 32 or more every
  // bit is kept, and no shift by 32 is done.
  const std::uint32_t limit = channels >= 32 ? ~0u : (1u << channels) - 1;
  return std::uint32_t(mask) & limit;
}

std::optional<QV_sAlarm> DecideAlarm(const QV_SDVR_REPORT& report, const int (&previous)[5], QV_sAlarmKinds enabled,
                                     int channels) {
  struct Kind {
    std::int32_t mask;
    int previous;
    bool enabled;
    int code;
  };
  // previous is indexed 0 for alarm input, 2 for motion and 1 for video loss, following the stored
  // layout rather than this checking order.
  const Kind kinds[] = {
      {report.alarmInputMask, previous[0], enabled.sensor, kAlarmSensor},
      {report.motionMask, previous[2], enabled.motion, kAlarmMotion},
      {report.videoLossMask, previous[1], enabled.videoLoss, kAlarmVideoLoss},
  };
  std::optional<QV_sAlarm> alarm;
  for (const Kind& k : kinds) {
    const std::uint32_t now = ChannelMask(k.mask, channels);
    if (!k.enabled || now == 0 || now == ChannelMask(k.previous, channels)) continue;
    // bit_width minus one is the highest set channel: mask 0b0110 gives channel 2. A later kind
    // that counts overwrites an earlier one.
    alarm = QV_sAlarm{k.code, int(std::bit_width(now)) - 1};
  }
  return alarm;
}

std::uint32_t AlarmChannels(const QV_SDVR_REPORT& report, int channels) {
  return ChannelMask(report.alarmInputMask | report.motionMask | report.videoLossMask, channels);
}

QString AlarmText(const QString& dvrName, int channel) {
  return dvrName + QStringLiteral(" - CH ") + QString::number(channel + 1);
}

// A zero or negative DVR time falls back to now.
std::time_t AlarmTime(std::int32_t dvrTime, std::time_t now) { return dvrTime > 0 ? std::time_t(dvrTime) : now; }
