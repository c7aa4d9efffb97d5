#pragma once
// What the DVR does on an event of a channel, as the Action page edits it:
// one alarm output or none, e-mail, pop-up and beep, kept in the channel's
// action words of section 112 (video loss), 104 (sensor) or 111 (motion).
// The page sets at most one alarm output and clears every bit of the two
// words it does not edit.
#include <vector>

#include "section_copy.h"

struct ActionRow {
  int alarm = 0;  // 0 off, 1-4 alarm output 1-4
  bool email = false;
  bool popup = false;
  bool beep = false;
};

namespace action_form {

constexpr int kAlarmChoices = 5;  // "Off", "Alarm 1" ... "Alarm 4"

// The lowest alarm output set in A is shown; the beep is bit 4 of A.
ActionRow LoadRow(const dvrsetting::ActionWords& words);
dvrsetting::ActionWords StoreRow(const ActionRow& row);

// One row per channel of the layout, from section `code`.
std::vector<ActionRow> Read(const dvrsetting::Layout& layout, int code, const SectionCopy& section);
SectionCopy Build(const dvrsetting::Layout& layout, int code, const SectionCopy& stored,
                  const std::vector<ActionRow>& rows);

}  // namespace action_form
