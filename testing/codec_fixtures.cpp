/*
 * Encodes small PNG, JPEG, GIF, WebP and TIFF files in memory from recipes, decodes JPEG and WebP
 * with the codec libraries themselves as a reference, and damages or patches finished files. Each
 * encoder asks the recipe's samples function for the pixels, packs them into the layout its
 * library expects, and copies the library's output into a Bytes value before releasing the
 * library's memory. The settings follow the order the libraries need: header fields first, then
 * metadata, then rows, then the closing call that completes the output. No state is kept between
 * calls.
 */
#include "testing/codec_fixtures.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <spng.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>
#include <cstddef>
#include <cstdio>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tessark {
namespace {

// Turns a failed library call into an exception, for example "fixture: EGifOpen". Unlike assert,
// the wrapped call runs in every build, so calls with side effects can stand inside it.
void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("fixture: ") + what);
}

// Samples per pixel for a PNG colour type. A palette picture (3) stores one index per pixel like
// greyscale (0); the default covers type 6, colour with alpha.
int PngChannels(int color_type) {
  switch (color_type) {
    case 0:
    case 3:
      return 1;
    case 4:
      return 2;
    case 2:
      return 3;
    default:
      return 4;
  }
}

// Rows as the PNG stores them: samples packed high bit first below 8 bits,
// 16-bit samples in the machine's order (which libspng asks for).
Bytes PackPngRows(const PngRecipe& r) {
  const int channels = PngChannels(r.color_type);
  Bytes out;
  for (std::uint32_t y = 0; y < r.height; ++y) {
    // Depths below 8 exist in PNG just for one-channel pictures, so only the first sample is
    // taken. Both accumulators start afresh with each row, as a PNG row begins on a byte boundary.
    if (r.bit_depth < 8) {
      std::uint32_t acc = 0;
      int bits = 0;
      for (std::uint32_t x = 0; x < r.width; ++x) {
        // The sample is not masked: a value of 1 << bit_depth or more would spill into the pixels
        // before it.
        acc = acc << r.bit_depth | r.samples(x, y)[0];
        bits += r.bit_depth;
        if (bits == 8) out.push_back(static_cast<std::uint8_t>(acc)), acc = 0, bits = 0;
      }
      // Moves a part-filled byte to the high end. Five pixels of 2 bits give one full byte, then
      // the fifth shifted left by 6.
      if (bits > 0) out.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
      continue;
    }
    for (std::uint32_t x = 0; x < r.width; ++x) {
      const auto s = r.samples(x, y);
      for (int c = 0; c < channels; ++c) {
        if (r.bit_depth == 16) {
          std::uint8_t b[2];
          std::memcpy(b, &s[static_cast<std::size_t>(c)], 2);
          out.insert(out.end(), b, b + 2);
        } else {
          out.push_back(static_cast<std::uint8_t>(s[static_cast<std::size_t>(c)]));
        }
      }
    }
  }
  return out;
}

}  // namespace

// Settings go into the context first, then the whole picture is encoded in one call to a buffer
// that libspng allocates.
Bytes EncodePng(const PngRecipe& r) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  Require(ctx != nullptr, "spng_ctx_new");
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = r.width;
  ihdr.height = r.height;
  ihdr.bit_depth = static_cast<std::uint8_t>(r.bit_depth);
  ihdr.color_type = static_cast<std::uint8_t>(r.color_type);
  ihdr.interlace_method = r.interlaced ? 1 : 0;
  Require(spng_set_ihdr(ctx, &ihdr) == 0, "spng_set_ihdr");
  if (!r.palette.empty()) {
    spng_plte plte{};
    plte.n_entries = static_cast<std::uint32_t>(r.palette.size());
    for (std::size_t i = 0; i < r.palette.size(); ++i) {
      plte.entries[i] = {r.palette[i].red, r.palette[i].green, r.palette[i].blue, 255};
    }
    Require(spng_set_plte(ctx, &plte) == 0, "spng_set_plte");
  }
  // One structure serves all colour types: per-entry alpha for palettes, one grey value or one
  // red, green, blue triple for the others. Grey and red both come from the first sample, so the
  // recipe needs no separate field.
  if (!r.palette_alpha.empty() || r.transparent) {
    spng_trns trns{};
    trns.n_type3_entries = static_cast<std::uint32_t>(r.palette_alpha.size());
    for (std::size_t i = 0; i < r.palette_alpha.size(); ++i)
      trns.type3_alpha[i] = r.palette_alpha[i];
    if (r.transparent) {
      trns.gray = (*r.transparent)[0];
      trns.red = (*r.transparent)[0];
      trns.green = (*r.transparent)[1];
      trns.blue = (*r.transparent)[2];
    }
    Require(spng_set_trns(ctx, &trns) == 0, "spng_set_trns");
  }
  // A copy, because the library's structure wants a pointer to non-const data and the recipe is
  // const. It lives until the function returns, well past the encoding.
  Bytes exif = r.exif;
  if (!exif.empty()) {
    spng_exif e{exif.size(), reinterpret_cast<char*>(exif.data())};
    Require(spng_set_exif(ctx, &e) == 0, "spng_set_exif");
  }
  char unknown_data[] = "made by a test";
  // The lower-case first letter marks the chunk as ancillary, so a decoder that does not know it
  // may skip it. Its 15 bytes include the text's closing zero.
  spng_unknown_chunk unknown{
      {'t', 'e', 's', 't'}, sizeof unknown_data, unknown_data, SPNG_AFTER_IHDR};
  if (r.unknown_chunk) Require(spng_set_unknown_chunks(ctx, &unknown, 1) == 0, "unknown chunk");
  const Bytes rows = PackPngRows(r);
  // SPNG_FMT_PNG says the rows already have the depth and channels of the header, so their total
  // size must match it. They hold the full picture from top to bottom even when the output is
  // interlaced. Finalizing adds the end chunk.
  Require(spng_encode_image(ctx, rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0,
          "spng_encode_image");
  std::size_t size = 0;
  int error = 0;
  void* buffer = spng_get_png_buffer(ctx, &size, &error);
  Require(buffer != nullptr, "spng_get_png_buffer");
  // The buffer now belongs to this function and came from malloc, hence the copy and the plain
  // free.
  Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + size);
  std::free(buffer);
  spng_ctx_free(ctx);
  return out;
}

// The order of the settings matters, since several libjpeg calls overwrite what earlier ones set.
// The standard error manager prints a fatal error and exits the process, where Require would
// throw.
Bytes EncodeJpeg(const JpegRecipe& r) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = r.width;
  c.image_height = r.height;
  c.input_components = r.channels;
  c.in_color_space = r.channels == 1 ? JCS_GRAYSCALE : r.channels == 3 ? JCS_RGB : JCS_CMYK;
  // Derives its defaults from the input colour space, so it comes after that field and before
  // every change below.
  jpeg_set_defaults(&c);
  if (r.channels == 4) {
    jpeg_set_colorspace(&c, r.ycck ? JCS_YCCK : JCS_CMYK);
    // jpeg_set_colorspace sets this flag itself, so the recipe's choice has to come after it.
    c.write_Adobe_marker = r.adobe_marker ? TRUE : FALSE;
  }
  jpeg_set_quality(&c, r.quality, TRUE);
  // Component 0 alone gets the recipe's factors. With colour input the chroma components stay at 1
  // x 1, so 2 and 2 here halve the chroma both ways, and 2 and 1 halve it across only.
  c.comp_info[0].h_samp_factor = r.luma_h;
  c.comp_info[0].v_samp_factor = r.luma_v;
  // Builds its list of scans from the components and colour space, which therefore have to be
  // settled by now.
  if (r.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // Extra markers may be written only between the start of compression and the first scanline. The
  // EXIF block follows a six-byte signature, which ExifWithOrientation does not include.
  if (!r.exif.empty()) {
    Bytes app1 = {'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), r.exif.begin(), r.exif.end());
    jpeg_write_marker(&c, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
  }
  Bytes row(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.channels));
  // jpeg_write_scanlines advances next_scanline, which both ends this loop and selects the row to
  // sample.
  while (c.next_scanline < c.image_height) {
    for (std::uint32_t x = 0; x < r.width; ++x) {
      const auto s = r.samples(x, c.next_scanline);
      for (int k = 0; k < r.channels; ++k) {
        row[x * static_cast<std::size_t>(r.channels) + static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(s[static_cast<std::size_t>(k)]);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // Buffer and size are final only after jpeg_finish_compress; the library may have replaced the
  // buffer while it grew.
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// Decodes to RGB at 1/reduction of the size, in libjpeg's own scaling. Sizes round up: a picture
// 17 wide reduced by 8 comes out 3 wide.
std::vector<RgbColor> DecodeJpegReference(const Bytes& jpeg, unsigned reduction) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr errors{};
  d.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  // Reading the header fills in default output settings, so these changes belong after it and
  // before decompression starts, which fixes the output size.
  d.out_color_space = JCS_RGB;
  d.scale_num = 1;
  d.scale_denom = reduction;
  jpeg_start_decompress(&d);
  std::vector<RgbColor> out(static_cast<std::size_t>(d.output_width) * d.output_height);
  while (d.output_scanline < d.output_height) {
    // Decodes straight into the result, which needs RgbColor to be exactly three bytes in the
    // order red, green, blue.
    JSAMPROW row[1] = {reinterpret_cast<JSAMPLE*>(
        out.data() + static_cast<std::size_t>(d.output_scanline) * d.output_width)};
    jpeg_read_scanlines(&d, row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return out;
}

namespace {

// The output callback of giflib: UserData is the Bytes pointer given to EGifOpen. Returning fewer
// than `count` would be taken as a write error.
int WriteGif(GifFileType* gif, const GifByteType* data, int count) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + count);
  return count;
}

// An empty list gives null, which means no colour table. Otherwise the length must suit giflib: 2,
// 4 or 256 colours work, 3 throw.
ColorMapObject* MakeMap(const std::vector<RgbColor>& colors) {
  if (colors.empty()) return nullptr;
  std::vector<GifColorType> entries;
  for (const RgbColor& c : colors) entries.push_back({c.red, c.green, c.blue});
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(entries.size()), entries.data());
  Require(map != nullptr, "GifMakeMapObject (a power of two colours)");
  return map;
}

}  // namespace

Bytes EncodeGif(const GifRecipe& r) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, &WriteGif, &error);
  Require(gif != nullptr, "EGifOpen");
  // Has to precede the screen descriptor, as the version is in the file's first bytes. Graphics
  // control extensions belong to GIF89a.
  EGifSetGifVersion(gif, true);
  ColorMapObject* global = MakeMap(r.palette);
  Require(EGifPutScreenDesc(gif, static_cast<int>(r.width), static_cast<int>(r.height), 8, 0,
                            global) == GIF_OK,
          "EGifPutScreenDesc");
  // giflib keeps its own copy of the map, so this one is released at once; null is accepted too.
  GifFreeMapObject(global);
  for (const GifFrame& f : r.frames) {
    GraphicsControlBlock control{};
    // Set for every frame, because a zeroed block would make index 0 transparent; giflib takes -1
    // as no transparent colour.
    control.TransparentColor = f.transparent;
    GifByteType block[4];
    EGifGCBToExtension(&control, block);
    // The extension applies to the image that follows it, so it is written before the image
    // descriptor.
    Require(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block) == GIF_OK, "GCB");
    ColorMapObject* local = MakeMap(f.local_palette);
    Require(EGifPutImageDesc(gif, static_cast<int>(f.left), static_cast<int>(f.top),
                             static_cast<int>(f.width), static_cast<int>(f.height), f.interlaced,
                             local) == GIF_OK,
            "EGifPutImageDesc");
    GifFreeMapObject(local);
    std::vector<std::uint32_t> order;
    // giflib stores lines in the order they are given, so interlacing is done here in four passes.
    // A height of 10 gives rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    if (f.interlaced) {
      const std::uint32_t start[] = {0, 4, 2, 1};
      const std::uint32_t step[] = {8, 8, 4, 2};
      for (int p = 0; p < 4; ++p) {
        for (std::uint32_t y = start[p]; y < f.height; y += step[p]) order.push_back(y);
      }
    } else {
      for (std::uint32_t y = 0; y < f.height; ++y) order.push_back(y);
    }
    std::vector<GifPixelType> line(f.width);
    for (std::uint32_t y : order) {
      for (std::uint32_t x = 0; x < f.width; ++x)
        line[x] = static_cast<GifPixelType>(f.samples(x, y)[0]);
      Require(EGifPutLine(gif, line.data(), static_cast<int>(f.width)) == GIF_OK, "EGifPutLine");
    }
  }
  // Writes the trailer and frees the handle; `out` is a complete file only from here on.
  Require(EGifCloseFile(gif, &error) == GIF_OK, "EGifCloseFile");
  return out;
}

namespace {

// Lays the picture out as four bytes per pixel without row padding, hence the stride of w * 4 at
// the callers. Samples keep their low 8 bits, so they should lie within 0 to 255.
Bytes Rgba(std::uint32_t width, std::uint32_t height, const Samples& samples) {
  Bytes rgba;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      for (std::uint16_t v : samples(x, y)) rgba.push_back(static_cast<std::uint8_t>(v));
    }
  }
  return rgba;
}

}  // namespace

std::vector<RgbColor> DecodeWebpReference(const Bytes& webp, int width, int height) {
  WebPDecoderConfig config;
  Require(WebPInitDecoderConfig(&config) != 0, "WebPInitDecoderConfig");
  int whole_width = 0, whole_height = 0;
  Require(WebPGetInfo(webp.data(), webp.size(), &whole_width, &whole_height) != 0, "WebPGetInfo");
  // Scaling is switched on only for a different size, so a full-size request gets the plain
  // decoded pixels.
  if (width != whole_width || height != whole_height) {
    config.options.use_scaling = 1;
    config.options.scaled_width = width;
    config.options.scaled_height = height;
  }
  config.output.colorspace = MODE_RGBA;
  Require(WebPDecode(webp.data(), webp.size(), &config) == VP8_STATUS_OK, "WebPDecode");
  std::vector<RgbColor> out;
  for (int y = 0; y < height; ++y) {
    // The stride may be larger than width * 4, so each row's start is computed anew. Alpha is
    // dropped, not blended.
    const std::uint8_t* p =
        config.output.u.RGBA.rgba +
        static_cast<std::size_t>(y) * static_cast<std::size_t>(config.output.u.RGBA.stride);
    for (int x = 0; x < width; ++x, p += 4) out.push_back({p[0], p[1], p[2]});
  }
  WebPFreeDecBuffer(&config.output);
  return out;
}

Bytes EncodeWebp(const WebpRecipe& r) {
  const int w = static_cast<int>(r.width);
  const int h = static_cast<int>(r.height);
  Bytes out;
  // A second frame selects the animation encoder, which is lossless whatever the recipe's
  // `lossless` says.
  if (r.second_frame) {
    WebPAnimEncoderOptions options;
    Require(WebPAnimEncoderOptionsInit(&options) != 0, "anim options");
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(w, h, &options);
    Require(encoder != nullptr, "WebPAnimEncoderNew");
    WebPConfig config;
    Require(WebPConfigInit(&config) != 0, "WebPConfigInit");
    config.lossless = 1;
    int timestamp = 0;
    for (const Samples* frame : {&r.samples, &r.second_frame}) {
      WebPPicture picture;
      Require(WebPPictureInit(&picture) != 0, "WebPPictureInit");
      // Must be set before the import, which would otherwise convert the pixels to YUV and lose
      // colour detail.
      picture.use_argb = 1;
      picture.width = w;
      picture.height = h;
      const Bytes rgba = Rgba(r.width, r.height, *frame);
      Require(WebPPictureImportRGBA(&picture, rgba.data(), w * 4) != 0, "import");
      Require(WebPAnimEncoderAdd(encoder, &picture, timestamp, &config) != 0, "add frame");
      WebPPictureFree(&picture);
      timestamp += 100;
    }
    // The null frame ends the animation and gives the last picture its duration: frames start at 0
    // and 100 ms, and the end is at 200.
    Require(WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr) != 0, "end");
    WebPData data;
    WebPDataInit(&data);
    Require(WebPAnimEncoderAssemble(encoder, &data) != 0, "assemble");
    out.assign(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
  } else {
    const Bytes rgba = Rgba(r.width, r.height, r.samples);
    std::uint8_t* encoded = nullptr;
    // Both calls return 0 on failure and otherwise allocate `encoded`, which WebPFree releases.
    // The lossy one uses quality 90.
    const std::size_t size = r.lossless ? WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &encoded)
                                        : WebPEncodeRGBA(rgba.data(), w, h, w * 4, 90, &encoded);
    Require(size > 0, "WebPEncode");
    out.assign(encoded, encoded + size);
    WebPFree(encoded);
  }
  if (r.exif.empty()) return out;
  WebPMux* mux = WebPMuxNew();
  const WebPData image{out.data(), out.size()};
  // The last argument makes the muxer copy the data, so `out` can be overwritten with the
  // assembled file below.
  Require(WebPMuxSetImage(mux, &image, 1) == WEBP_MUX_OK, "WebPMuxSetImage");
  const WebPData exif{r.exif.data(), r.exif.size()};
  Require(WebPMuxSetChunk(mux, "EXIF", &exif, 1) == WEBP_MUX_OK, "WebPMuxSetChunk");
  WebPData assembled;
  WebPDataInit(&assembled);
  Require(WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK, "WebPMuxAssemble");
  out.assign(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  WebPMuxDelete(mux);
  return out;
}

namespace {

// A TIFF file written into memory.
struct MemoryFile {
  Bytes bytes;
  // Position of the next read or write; a seek may put it past the end.
  std::uint64_t at = 0;
};

tmsize_t MemRead(thandle_t h, void* out, tmsize_t n) {
  auto& f = *static_cast<MemoryFile*>(h);
  // At or past the end nothing is left and the read returns 0. With 10 bytes, position 8 and a
  // request for 4, it returns 2.
  const std::uint64_t left = f.at < f.bytes.size() ? f.bytes.size() - f.at : 0;
  const std::size_t k =
      static_cast<std::size_t>(std::min<std::uint64_t>(left, static_cast<std::uint64_t>(n)));
  std::memcpy(out, f.bytes.data() + f.at, k);
  f.at += k;
  return static_cast<tmsize_t>(k);
}
tmsize_t MemWrite(thandle_t h, void* data, tmsize_t n) {
  auto& f = *static_cast<MemoryFile*>(h);
  const std::size_t k = static_cast<std::size_t>(n);
  // Grows the file only when the write passes its end, so going back to fill in an offset keeps
  // the rest. A gap left by a seek becomes zeros.
  if (f.at + k > f.bytes.size()) f.bytes.resize(static_cast<std::size_t>(f.at + k));
  std::memcpy(f.bytes.data() + f.at, data, k);
  f.at += k;
  return n;
}
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  auto& f = *static_cast<MemoryFile*>(h);
  // A backward step arrives as a large unsigned number, and the sum wraps round to the right
  // position.
  f.at = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f.at : f.bytes.size()) + off;
  return f.at;
}
// Nothing to release: the MemoryFile belongs to EncodeTiff.
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes.size(); }
// Returning 0 declines memory mapping, so libtiff uses the read callback and MemUnmap has nothing
// to undo.
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

// Writes one complete page, tags first and pixels after. It sets every tag itself, so it can be
// called again on the same handle for another page.
void WriteTiffPage(TIFF* t, const TiffRecipe& r) {
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, r.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, r.height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, r.bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, r.channels);
  // A palette wins over CMYK, and CMYK over the channel count; one or two channels without either
  // are greyscale with 0 as black.
  const int photometric = !r.palette.empty() ? PHOTOMETRIC_PALETTE
                          : r.cmyk           ? PHOTOMETRIC_SEPARATED
                          : r.channels >= 3  ? PHOTOMETRIC_RGB
                                             : PHOTOMETRIC_MINISBLACK;
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
  if (!r.palette.empty()) {
    // libtiff reads 2^bits entries from each table, so an 8-bit picture needs all 256 even with a
    // shorter palette; the unused ones stay black. Entries are 16 bits wide, and the factor 257
    // maps 255 to 65535.
    std::vector<std::uint16_t> red(256), green(256), blue(256);
    for (std::size_t i = 0; i < r.palette.size() && i < 256; ++i) {
      red[i] = static_cast<std::uint16_t>(r.palette[i].red * 257);
      green[i] = static_cast<std::uint16_t>(r.palette[i].green * 257);
      blue[i] = static_cast<std::uint16_t>(r.palette[i].blue * 257);
    }
    TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, r.compression);
  TIFFSetField(t, TIFFTAG_ORIENTATION, r.orientation);
  // This setting belongs to the JPEG codec and is known only once the compression is set.
  if (r.compression == COMPRESSION_JPEG) TIFFSetField(t, TIFFTAG_JPEGQUALITY, 100);
  // RGB has three colour channels, so a fourth must be declared as extra, here alpha not
  // multiplied into the colours. In CMYK the fourth is an ink.
  if (r.channels == 4 && !r.cmyk) {
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  const std::size_t sample_bytes = r.bits == 16 ? 2 : 1;
  // Appends one pixel's samples. 16-bit values go in the machine's byte order, as libtiff expects
  // of its callers; any other depth takes one byte per sample.
  auto put = [&](Bytes& buf, std::uint32_t x, std::uint32_t y) {
    const auto s = r.samples(x, y);
    for (int c = 0; c < r.channels; ++c) {
      const std::uint16_t v = s[static_cast<std::size_t>(c)];
      if (sample_bytes == 2) {
        std::uint8_t b[2];
        std::memcpy(b, &v, 2);
        buf.insert(buf.end(), b, b + 2);
      } else {
        buf.push_back(static_cast<std::uint8_t>(v));
      }
    }
  };
  if (r.tile > 0) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, r.tile);
    TIFFSetField(t, TIFFTAG_TILELENGTH, r.tile);
    for (std::uint32_t ty = 0; ty < r.height; ty += r.tile) {
      for (std::uint32_t tx = 0; tx < r.width; tx += r.tile) {
        Bytes tile;
        for (std::uint32_t y = ty; y < ty + r.tile; ++y) {
          for (std::uint32_t x = tx; x < tx + r.tile; ++x) {
            // Tiles are stored whole, so those at the edges repeat the last column and row. With
            // width 20 and tiles of 16, columns 20 to 31 of the second tile copy column 19.
            put(tile, std::min(x, r.width - 1), std::min(y, r.height - 1));
          }
        }
        Require(TIFFWriteEncodedTile(t, TIFFComputeTile(t, tx, ty, 0, 0), tile.data(),
                                     static_cast<tmsize_t>(tile.size())) >= 0,
                "TIFFWriteEncodedTile");
      }
    }
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, r.rows_per_strip);
    for (std::uint32_t y = 0; y < r.height; ++y) {
      Bytes row;
      for (std::uint32_t x = 0; x < r.width; ++x) put(row, x, y);
      Require(TIFFWriteScanline(t, row.data(), y, 0) == 1, "TIFFWriteScanline");
    }
  }
  // Finishes the page and leaves the handle with an empty directory for the next one.
  Require(TIFFWriteDirectory(t) == 1, "TIFFWriteDirectory");
}

}  // namespace

Bytes EncodeTiff(const TiffRecipe& r) {
  // libtiff holds a pointer to this object until TIFFClose, so it has to outlive the handle.
  MemoryFile file;
  TIFF* t = TIFFClientOpen("fixture", "w", &file, &MemRead, &MemWrite, &MemSeek, &MemClose,
                           &MemSize, &MemMap, &MemUnmap);
  Require(t != nullptr, "TIFFClientOpen");
  WriteTiffPage(t, r);
  if (r.second_page) {
    TiffRecipe second = r;
    // Same format and size as the first page but all samples zero, so a test can tell which page
    // was read.
    second.samples = [](std::uint32_t, std::uint32_t) { return std::array<std::uint16_t, 4>{}; };
    WriteTiffPage(t, second);
  }
  // Closing flushes what is still buffered, so the bytes are taken only afterwards.
  TIFFClose(t);
  return file.bytes;
}

// Builds the smallest useful EXIF block, 26 bytes: a TIFF header and one directory with one entry.
// The orientation is not checked, so values outside 1 to 8 can be written too.
Bytes ExifWithOrientation(int orientation, bool big_endian) {
  // Writes 0x0112 as 01 12 in big-endian order and as 12 01 in little-endian order; u32 orders its
  // two halves the same way.
  auto u16 = [&](Bytes& b, std::uint32_t v) {
    if (big_endian) {
      b.push_back(static_cast<std::uint8_t>(v >> 8)), b.push_back(static_cast<std::uint8_t>(v));
    } else {
      b.push_back(static_cast<std::uint8_t>(v)), b.push_back(static_cast<std::uint8_t>(v >> 8));
    }
  };
  auto u32 = [&](Bytes& b, std::uint32_t v) {
    if (big_endian) {
      u16(b, v >> 16), u16(b, v & 0xFFFF);
    } else {
      u16(b, v & 0xFFFF), u16(b, v >> 16);
    }
  };
  Bytes b = big_endian ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
  u16(b, 42);
  // The directory's offset from the start of the block, right behind this 8-byte header.
  u32(b, 8);       // the first directory
  u16(b, 1);       // one entry
  u16(b, 0x0112);  // orientation
  u16(b, 3);       // SHORT
  u32(b, 1);
  // A SHORT sits in the first two bytes of the four-byte value field in either byte order. One
  // 32-bit write would put it in the last two for big-endian.
  u16(b, static_cast<std::uint32_t>(orientation));
  u16(b, 0);
  u32(b, 0);  // no next directory
  return b;
}

// A size beyond the end leaves the bytes whole and adds no padding.
Bytes CutTo(Bytes bytes, std::size_t size) {
  bytes.resize(std::min(size, bytes.size()));
  return bytes;
}

Bytes Flipped(Bytes bytes, std::size_t offset) {
  // Inverts all eight bits, so the byte is sure to change; an offset past the end throws
  // std::out_of_range.
  bytes.at(offset) ^= 0xFF;
  return bytes;
}

// Finds the first match in the raw bytes, whatever part of the file it lies in, or returns
// SIZE_MAX.
std::size_t FindBytes(const Bytes& bytes, std::string_view tag) {
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::size_t at = all.find(tag);
  return at == std::string_view::npos ? SIZE_MAX : at;
}

// Changes the size a PNG claims and leaves its pixel data alone. The checksum is renewed, so a
// reader sees a valid header rather than a damaged chunk.
Bytes WithPngSize(Bytes png, std::uint32_t width, std::uint32_t height) {
  const std::size_t ihdr = FindBytes(png, "IHDR");
  Require(ihdr != SIZE_MAX, "no IHDR");
  for (int i = 0; i < 4; ++i) {
    // The width follows the four letters of the chunk type and the height follows the width, both
    // high byte first: 300 becomes 00 00 01 2C.
    png[ihdr + 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    png[ihdr + 8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  // The checksum covers the chunk type and its 13 data bytes but not the length before them, so it
  // is stored 17 bytes after the type's start.
  const uLong crc = crc32(0, png.data() + ihdr, 4 + 13);
  for (int i = 0; i < 4; ++i) {
    png[ihdr + 17 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  }
  return png;
}

}  // namespace tessark
