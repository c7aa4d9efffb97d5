#include "ctrl_group.h"

#include <algorithm>

std::vector<CtrlGroup::Notice> CtrlGroup::Toggle(QV_c264Wnd* wnd) {
  std::vector<Notice> notices;
  if (!wnd) return notices;
  const int count = int(members_.size());
  const auto found = std::find(members_.begin(), members_.end(), wnd);
  if (found != members_.end()) {
    // A second Ctrl+click moves the window to the end of the group.
    const int p = int(found - members_.begin());
    notices.emplace_back(wnd, count);
    members_.erase(found);
    for (int q = p; q < int(members_.size()); ++q) notices.emplace_back(members_[std::size_t(q)], q + 1);
    members_.push_back(wnd);
    return notices;
  }
  int number = count + 1;
  if (number > kMaxMembers) {
    // Full: the oldest leaves (number 0) and the others move up one.
    for (int j = 0; j < kMaxMembers; ++j) notices.emplace_back(members_[std::size_t(j)], j);
    members_.erase(members_.begin());
    number = kMaxMembers;
  }
  notices.emplace_back(wnd, number);
  members_.push_back(wnd);
  return notices;
}

std::vector<CtrlGroup::Notice> CtrlGroup::Clear() {
  std::vector<Notice> notices;
  for (QV_c264Wnd* member : members_) notices.emplace_back(member, 0);
  members_.clear();
  return notices;
}
