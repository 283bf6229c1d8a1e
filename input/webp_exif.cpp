#include "input/webp_exif.h"

#include <cstdint>
#include <cstring>

#include "input/little_endian.h"

namespace tessark {
namespace {

constexpr std::uint64_t kChunkHeaderBytes = 8;
constexpr std::uint64_t kVp8xPayloadBytes = 10;
constexpr std::uint64_t kAnimPayloadBytes = 6;
// The largest chunk payload libwebp reads.
constexpr std::uint64_t kMaxPayload = 0xFFFFFFFFULL - kChunkHeaderBytes - 1;

// The VP8X header's flags.
constexpr std::uint8_t kAnimationFlag = 0x02;
constexpr std::uint8_t kExifFlag = 0x08;
constexpr std::uint8_t kAllFlags = 0x3E;  // animation, XMP, EXIF, alpha, ICC

struct Chunk {
  char fourcc[5] = {};
  std::uint64_t payload = 0;  // as stored
  std::uint64_t padded = 0;   // to an even size
};

// The header of the chunk at `at`, where the whole chunk lies before `end`.
bool ReadChunk(const ByteSource& source, std::uint64_t at, std::uint64_t end, Chunk& chunk) {
  if (at > end || end - at < kChunkHeaderBytes) return false;
  std::uint8_t header[kChunkHeaderBytes];
  if (source.ReadAt(at, header, sizeof header) < sizeof header) return false;
  std::memcpy(chunk.fourcc, header, 4);
  chunk.payload = LittleEndian(header + 4, 4);
  if (chunk.payload > kMaxPayload) return false;
  chunk.padded = chunk.payload + (chunk.payload & 1);
  return chunk.padded <= end - at - kChunkHeaderBytes;
}

bool Is(const Chunk& chunk, const char* fourcc) {
  return std::memcmp(chunk.fourcc, fourcc, 4) == 0;
}

}  // namespace

DecodeBuffer FindWebpExif(const ByteSource& source) {
  std::uint8_t head[30];
  if (source.ReadAt(0, head, sizeof head) < sizeof head) return {};
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WEBP", 4) != 0) return {};
  const std::uint64_t riff = LittleEndian(head + 4, 4);
  if (riff < kChunkHeaderBytes || riff > kMaxPayload) return {};
  const std::uint64_t end = riff + kChunkHeaderBytes;
  if (source.size() < end) return {};

  Chunk chunk;
  std::uint64_t at = 12;
  if (!ReadChunk(source, at, end, chunk) || !Is(chunk, "VP8X") ||
      chunk.payload < kVp8xPayloadBytes) {
    return {};
  }
  const std::uint8_t flags = head[20];
  if ((flags & kExifFlag) == 0 || (flags & kAnimationFlag) != 0 || (flags & ~kAllFlags) != 0) {
    return {};
  }
  at += kChunkHeaderBytes + chunk.padded;

  // The demuxer takes the picture as an ALPH chunk straight before a VP8
  // one, or a VP8 or VP8L chunk alone, once, and before any ANIM chunk.
  bool picture = false;
  bool anim = false;
  std::uint64_t exif_at = 0;
  std::uint64_t exif_bytes = 0;
  bool exif = false;
  while (at != end) {
    if (!ReadChunk(source, at, end, chunk)) return {};
    const std::uint64_t next = at + kChunkHeaderBytes + chunk.padded;
    if (Is(chunk, "ALPH") || Is(chunk, "VP8 ") || Is(chunk, "VP8L")) {
      if (picture || anim) return {};
      picture = true;
      if (Is(chunk, "ALPH")) {
        Chunk image;
        if (!ReadChunk(source, next, end, image) || !Is(image, "VP8 ")) return {};
        at = next + kChunkHeaderBytes + image.padded;
        continue;
      }
    } else if (Is(chunk, "ANIM")) {
      if (chunk.padded < kAnimPayloadBytes) return {};
      anim = true;
    } else if (Is(chunk, "ANMF") || Is(chunk, "VP8X")) {
      return {};
    } else if (Is(chunk, "EXIF") && !exif) {
      exif = true;
      exif_at = at + kChunkHeaderBytes;
      exif_bytes = chunk.payload;
    }
    at = next;
  }
  if (!picture || !exif) return {};
  // Within the file, whose size was checked above.
  if (exif_bytes > SIZE_MAX) return {};
  DecodeBuffer payload(static_cast<std::size_t>(exif_bytes));
  if (source.ReadAt(exif_at, payload.data(), payload.size()) < payload.size()) return {};
  return payload;
}

}  // namespace tessark
