#pragma once
// The row of dots that runs back and forth across the selection header while
// a connection attempt or a DVR query is under way: seven lit dots, 8 pixels
// apart from x 10, stepping one dot per tick and turning at either end.
struct BusyDots {
  static constexpr int kRun = 7;      // lit dots
  static constexpr int kSpacing = 8;  // pixels from dot to dot
  static constexpr int kFirstX = 10;

  int start = -1;  // first lit dot; -1 = not busy
  int end = kRun;  // one past the last lit dot
  int step = 1;    // +1 or -1
  int width = 0;   // dots are drawn while x < width

  bool Busy() const { return start >= 0; }
  void Begin() {
    start = 0;
    end = kRun;
    step = 1;
  }
  void End() {
    start = -1;
    step = 1;
  }
  void Step() {
    if (start <= 0) step = 1;
    if (width / kSpacing < start + kSpacing) step = -1;
    start += step;
    end = start + kRun;
  }
  bool Lit(int i) const { return start >= 0 && i >= start && i < end; }
  static int X(int i) { return kFirstX + kSpacing * i; }
};
