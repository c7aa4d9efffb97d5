#pragma once
// The Motion Area page's working copy of one channel's motion settings:
// detection on or off, daytime and nighttime sensitivity and the grid of
// 45 x 15 (NTSC) or 45 x 18 (PAL) cells. The record's action words belong to
// the Action page: an upload takes them from the block as it is then.
#include "section_copy.h"

class MotionEdit {
 public:
  MotionEdit() = default;
  // The stored record; videoType 1 NTSC, 2 PAL, any other: no grid.
  MotionEdit(const dvrsetting::MotionRecord& record, int videoType);

  int Rows() const { return m_nRows; }
  const dvrsetting::MotionRecord& Record() const { return m_Record; }

  bool IsCell(int row, int col) const;
  // Sets every cell between the two corners (inclusive); cells outside the
  // grid are ignored. Cells are only ever set this way, never cleared.
  void SetCells(int row0, int col0, int row1, int col1);
  void SelectAll();  // the grid's cells, no bit beyond them
  void ClearAll();   // every word of the grid
  int CountSelected() const;

  bool IsEnabled() const { return m_Record.enabled != 0; }
  void SetEnabled(bool on) { m_Record.enabled = on ? 1 : 0; }
  // Level 0..9 shown for the stored value, setting_lists::kNone when it
  // names none.
  int DaytimeLevel() const { return LevelOf(m_Record.daytime); }
  int NighttimeLevel() const { return LevelOf(m_Record.nighttime); }
  // Stores 50 - 5 * level; kNone keeps the stored value.
  void SetDaytimeLevel(int level) { SetLevel(m_Record.daytime, level); }
  void SetNighttimeLevel(int level) { SetLevel(m_Record.nighttime, level); }

  // A stored value v reads as level 9 - (v - 5) / 5 (so 47 is level 1).
  static int LevelOf(int stored);

 private:
  static void SetLevel(std::uint8_t& field, int level);
  int GridWords() const;

  dvrsetting::MotionRecord m_Record;
  int m_nRows = 0;
};

// Section 111 as stored, with channel ch's detection flag, sensitivities and
// grid taken from work; with recount also the number of selected cells
// (otherwise the stored number stays, so it never counts as a change). The
// action words and every other byte stay as stored, so a change the Action
// page made meanwhile is kept.
SectionCopy BuildMotionSection(const dvrsetting::Layout& layout, const SectionCopy& stored, int ch,
                               const MotionEdit& work, bool recount);
