// The command line of the tool: what it was asked to do, or the text to
// print instead (help, version, a usage error) and the exit status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "input/pixel_limit.h"
#include "core/scale.h"
#include "core/palette.h"
#include "core/picture_writer.h"
#include "core/scale.h"
#include "core/tone.h"

namespace tessark {

// Exit statuses: all converted, some failed, the command line was wrong.
inline constexpr int kExitConverted = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;

// The name that starts every message of the tool about a file or its
// command line: "tessark: cat.bmp: not a picture file".
inline constexpr const char kProgramName[] = "tessark";

// The tool's --max-pixels unless told: 2^28, 16384 x 16384, so that the
// largest photos phones take (200 megapixels, 16320 x 12240) convert. The
// dialog program keeps kDefaultMaxPixels, what its Windows loader loads.
inline constexpr std::uint64_t kToolMaxPixels = std::uint64_t{1} << 28;

// -j: the most files converted at once that may be asked for.
inline constexpr unsigned kMaxJobs = 256;

// The default -j on a machine of `processors` processors (0: unknown): one
// file per processor, every core busy (500 photos on an idle machine of 15
// cores took 0.6 of the time at -j 15 that they took at -j 8), from 1 up to
// kMaxJobs.
constexpr unsigned DefaultJobs(unsigned processors) {
  return processors < 1 ? 1 : processors > kMaxJobs ? kMaxJobs : processors;
}

// The name that stands for standard input (as FILE) or output (as -o).
inline constexpr const char kStandardStreamName[] = "-";

// --color=WHEN. kAuto colours when standard output is a terminal, TERM is
// not "dumb" and NO_COLOR is unset or empty.
enum class ColorWhen { kNever, kAuto, kAlways };

// --background: the terminal's background, which plain text and coloured
// characters are drawn for. kAuto asks the terminal, when the text goes to
// it (look.h); a file or a pipe is drawn for light paper.
enum class Background { kAuto, kDark, kLight };

struct Options {
  std::vector<std::string> files;
  std::optional<std::string> output;  // "-" for standard output
  ScaleRequest scale;                 // no width and no height: one character per pixel
  bool invert = false;  // light text on a dark background: -i or --background=dark
  Background background = Background::kAuto;
  std::string ramp;  // darkest first
  bool lf = false;
  ColorWhen color = ColorWhen::kNever;
  ColorMode color_mode = ColorMode::kChars;
  SymbolSets symbol_sets = kSymbolDefaultSets;  // --symbols
  bool shape = false;                           // --shape
  std::optional<ColorDepth> colors;  // unset: from COLORTERM (24-bit in HTML)
  bool fit = false;                  // fit a box even where the output is no terminal
  bool no_fit = false;               // one character per pixel on a terminal too
  ToneRequest tone;
  bool dither = false;
  bool html = false;
  bool stats = false;
  std::uint64_t max_pixels = kToolMaxPixels;     // for compressed pictures
  bool no_orient = false;                        // keep the stored order, whatever EXIF says
  bool exact_scale = false;                      // decode whole before scaling, never shrunk
  unsigned jobs = 0;                             // files converted at once; 0: the default
  bool verbose = false;                          // a line on standard error per file written
  bool recursive = false;                        // a folder's subfolders too
  bool follow_links = false;                     // links to folders entered in a walk
  std::optional<std::string> output_dir;         // the texts go there, mirroring the folders
  bool keep_extension = false;                   // a.png gives a.png.txt
  std::optional<std::string> files_from;         // a list of names, "-" for standard input
  bool null_separated = false;                   // the list's names end with NUL

  bool scaled() const { return scale.width.has_value() || scale.height.has_value(); }
};

struct CommandLine {
  bool run = false;  // convert `options`; otherwise print and exit
  Options options;
  int exit_code = kExitConverted;
  std::string out;    // for standard output (help, version)
  std::string error;  // for standard error (a usage error)
};

// Reads the arguments (argv[0] is the program). Never throws for a bad
// command line: that is a CommandLine with exit code kExitUsage.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// "tessark <version>".
std::string VersionText();

// The value name of the options that take a file's path (-o).
inline constexpr const char kPathValueName[] = "PATH";
// The value name of the options that take a folder's path (--output-dir).
inline constexpr const char kFolderValueName[] = "DIR";

// One entry of the command line's option table, as --help shows it.
struct OptionEntry {
  std::vector<std::string> short_names;  // without the dash: "w"
  std::vector<std::string> long_names;   // without the dashes: "width"
  bool positional = false;               // FILE
  bool takes_value = false;              // --width N, and every positional
  bool value_optional = false;           // --color or --color=WHEN, never --color WHEN
  std::string value_name;                // "N", kPathValueName, "FILE"; may be empty
  std::vector<std::string> choices;      // the only values taken (--color-mode: blocks, ...)
  std::string description;
};

// Every option and positional of the command line, in the order of --help,
// from the same declarations that ParseCommandLine reads: what the shell
// completions are made of.
std::vector<OptionEntry> OptionTable();

}  // namespace tessark
