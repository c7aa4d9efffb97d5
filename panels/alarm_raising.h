#pragma once
// Whether a DVR report raises an alarm, and what the alarm says. Plain rules
// without windows: the alarm settings page feeds them the report, the masks
// the DVR held before it and the kinds the operator enabled.
#include <QString>
#include <cstdint>
#include <ctime>
#include <optional>

#include "protocol/dvr_replies.h"

// Notice codes of the alarm strip for the three alarm kinds.
enum QV_eAlarmCode { kAlarmSensor = 21, kAlarmMotion = 22, kAlarmVideoLoss = 23 };

struct QV_sAlarmKinds {
  bool sensor = false;     // alarm input
  bool motion = false;
  bool videoLoss = false;
};

struct QV_sAlarm {
  int code = 0;     // QV_eAlarmCode
  int channel = 0;  // 0-15: the highest channel set in the deciding mask
};

// A channel mask from the wire as the channels of a DVR with `channels`
// channels see it: unsigned, bits of channels the DVR lacks cleared.
std::uint32_t ChannelMask(std::int32_t mask, int channels);

// Checks alarm input, then motion, then video loss: a kind counts when its
// mask differs from the previous one, is not 0 and the kind is enabled; the
// last kind that counts decides. previous holds alarm input, video loss,
// motion, alarm output, recording. Nothing when no kind counts.
std::optional<QV_sAlarm> DecideAlarm(const QV_SDVR_REPORT& report, const int (&previous)[5], QV_sAlarmKinds enabled,
                                     int channels);

// The channels an alarm names for playback: alarm input, motion and video loss together.
std::uint32_t AlarmChannels(const QV_SDVR_REPORT& report, int channels);

// "<name> - CH <channel + 1>".
QString AlarmText(const QString& dvrName, int channel);

// A DVR's 32-bit event time widened; a time at or before 1970 is not a
// time the DVR can mean, so the moment the report arrived stands in.
std::time_t AlarmTime(std::int32_t dvrTime, std::time_t now);
