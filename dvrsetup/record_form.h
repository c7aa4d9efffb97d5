#pragma once
// The Record page's values and the record section (109) they go into. Each
// value is a list entry, setting_lists::kNone when the stored value names
// none (it is then written back unchanged).
#include "section_copy.h"

struct RecordForm {
  int resolution = -1;
  int scheduleRate = -1;
  int scheduleQuality = -1;
  int eventRate = -1;
  int eventQuality = -1;
  int eventDwell = -1;  // dwell code
  int panicRate = -1;
  int panicQuality = -1;
  int panicDwell = -1;  // dwell code
};

namespace record_form {

RecordForm Read(const dvrsetting::Layout& layout, const SectionCopy& section);
// The section with the form's values written in; every other byte, and every
// value the form leaves at kNone, as stored.
SectionCopy Build(const dvrsetting::Layout& layout, const SectionCopy& stored, const RecordForm& form);

}  // namespace record_form
