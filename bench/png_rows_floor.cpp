// The floor of a PNG converted row by row: libspng's own decode of the file,
// one row at a time to 8-bit RGB, each row thrown away. What tessark does
// with a PNG on top of this (scaling, the characters, the writes) is what
// bench/everyday.sh's figure against it shows.
//
//   png_rows_floor FILE
#include <spng.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

int Fail(const char* what, int error) {
  std::fprintf(stderr, "png_rows_floor: %s: %s\n", what, spng_strerror(error));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: png_rows_floor FILE\n");
    return 2;
  }
  const std::unique_ptr<std::FILE, FileClose> file(std::fopen(argv[1], "rb"));
  if (!file) {
    std::perror(argv[1]);
    return 1;
  }
  const std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(0));
  if (!ctx) return Fail("spng_ctx_new", SPNG_EMEM);
  if (int e = spng_set_png_file(ctx.get(), file.get()); e != 0) return Fail("open", e);
  std::size_t bytes = 0;
  if (int e = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &bytes); e != 0) {
    return Fail("size", e);
  }
  if (int e = spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGB8, SPNG_DECODE_PROGRESSIVE);
      e != 0) {
    return Fail("decode", e);
  }
  spng_ihdr ihdr{};
  if (int e = spng_get_ihdr(ctx.get(), &ihdr); e != 0) return Fail("header", e);
  std::vector<unsigned char> row(bytes / ihdr.height);
  int e = 0;
  do {
    e = spng_decode_row(ctx.get(), row.data(), row.size());
  } while (e == 0);
  if (e != SPNG_EOI) return Fail("row", e);
  return 0;
}
