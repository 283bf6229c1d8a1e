/*
 * Draws the icon pixel by pixel and packs it into the .ico format. DrawAppIcon picks a fixed
 * layout and paints sheet, landscape and text rows onto a Canvas, in that order because later
 * shapes cover earlier ones. EncodeImage turns the resulting palette indices and transparency
 * flags into a 4-bit bitmap with a 1-bit mask. MakeAppIconFile encodes both sizes first, since the
 * directory at the front of the file needs their lengths and offsets.
 */
#include "res/app_icon.h"

#include <cstddef>

namespace tessark {

// The order is part of the format: pixels store positions in this table, and the Colour values
// below name some of them.
const std::array<std::array<std::uint8_t, 3>, 16> kVgaPalette = {{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

namespace {

// Indices into kVgaPalette; they must stay below 16 to fit the four bits a pixel gets.
enum Colour : std::uint8_t {
  kBlack = 0,
  kDarkGreen = 2,
  kDarkBlue = 4,
  kLightGrey = 7,
  kDarkGrey = 8,
  kGreen = 10,
  kYellow = 11,
  kCyan = 14,
  kWhite = 15,
};

// A square of pixels that starts fully transparent. Coordinates outside it are ignored, so shapes
// may run over the edge.
class Canvas {
 public:
  explicit Canvas(int size)
      : size_(size),
        colour_(static_cast<std::size_t>(size * size), kBlack),
        transparent_(static_cast<std::size_t>(size * size), true) {}

  void Set(int x, int y, std::uint8_t colour) {
    if (x < 0 || y < 0 || x >= size_ || y >= size_) return;
    const auto at = static_cast<std::size_t>(y * size_ + x);
    colour_[at] = colour;
    transparent_[at] = false;
  }
  void Fill(int left, int top, int right, int bottom, std::uint8_t colour) {
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) Set(x, y, colour);
    }
  }
  void Clear(int x, int y) {
    if (x < 0 || y < 0 || x >= size_ || y >= size_) return;
    const auto at = static_cast<std::size_t>(y * size_ + x);
    // Back to index 0 as well: in an icon, a masked pixel with a colour other than black would
    // invert the screen behind it.
    colour_[at] = kBlack;
    transparent_[at] = true;
  }
  // Callable only on an expiring canvas, because it moves the pixel buffers out.
  IconImage Take() && { return IconImage{size_, std::move(colour_), std::move(transparent_)}; }

 private:
  int size_;
  std::vector<std::uint8_t> colour_;
  std::vector<bool> transparent_;
};

// Layout of one size of the drawing, in pixels.
struct Layout {
  int left, top, right, bottom;  // the sheet, border included
  int fold;                      // the folded corner's side
  int pic_left, pic_top, pic_right, pic_bottom;
  int sun_x, sun_y, sun_r;
  int text_top, text_step, text_rows, block;  // the character rows
};

// Values follow the field order of Layout. The last text row here starts at 18 + 3 * 3 = 27 and is
// 2 high, so it ends at 28, inside the border at 30.
constexpr Layout kLarge = {4, 1, 27, 30, 7, 7, 5, 21, 15, 17, 8, 2, 18, 3, 4, 2};
constexpr Layout kSmall = {2, 0, 13, 15, 4, 4, 3, 10, 7, 9, 4, 1, 9, 2, 3, 1};

void DrawSheet(Canvas& canvas, const Layout& l) {
  canvas.Fill(l.left, l.top, l.right, l.bottom, kBlack);
  canvas.Fill(l.left + 1, l.top + 1, l.right - 1, l.bottom - 1, kWhite);
  // The folded corner: cut away the top right triangle, draw the fold.
  for (int i = 0; i < l.fold; ++i) {
    // In the large layout the fold starts at column 20. Row 0 of it clears 21 to 27 and puts the
    // diagonal at 20; row 1 clears 22 to 27, puts the diagonal at 21 and greys 20.
    for (int x = l.right - l.fold + 1 + i; x <= l.right; ++x) canvas.Clear(x, l.top + i);
    canvas.Set(l.right - l.fold + i, l.top + i, kBlack);
    canvas.Fill(l.right - l.fold, l.top + i, l.right - l.fold + i - 1, l.top + i, kLightGrey);
  }
  // The fold's lower and left edges come last, since the grey fill above also covers the left
  // column.
  canvas.Fill(l.right - l.fold, l.top + l.fold, l.right, l.top + l.fold, kBlack);
  canvas.Fill(l.right - l.fold, l.top, l.right - l.fold, l.top + l.fold, kBlack);
}

void DrawLandscape(Canvas& canvas, const Layout& l) {
  canvas.Fill(l.pic_left, l.pic_top, l.pic_right, l.pic_bottom, kCyan);
  const int r2 = l.sun_r * l.sun_r;
  for (int y = l.sun_y - l.sun_r; y <= l.sun_y + l.sun_r; ++y) {
    for (int x = l.sun_x - l.sun_r; x <= l.sun_x + l.sun_r; ++x) {
      const int dx = x - l.sun_x;
      const int dy = y - l.sun_y;
      // The extra sun_r rounds the disc out: with radius 2 the limit is 6, so (2, 1) at 5 is in
      // and (2, 2) at 8 is out.
      if (dx * dx + dy * dy <= r2 + l.sun_r) canvas.Set(x, y, kYellow);
    }
  }
  // A hill: a parabola over the picture's lower half, darker at its foot.
  const int width = l.pic_right - l.pic_left;
  const int height = l.pic_bottom - l.pic_top;
  for (int x = l.pic_left; x <= l.pic_right; ++x) {
    const int u = x - l.pic_left - width / 3;
    // y grows downwards, so the crest is highest where u is 0. In the large layout that is column
    // 11 at y 10; at column 16 it is 10 + 50 / 10 = 15, the picture's bottom, and further right it
    // lies below it and nothing is drawn.
    const int crest = l.pic_top + height / 2 + (u * u * 2) / (width * 2 / 3 + 1);
    for (int y = crest; y <= l.pic_bottom; ++y) {
      canvas.Set(x, y, y >= l.pic_bottom - height / 5 ? kDarkGreen : kGreen);
    }
  }
  // The frame goes on last because sky, hill and, in the small layout, the sun reach into its
  // pixels.
  for (int x = l.pic_left; x <= l.pic_right; ++x) {
    canvas.Set(x, l.pic_top, kDarkBlue);
    canvas.Set(x, l.pic_bottom, kDarkBlue);
  }
  for (int y = l.pic_top; y <= l.pic_bottom; ++y) {
    canvas.Set(l.pic_left, y, kDarkBlue);
    canvas.Set(l.pic_right, y, kDarkBlue);
  }
}

// Rows of character blocks in three shades, like a line of the ramp.
void DrawTextRows(Canvas& canvas, const Layout& l) {
  static constexpr std::uint8_t kShades[] = {kBlack,    kDarkGrey, kBlack,     kLightGrey,
                                             kDarkGrey, kBlack,    kLightGrey, kBlack};
  int shade = 0;
  for (int row = 0; row < l.text_rows; ++row) {
    const int y = l.text_top + row * l.text_step;
    // The last row stops at the middle, like the short last line of a paragraph.
    const int right = row == l.text_rows - 1 ? (l.pic_left + l.pic_right) / 2 : l.pic_right;
    // A block is drawn only if it fits whole, with one pixel between blocks: in the large layout
    // they start at 7, 10, 13, 16 and 19.
    for (int x = l.pic_left; x + l.block - 1 <= right; x += l.block + 1) {
      canvas.Fill(x, y, x + l.block - 1, y + l.block - 1, kShades[shade % 8]);
      // 3 and 8 share no factor, so all eight shades come up before one repeats; the count runs on
      // across rows, so rows start differently.
      shade += 3;
    }
  }
}

// Low byte first, as the icon and bitmap formats require.
void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, unsigned value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Bytes of one row, padded to a multiple of four.
unsigned RowBytes(int size, int bits) { return static_cast<unsigned>((size * bits + 31) / 32 * 4); }

std::vector<std::uint8_t> EncodeImage(const IconImage& image) {
  const int n = image.size;
  std::vector<std::uint8_t> out;
  // With the 40-byte header and 64-byte palette, size 32 gives 40 + 64 + 512 + 128 = 744 bytes and
  // size 16 gives 40 + 64 + 128 + 64 = 296.
  const unsigned xor_bytes = RowBytes(n, 4) * static_cast<unsigned>(n);
  const unsigned and_bytes = RowBytes(n, 1) * static_cast<unsigned>(n);
  // BITMAPINFOHEADER: the height counts the colour bits and the mask.
  Put32(out, 40);
  Put32(out, static_cast<unsigned>(n));
  Put32(out, static_cast<unsigned>(n * 2));
  Put16(out, 1);
  Put16(out, 4);
  Put32(out, 0);
  Put32(out, xor_bytes + and_bytes);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  for (const auto& rgb : kVgaPalette) {
    // Palette entries are stored as blue, green, red and a zero byte.
    out.push_back(rgb[2]);
    out.push_back(rgb[1]);
    out.push_back(rgb[0]);
    out.push_back(0);
  }
  // Bitmap rows run from the bottom up, while IconImage starts at the top.
  for (int y = n - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(RowBytes(n, 4), 0);
    for (int x = 0; x < n; ++x) {
      const auto at = static_cast<std::size_t>(y * n + x);
      const std::uint8_t index = image.transparent[at] ? 0 : image.colour[at];
      // Two pixels share a byte, the left one in the high half.
      row[static_cast<std::size_t>(x / 2)] |=
          static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int y = n - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(RowBytes(n, 1), 0);
    for (int x = 0; x < n; ++x) {
      if (image.transparent[static_cast<std::size_t>(y * n + x)]) {
        // The highest bit is the leftmost pixel, and a set bit means transparent.
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace

IconImage DrawAppIcon(int size) {
  // Layouts are fixed pixel positions, not scaled to `size`.
  const Layout& layout = size >= 32 ? kLarge : kSmall;
  Canvas canvas(size);
  DrawSheet(canvas, layout);
  DrawLandscape(canvas, layout);
  DrawTextRows(canvas, layout);
  return std::move(canvas).Take();
}

std::vector<std::uint8_t> MakeAppIconFile() {
  const std::vector<std::uint8_t> images[] = {EncodeImage(DrawAppIcon(32)),
                                              EncodeImage(DrawAppIcon(16))};
  std::vector<std::uint8_t> out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // icon
  Put16(out, 2);  // image count
  // Image data starts after the 6-byte header and two 16-byte entries, at 38; the second image
  // then starts at 38 + 744 = 782.
  unsigned offset = 6 + 16 * 2;
  // Must keep the order of `images`, as both are indexed together.
  const int sizes[] = {32, 16};
  for (int i = 0; i < 2; ++i) {
    out.push_back(static_cast<std::uint8_t>(sizes[i]));
    out.push_back(static_cast<std::uint8_t>(sizes[i]));
    out.push_back(16);  // colours
    out.push_back(0);
    Put16(out, 1);  // planes
    Put16(out, 4);  // bits per pixel
    Put32(out, static_cast<unsigned>(images[i].size()));
    Put32(out, offset);
    offset += static_cast<unsigned>(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace tessark
