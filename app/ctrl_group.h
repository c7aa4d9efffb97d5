#pragma once
// The Ctrl+click group of the video grid: up to 16 windows in the order they
// were picked, each showing its number 1..16. Every change returns the
// numbers to tell, in order (0 = the window shows no number any more); the
// grid posts them to the windows. The windows are never dereferenced here.
#include <utility>
#include <vector>

class QV_c264Wnd;

class CtrlGroup {
 public:
  static constexpr int kMaxMembers = 16;
  using Notice = std::pair<QV_c264Wnd*, int>;

  // A window not in the group joins it at the end (the oldest member leaves
  // when it is full); a member moves to the end.
  std::vector<Notice> Toggle(QV_c264Wnd* wnd);
  // Every member loses its number.
  std::vector<Notice> Clear();

  const std::vector<QV_c264Wnd*>& Members() const { return members_; }
  bool Empty() const { return members_.empty(); }

 private:
  std::vector<QV_c264Wnd*> members_;
};
