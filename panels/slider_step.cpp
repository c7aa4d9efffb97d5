/*
 * Turns one click on the scroller into a result and the grid's new first row.
 */
#include "slider_step.h"

#include <algorithm>

namespace slider_step {

Step StepAt(int y, int thumbStart, int thumbEnd, int top, int maxTop) {
  if (y > thumbStart && y < thumbEnd) return {1, false, top};
  int next = top;
  if (y < thumbStart) next = top - 1;
  if (y > thumbEnd) next = top + 1;
  if (next == top) return {0, false, top};
  // max(0, maxTop) keeps the range valid when maxTop is negative. A step clamped back to top, such
  // as a click above at top 0, reports no move.
  next = std::clamp(next, 0, std::max(0, maxTop));
  return {0, next != top, next};
}

}  // namespace slider_step
