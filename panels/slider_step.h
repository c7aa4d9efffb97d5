#pragma once
// How a click on the panel scroller moves the grid: one row up when above
// the thumb, one row down when below it, nothing on the thumb or exactly on
// its edges; the first row stays within 0 and the last possible one.
namespace slider_step {

struct Step {
  int result = 0;       // 1 on the thumb, else 0
  bool moved = false;   // the grid's first row changes to top
  int top = 0;
};

// y: the click; [thumbStart, thumbEnd]: the thumb as last drawn; top and
// maxTop: the grid's first row and its largest value.
Step StepAt(int y, int thumbStart, int thumbEnd, int top, int maxTop);

}  // namespace slider_step
