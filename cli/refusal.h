// The tool's words for a refused picture: the decoder's cause, and where the
// cause is the pixel bound, the option that lifts it.
#pragma once

#include <string>

#include "input/picture_error.h"

namespace tessark {

// For instance "picture too large: 60000 x 60000 (see --max-pixels)".
std::string RefusalText(const PictureError& error);

}  // namespace tessark
