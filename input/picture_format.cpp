/*
 * Tells a picture's format from its first bytes, whatever the file is called, and gives each
 * format its display name. The start of the source is read once and held against a table of
 * signatures, where the first match wins; no match gives kUnknown.
 */
#include "input/picture_format.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace tessark {
namespace {

struct Signature {
  PictureFormat format;
  std::size_t offset;
  // The sv literals keep a signature's zero bytes: "II*\0"sv is four bytes long, where a plain C
  // string would end after three.
  std::string_view bytes;
};

using namespace std::string_view_literals;

// WebP is a RIFF file whose form type at byte 8 is "WEBP"; both halves must
// match (the size between them is the file's own).
constexpr Signature kSignatures[] = {
    {PictureFormat::kBmp, 0, "BM"sv},
    {PictureFormat::kPng, 0, "\x89PNG\r\n\x1A\n"sv},
    {PictureFormat::kJpeg, 0, "\xFF\xD8\xFF"sv},
    {PictureFormat::kGif, 0, "GIF87a"sv},
    {PictureFormat::kGif, 0, "GIF89a"sv},
    {PictureFormat::kWebp, 8, "WEBP"sv},
    {PictureFormat::kTiff, 0, "II*\0"sv},
    {PictureFormat::kTiff, 0, "MM\0*"sv},
    {PictureFormat::kTiff, 0, "II+\0"sv},  // BigTIFF
    {PictureFormat::kTiff, 0, "MM\0+"sv},
};

// As far as the furthest signature reaches: WebP's four bytes at offset 8. One that reaches
// further needs this raised, or it can never match.
constexpr std::size_t kSniffBytes = 12;

}  // namespace

PictureFormat SniffPictureFormat(const ByteSource& source) {
  char head[kSniffBytes] = {};
  const std::size_t got = source.ReadAt(0, head, sizeof head);
  // Only the bytes really read count, so the zeros left in `head` by a short file cannot complete
  // a signature.
  const std::string_view bytes(head, got);
  for (const Signature& s : kSignatures) {
    // The length is tested first, since substr throws for an offset past the end.
    if (bytes.size() >= s.offset + s.bytes.size() &&
        bytes.substr(s.offset, s.bytes.size()) == s.bytes &&
        (s.format != PictureFormat::kWebp || bytes.starts_with("RIFF"))) {
      return s.format;
    }
  }
  return PictureFormat::kUnknown;
}

const char* PictureFormatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::kBmp:
      return "BMP";
    case PictureFormat::kPng:
      return "PNG";
    case PictureFormat::kJpeg:
      return "JPEG";
    case PictureFormat::kGif:
      return "GIF";
    case PictureFormat::kWebp:
      return "WebP";
    case PictureFormat::kTiff:
      return "TIFF";
    case PictureFormat::kUnknown:
      break;
  }
  return "unknown";
}

}  // namespace tessark
