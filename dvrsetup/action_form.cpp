/*
 * Converts between the Action page's rows and the two action words each channel keeps in an alarm
 * section. Read turns every channel's words into a row with LoadRow. Build writes StoreRow's words
 * for each row into a copy of the stored section.
 */
#include "action_form.h"

using namespace dvrsetting;

namespace action_form {

ActionRow LoadRow(const ActionWords& words) {
  ActionRow row;
  row.email = (words.b & kActionMail) != 0;
  row.popup = (words.b & kActionPopup) != 0;
  row.beep = (words.a & kActionBeep) != 0;
  // Only bits 0-3 of A name alarm outputs, and the lowest set bit wins. For example, A = 0b0110
  // loads as alarm 2, and storing that row drops bit 2.
  for (int d = 0; d < 4; ++d) {
    if (words.a & (1 << d)) {
      row.alarm = d + 1;
      break;
    }
  }
  return row;
}

ActionWords StoreRow(const ActionRow& row) {
  ActionWords words;
  words.b = (row.email ? kActionMail : 0) | (row.popup ? kActionPopup : 0);
  // Alarm 3 becomes 1 << 2 = 4. A value outside 1-4, including 0, stores no output bit.
  words.a = (row.beep ? kActionBeep : 0) | (row.alarm >= 1 && row.alarm <= 4 ? 1 << (row.alarm - 1) : 0);
  return words;
}

std::vector<ActionRow> Read(const Layout& layout, int code, const SectionCopy& section) {
  std::vector<ActionRow> rows;
  for (int ch = 0; ch < layout.channels; ++ch) {
    const auto words = ReadActions(layout, code, section, ch);
    // A channel whose words cannot be read gives a default row with everything off. That happens
    // when the section size does not match or the code is not one of the action sections.
    rows.push_back(words ? LoadRow(*words) : ActionRow{});
  }
  return rows;
}

SectionCopy Build(const Layout& layout, int code, const SectionCopy& stored, const std::vector<ActionRow>& rows) {
  SectionCopy s = stored;
  // Channels past the end of rows keep their stored words, and rows past the layout's channels are
  // ignored. A failed WriteActions leaves that channel's bytes as stored.
  for (int ch = 0; ch < layout.channels && ch < int(rows.size()); ++ch) {
    WriteActions(layout, code, s, ch, StoreRow(rows[std::size_t(ch)]));
  }
  return s;
}

}  // namespace action_form
