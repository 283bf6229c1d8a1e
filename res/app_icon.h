// The application icon, drawn by code: a sheet of paper with a small
// landscape above rows of character blocks, the picture turning into text.
// The .ico file in this directory is this drawing's output (see make_icon).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tessark {

// One square image of the icon: palette indices row by row from the top,
// and a transparency flag per pixel.
struct IconImage {
  int size = 0;
  std::vector<std::uint8_t> colour;  // size * size indices into the palette
  std::vector<bool> transparent;     // size * size flags
};

// The standard 16-colour VGA palette as red, green, blue.
extern const std::array<std::array<std::uint8_t, 3>, 16> kVgaPalette;

// The drawing at 32 x 32 or 16 x 16 pixels.
IconImage DrawAppIcon(int size);

// A whole .ico file holding the 32 x 32 and the 16 x 16 image, each 4 bits
// per pixel with the VGA palette and a 1-bit mask.
std::vector<std::uint8_t> MakeAppIconFile();

}  // namespace tessark
