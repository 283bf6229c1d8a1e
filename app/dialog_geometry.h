// The small pieces of arithmetic of the main dialog.
#pragma once

#include "res/resource_ids.h"

namespace tessark {

// Whether a WM_SYSCOMMAND identifier is the About entry's; the system uses
// the low four bits itself.
constexpr bool IsAboutCommand(unsigned int id) { return (id & 0xFFF0u) == ID_SYS_ABOUT; }

struct IconOrigin {
  int x;
  int y;
};

// Top left corner of a `cx` x `cy` icon centred in a client area of
// `width` x `height`: halves truncated toward zero, so a 28-wide area and a
// 32-wide icon give -1.
constexpr IconOrigin CentredIconOrigin(int width, int height, int cx, int cy) {
  return {(width - cx + 1) / 2, (height - cy + 1) / 2};
}

}  // namespace tessark
