// Where the layer puts a dialog when it opens: centred over its owner, or in
// the work area, and then moved back inside the work area.
#pragma once

namespace tessark {

struct Box {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  friend bool operator==(const Box&, const Box&) = default;
};

// The dialog's rectangle (of `dialog`'s size) centred on `over`, the halves
// truncated toward zero, then shifted so that it lies inside `work_area`
// where it fits; a dialog larger than the work area keeps its top left
// corner on the work area's.
Box CentredBox(const Box& dialog, const Box& over, const Box& work_area);

}  // namespace tessark
