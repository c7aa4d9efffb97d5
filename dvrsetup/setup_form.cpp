/*
 * Moves the Setup page's values between the sensor and alarm-output sections and the form. Read
 * fills the form from the stored copies. The two Build functions start from a stored copy and
 * write in only what the form changes. A list value the stored data does not name stays kNone and
 * leaves its field as stored, and a record that cannot be read is skipped in both directions.
 */
#include "setup_form.h"

#include "setting_lists.h"
#include "text_field.h"

using namespace dvrsetting;
using setting_lists::kNone;
using setting_lists::Pick;
using setting_lists::StoredChoice;

namespace setup_form {

SetupForm Read(const Layout& layout, const SectionCopy& sensors, const SectionCopy& alarms) {
  SetupForm form;
  // Types start at kNone, so a sensor or output whose record cannot be read shows no entry instead
  // of entry 0.
  form.sensorType.fill(kNone);
  form.alarmType.fill(kNone);
  // Only sensors inside both the layout's channel count and the form's 16 slots are read.
  for (int i = 0; i < layout.channels && i < SetupForm::kMaxSensors; ++i) {
    if (const auto r = ReadSensor(layout, sensors, i)) {
      form.sensorTitle[std::size_t(i)] = QString::fromStdString(r->title);
      form.sensorType[std::size_t(i)] = StoredChoice(r->type, kContactTypeCount);
    }
  }
  for (int j = 0; j < kAlarmOutputs; ++j) {
    if (const auto r = ReadAlarmOut(alarms, j)) {
      form.alarmTitle[std::size_t(j)] = QString::fromStdString(r->title);
      form.alarmType[std::size_t(j)] = StoredChoice(r->type, kContactTypeCount);
    }
  }
  const auto dwell = ReadAlarmDwellSeconds(alarms);
  // A stored dwell is held as its dwell code. When no dwell can be read the value stays kNone, so
  // BuildAlarms leaves the stored dwell alone.
  form.dwell = dwell ? DwellCode(*dwell) : kNone;
  return form;
}

SectionCopy BuildSensors(const Layout& layout, const SectionCopy& stored, const SetupForm& form) {
  // Working on a copy means every byte the form does not cover goes back as stored.
  SectionCopy s = stored;
  for (int i = 0; i < layout.channels && i < SetupForm::kMaxSensors; ++i) {
    auto r = ReadSensor(layout, s, i);
    if (!r) continue;
    SensorRecord edited = *r;
    edited.title = EditedText(form.sensorTitle[std::size_t(i)], r->title);
    Pick(edited.type, form.sensorType[std::size_t(i)]);
    // When the edited record does not write, it is written again with the stored title, so the
    // chosen type still goes in.
    if (!WriteSensor(layout, s, i, edited)) {
      edited.title = r->title;  // a title that does not fit keeps the stored one
      WriteSensor(layout, s, i, edited);
    }
  }
  return s;
}

SectionCopy BuildAlarms(const SectionCopy& stored, const SetupForm& form) {
  SectionCopy s = stored;
  // The dwell is written before the records, turned from its code back into seconds.
  if (form.dwell != kNone) WriteAlarmDwellSeconds(s, DwellSeconds(form.dwell));
  for (int j = 0; j < kAlarmOutputs; ++j) {
    auto r = ReadAlarmOut(s, j);
    if (!r) continue;
    AlarmOutRecord edited = *r;
    edited.title = EditedText(form.alarmTitle[std::size_t(j)], r->title);
    Pick(edited.type, form.alarmType[std::size_t(j)]);
    if (!WriteAlarmOut(s, j, edited)) {
      edited.title = r->title;
      WriteAlarmOut(s, j, edited);
    }
  }
  return s;
}

}  // namespace setup_form
