/*
 * Holds a working copy of one channel's motion record, together with the grid row count chosen by
 * the video type. Selection edits set bits in that copy through SetMotionCell. BuildMotionSection
 * then copies the edited fields into a copy of the stored section and leaves the action words as
 * they are stored there.
 */
#include "motion_edit.h"

#include <algorithm>

#include "setting_lists.h"

using namespace dvrsetting;

namespace {
constexpr int kMaxSensitivity = 50;
constexpr int kSensitivityStep = 5;
}  // namespace

MotionEdit::MotionEdit(const MotionRecord& record, int videoType) : m_Record(record), m_nRows(MotionRows(videoType)) {}

// With no grid (m_nRows 0) this gives the NTSC count, but ClearAll never calls it in that case.
int MotionEdit::GridWords() const { return m_nRows == kMotionRowsPal ? kMotionWordsPal : kMotionWordsNtsc; }

// Rows at or past the standard's row count read as unset, even when the record's words hold bits
// there.
bool MotionEdit::IsCell(int row, int col) const { return row < m_nRows && MotionCell(m_Record.grid, row, col); }

void MotionEdit::SetCells(int row0, int col0, int row1, int col1) {
  // The corners may come in any order and are clamped to the grid. On NTSC (15 rows), (20, -3) to
  // (10, 50) sets rows 10-14 and columns 0-44.
  const int top = std::max(0, std::min(row0, row1));
  const int bottom = std::min(m_nRows - 1, std::max(row0, row1));
  const int left = std::max(0, std::min(col0, col1));
  const int right = std::min(kMotionColumns - 1, std::max(col0, col1));
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) SetMotionCell(m_Record.grid, row, col, true);
  }
}

void MotionEdit::SelectAll() { SetCells(0, 0, m_nRows - 1, kMotionColumns - 1); }

void MotionEdit::ClearAll() {
  // Only the current standard's grid words are zeroed. Without a grid, nothing is touched.
  if (m_nRows > 0) std::fill_n(m_Record.grid.begin(), GridWords(), 0u);
}

int MotionEdit::CountSelected() const {
  int count = 0;
  for (int row = 0; row < m_nRows; ++row) {
    for (int col = 0; col < kMotionColumns; ++col) count += IsCell(row, col) ? 1 : 0;
  }
  return count;
}

int MotionEdit::LevelOf(int stored) {
  // Integer division truncates toward zero. Stored 50 gives level 0, stored 5 gives level 9, and
  // stored 0 gives 9 - (-1) = 10, which is out of range and so kNone.
  const int level = (kSensitivityLevels - 1) - (stored - kSensitivityStep) / kSensitivityStep;
  return level >= 0 && level < kSensitivityLevels ? level : setting_lists::kNone;
}

void MotionEdit::SetLevel(std::uint8_t& field, int level) {
  // Level 0 stores 50 and level 9 stores 5, the inverse of LevelOf for those values.
  if (level != setting_lists::kNone) field = std::uint8_t(kMaxSensitivity - kSensitivityStep * level);
}

SectionCopy BuildMotionSection(const Layout& layout, const SectionCopy& stored, int ch, const MotionEdit& work,
                               bool recount) {
  SectionCopy s = stored;
  auto r = ReadMotion(layout, s, ch);
  // An out-of-range channel or a section of the wrong size returns the stored section unchanged.
  if (!r) return s;
  const MotionRecord& w = work.Record();
  r->enabled = w.enabled;
  r->daytime = w.daytime;
  r->nighttime = w.nighttime;
  // With no grid (unknown video type), the stored grid words are kept.
  if (work.Rows() > 0) r->grid = w.grid;
  if (recount) r->selectedCells = std::uint16_t(work.CountSelected());
  WriteMotion(layout, s, ch, *r);
  return s;
}
