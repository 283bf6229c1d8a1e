// Turns a picture into its character picture.
#pragma once

#include <string>

#include "core/raster.h"

namespace tessark {

// The character picture of `raster`: per row, top row first, one CharRamp
// byte per pixel, left to right, then CR LF (also after the last row and
// after a row without columns). Height x (width + 2) bytes, sizes below zero
// counted as zero. Reads every pixel exactly once, in that order.
std::string RenderCharPicture(const Raster& raster);

}  // namespace tessark
