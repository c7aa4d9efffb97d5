/*
 * Converts section 109 between its stored values and form choices. List indexes go through
 * StoredChoice and dwell seconds through DwellCode. Build writes the choices back into a copy of
 * the stored section.
 */
#include "record_form.h"

#include "setting_lists.h"

using namespace dvrsetting;
using setting_lists::Pick;
using setting_lists::StoredChoice;

namespace record_form {

RecordForm Read(const Layout& layout, const SectionCopy& section) {
  const auto r = ReadRecord(layout, section);
  if (!r) return {};
  RecordForm form;
  form.resolution = StoredChoice(r->resolution, kResolutionCount);
  form.scheduleRate = StoredChoice(r->scheduleRate, kRateCount);
  form.scheduleQuality = StoredChoice(r->scheduleQuality, kQualityCount);
  form.eventRate = StoredChoice(r->eventRate, kRateCount);
  form.eventQuality = StoredChoice(r->eventQuality, kQualityCount);
  // A stored 30 s gives code 3; 45 s, which no code stands for, gives -1.
  form.eventDwell = DwellCode(r->eventDwell);
  form.panicRate = StoredChoice(r->panicRate, kRateCount);
  form.panicQuality = StoredChoice(r->panicQuality, kQualityCount);
  form.panicDwell = DwellCode(r->panicDwell);
  return form;
}

SectionCopy Build(const Layout& layout, const SectionCopy& stored, const RecordForm& form) {
  // Starting from the stored copy keeps every byte WriteRecord does not name. A section of the
  // wrong size is returned unchanged.
  SectionCopy s = stored;
  auto r = ReadRecord(layout, s);
  if (!r) return s;
  Pick(r->resolution, form.resolution);
  Pick(r->scheduleRate, form.scheduleRate);
  Pick(r->scheduleQuality, form.scheduleQuality);
  Pick(r->eventRate, form.eventRate);
  Pick(r->eventQuality, form.eventQuality);
  if (form.eventDwell != setting_lists::kNone) r->eventDwell = DwellSeconds(form.eventDwell);
  Pick(r->panicRate, form.panicRate);
  Pick(r->panicQuality, form.panicQuality);
  if (form.panicDwell != setting_lists::kNone) r->panicDwell = DwellSeconds(form.panicDwell);
  WriteRecord(layout, s, *r);
  return s;
}

}  // namespace record_form
