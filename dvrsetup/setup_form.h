#pragma once
// The Setup page's values: titles and contact types of the sensors (section
// 104) and of the four alarm outputs (section 105), and the alarm dwell time.
// List values are entries, setting_lists::kNone when the stored value names
// none (written back unchanged then).
#include <QString>
#include <array>

#include "section_copy.h"

struct SetupForm {
  static constexpr int kMaxSensors = 16;
  std::array<QString, kMaxSensors> sensorTitle;
  std::array<int, kMaxSensors> sensorType{};  // 0 NO, 1 NC
  std::array<QString, dvrsetting::kAlarmOutputs> alarmTitle;
  std::array<int, dvrsetting::kAlarmOutputs> alarmType{};  // 0 NO, 1 NC
  int dwell = -1;  // dwell code
};

namespace setup_form {

// Reads the layout's sensors and the four alarm outputs.
SetupForm Read(const dvrsetting::Layout& layout, const SectionCopy& sensors, const SectionCopy& alarms);

// Section 104 and section 105 with the form written in (a title that does
// not fit its room leaves the stored one).
SectionCopy BuildSensors(const dvrsetting::Layout& layout, const SectionCopy& stored, const SetupForm& form);
SectionCopy BuildAlarms(const SectionCopy& stored, const SetupForm& form);

}  // namespace setup_form
