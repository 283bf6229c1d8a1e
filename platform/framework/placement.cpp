#include "platform/framework/placement.h"

namespace tessark {

namespace {

// One axis: start of a length centred on [over_start, over_end), kept inside
// [area_start, area_end).
int Place(int length, int over_start, int over_end, int area_start, int area_end) {
  int start = over_start + (over_end - over_start - length) / 2;
  if (start + length > area_end) start = area_end - length;
  if (start < area_start) start = area_start;
  return start;
}

}  // namespace

Box CentredBox(const Box& dialog, const Box& over, const Box& work_area) {
  const int left = Place(dialog.width(), over.left, over.right, work_area.left, work_area.right);
  const int top = Place(dialog.height(), over.top, over.bottom, work_area.top, work_area.bottom);
  return Box{left, top, left + dialog.width(), top + dialog.height()};
}

}  // namespace tessark
