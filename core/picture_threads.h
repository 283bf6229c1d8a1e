// How one large picture converted to a file is shared out (the fixed-size
// rows of plain text, core/fixed_rows_writer.h): how many threads, and how
// much of the picture each takes at a time.
#pragma once

#include <cstddef>

namespace tessark {

// The most threads for one picture. Past six, more only contend for the one
// new file's writes: whole runs of the tool on 4000 x 4000, a new process
// each time and compared in interleaved rounds, took 0.94 of the time of
// four threads on six, and 1.04 on eight (15 cores); the in-process curve
// is bench/picture_threads_bench.cpp's.
constexpr unsigned kPictureThreads = 6;

// About what one band's input takes. Half a MiB rather than one: a fresh
// process first touches each thread's buffers page by page, which cost more
// than the extra reads (0.91 of the time of 1 MiB bands on six threads, in
// the same runs; 256 KiB gave 0.93, 128 KiB 1.05).
constexpr std::size_t kPictureBlockBytes = std::size_t{512} << 10;

}  // namespace tessark
