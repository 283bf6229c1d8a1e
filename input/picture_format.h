// Telling a picture's format by its first bytes, never by its file's name:
// a PNG named x.jpg is a PNG, and a text file named x.png is no picture.
#pragma once

#include "platform/byte_source.h"

namespace tessark {

enum class PictureFormat { kUnknown, kBmp, kPng, kJpeg, kGif, kWebp, kTiff };

// The format whose signature starts `source`; kUnknown when none does.
// Throws what the source throws on a read error.
PictureFormat SniffPictureFormat(const ByteSource& source);

// "BMP", "PNG", "JPEG", "GIF", "WebP", "TIFF"; "unknown" for kUnknown.
const char* PictureFormatName(PictureFormat format);

}  // namespace tessark
