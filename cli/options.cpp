/*
 * Turns the program's arguments into a CommandLine, and lists the same options as a table for the
 * shell completions. DeclareCommandLine is the shared base: it declares the options on a CLI11 app
 * and binds them to an Options and a Declared. ParseCommandLine runs the parser over that app,
 * then settles the choices that depend on one another (colour, symbols, background, ramp) and
 * tests the combinations; OptionTable parses nothing and reads the declarations back. Values that
 * need a lookup or a presence test land in Declared first and move to Options after the parse. The
 * checks return at the first problem, so their order decides which message the user sees.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "core/char_map.h"
#include "core/measured_ramp.h"

#ifndef TESSARK_VERSION
// Used when the build defines no version: --version then prints "tessark 0".
#define TESSARK_VERSION "0"
#endif

namespace tessark {

// CLI11 gets this text with the version flag, but the line that --version prints is built from it
// in ParseCommandLine, which adds the newline.
std::string VersionText() { return std::string("tessark ") + TESSARK_VERSION; }

namespace {

// The formats this build reads; the Windows build has no codec libraries.
#ifdef _WIN32
constexpr const char kDescription[] = "Turns Windows bitmaps (.bmp) into character pictures.";
#else
constexpr const char kDescription[] =
    "Turns pictures (BMP, PNG, JPEG, GIF, WebP, TIFF, told by their content) into character "
    "pictures.";
#endif

// The raw string ends at the first closing parenthesis followed by a double quote, so the text may
// hold both characters but not that pair.
constexpr const char kFooter[] =
    R"(Each picture becomes a text file beside it, named up to its last dot
(cat.bmp gives cat.txt, a.b.bmp gives a.b.txt), replacing an existing one
only once the new text is complete. By default the text is
one character per pixel from the ramp "#M@HX$%+/;:=-,. " (dark to light),
with CR LF line ends and no header. Text to a terminal with no size given
fits the terminal's window instead (--no-fit: one character per pixel).

Examples:
  tessark cat.bmp                       write cat.txt
  tessark *.bmp                         convert every BMP picture here
  tessark -R -O texts photos            every picture in photos and below, the
                                        texts in texts/ (photos/a/b.jpg gives
                                        texts/a/b.txt)
  find . -name '*.jpg' -print0 | tessark -0 --files-from -
                                        a batch of any size
  tessark -o - cat.bmp | less           show the text
  tessark -o - cat.bmp                  fit the terminal (text to a terminal
                                        fits its window unless --no-fit)
  tessark --normalize --dither -o - dim.bmp
                                        stretch the contrast, dither the ramp
  tessark --color --color-mode=blocks -o - cat.bmp
                                        a near-photographic picture in colour
  tessark --color --colors=16 --dither -o - cat.bmp
                                        for a terminal of sixteen colours
  tessark --html cat.bmp                cat.html, a web page of the picture
  tessark --ramp '@%#*+=-:. ' --lf cat.bmp
                                        a ramp of your own, Unix line ends
  tessark - < cat.bmp > cat.txt         filter standard input to output
  tessark --stats cat.bmp               count the characters, write nothing
  tessark -j 1 *.bmp                    one file at a time

Exit status: 0 when every file was converted, 1 when any failed, 2 for a
wrong command line.)";

// The finite number that the whole of `text` spells, or nothing (nan, inf,
// trailing characters). strtod rather than from_chars, which not every
// runtime that builds us has for floating point; the program never leaves
// the "C" locale.
std::optional<double> ParseReal(const std::string& text) {
  // strtod skips leading white space, so " 5" would pass the test of the end below if it were not
  // refused here. The cast is needed because isspace is undefined for a negative char.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so a value left by an
  // earlier call would look like an error of this one.
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // Three kinds of bad text end here: "12x" leaves `end` short of the last character, "1e400" sets
  // ERANGE, and "nan" and "inf" are read in full by strtod but are not finite.
  if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// A check for a numeric option that says what is wrong: "abc is not a
// number", "1.5 is not a whole number", or the range the value leaves.
// CLI11 puts the option's name in front.
template <typename T>
CLI::Validator NumberIn(T low, T high) {
  // Written once, when the option is declared, and captured by the lambda as text. The stream's
  // default format gives "0.1 to 10" for the limits 0.1 and 10.0.
  std::ostringstream range;
  range << low << " to " << high;
  // CLI11 takes an empty string from the check as success and any other as the error. The empty
  // second argument leaves the validator without a description, so nothing is appended to the
  // option's value name in --help.
  return CLI::Validator(
      [low, high, range = range.str()](std::string& text) -> std::string {
        // Reading the text as a real number first, even for a whole-number option, is what tells
        // "abc" (no number at all) from "1.5" (a number, but of the wrong kind).
        const std::optional<double> real = ParseReal(text);
        if (!real) return text + " is not a number";
        const std::string outside = text + " is not in the range " + range;
        if constexpr (std::is_floating_point_v<T>) {
          if (*real < low || *real > high) return outside;
        } else {
          T value{};
          // from_chars reads plain decimal digits with at most a minus sign in front, and for an
          // unsigned T not even that. It also stops quietly at the first character it can't use,
          // so `end` has to be tested along with the error.
          const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
          // With T = int32_t and the range 1 to 1000000: "0" is read whole and fails the limits;
          // "1.5" stops at the point and is not whole; "99999999999" is whole but overflows T, so
          // it is out of range. "-1" for an unsigned T can't be read, yet its real value is below
          // 0, so it is out of range too. "1e2" stops at the e and, being whole and positive,
          // falls through to the last message.
          if (error == std::errc() && end == text.data() + text.size()) {
            if (value < low || value > high) return outside;
          } else if (*real != std::floor(*real)) {
            return text + " is not a whole number";
          } else if (error == std::errc::result_out_of_range || *real < 0) {
            return outside;
          } else {
            return text + " is not a whole number in digits";  // +5, 1e2, 0x10
          }
        }
        return {};
      },
      "");
}

// The spellings of the choices of --color, --color-mode and --colors.
const std::map<std::string, ColorWhen> kColorWhens = {
    {"never", ColorWhen::kNever}, {"auto", ColorWhen::kAuto}, {"always", ColorWhen::kAlways}};
// IsMember checks the option against these keys during the parse, which is why the later lookup
// with at() finds its key. ChoicesOf offers the same keys to the completions, so a new spelling is
// added in this one place.
const std::map<std::string, ColorMode> kColorModes = {
    {"chars", ColorMode::kChars},
    {"cells", ColorMode::kCells},
    {"blocks", ColorMode::kBlocks},
    {"symbols", ColorMode::kSymbols}};
// The values are bits that ParseCommandLine joins with |. The names are looked up there one by
// one, since the option takes several of them in one value.
const std::map<std::string, SymbolSets> kSymbolSetNames = {
    {"halves", kSymbolHalves},
    {"quadrants", kSymbolQuadrants},
    {"shades", kSymbolShades},
    {"sextants", kSymbolSextants}};
// A map sorts its keys as text, so the completions list these as 16, 24bit, 256.
const std::map<std::string, ColorDepth> kColorDepths = {
    {"16", ColorDepth::k16}, {"256", ColorDepth::k256}, {"24bit", ColorDepth::k24Bit}};
const std::map<std::string, Background> kBackgrounds = {
    {"auto", Background::kAuto}, {"dark", Background::kDark}, {"light", Background::kLight}};

// The long options whose value may be left out, and the value that a bare
// one means: --color means --color=always. The parser would take the word
// after an option of optional value as that value (--color cat.bmp), so the
// bare form is spelled out before parsing, up to a "--". The short -c is a
// flag of its own, so that it combines with others (-ic).
const std::map<std::string, std::string> kBareValues = {{"color", "always"}, {"colour", "always"}};

// The values an option takes, when it takes only a few words, for the shell
// completions: the spellings above, by the option's long names.
template <typename T>
std::vector<std::string> KeysOf(const std::map<std::string, T>& spellings) {
  // The result is in ascending order of the keys, not in the order in which the map's initializer
  // lists them.
  std::vector<std::string> keys;
  for (const auto& [key, value] : spellings) keys.push_back(key);
  return keys;
}

// The options are matched by name here, apart from their declarations: an option that gains an
// IsMember check also needs a line here, or its entry shows no choices.
std::vector<std::string> ChoicesOf(const std::vector<std::string>& long_names) {
  for (const std::string& name : long_names) {
    if (name == "color" || name == "colour") return KeysOf(kColorWhens);
    if (name == "color-mode" || name == "colour-mode") return KeysOf(kColorModes);
    if (name == "colors" || name == "colours") return KeysOf(kColorDepths);
    if (name == "background") return KeysOf(kBackgrounds);
  }
  // An empty list stands for an option without a fixed set of words.
  return {};
}

// Works on copies of the arguments and leaves argv alone. {"tessark", "--color", "cat.bmp"}
// becomes {"tessark", "--color=always", "cat.bmp"}. In the same way "--color never" asks for
// colour and leaves "never" to be read as a FILE.
std::vector<std::string> SpellOutBareValues(int argc, const char* const* argv) {
  std::vector<std::string> args(argv, argv + argc);
  for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
    if (!args[i].starts_with("--")) continue;
    // The lookup takes everything after the two dashes, so --color=never searches for
    // "color=never", finds nothing and stays as typed.
    const auto bare = kBareValues.find(args[i].substr(2));
    if (bare != kBareValues.end()) args[i] += "=" + bare->second;
  }
  return args;
}

// Returns what is wrong with the ramp, or an empty string. The order of the characters is not
// judged and repeated ones pass; the space, 0x20, is the lowest character allowed.
std::string CheckRamp(const std::string& ramp) {
  if (ramp.size() < 2) return "a ramp needs at least two characters";
  for (char c : ramp) {
    // Holds whether char is signed or not: a byte such as 0xC3 is either negative, and so below
    // 0x20, or 195, and so above 0x7E.
    if (c < 0x20 || c > 0x7E) return "a ramp takes printable ASCII characters only";
  }
  return {};
}

// What makes no sense together, or an empty string.
std::string CheckCombination(const Options& o, bool aspect_given) {
  // Text to standard output may fit a terminal, where the aspect counts.
  const bool to_stdout = !o.stats && (o.output ? *o.output == kStandardStreamName
                                               : std::find(o.files.begin(), o.files.end(),
                                                           kStandardStreamName) != o.files.end());
  // The aspect counts when one side is scaled, when a box is fitted, or when text to standard
  // output may yet be fitted to a terminal. So "-a 3 -o - a.bmp" passes, while adding --no-fit, or
  // naming a file after -o, gets it refused.
  if (aspect_given && !o.scaled() && !o.fit && (!to_stdout || o.no_fit)) {
    return "--aspect needs --width, --height or --fit";
  }
  // Two given sides leave no side for the aspect to work out. With --fit they are the sides of a
  // box instead, so the aspect still matters and the line passes.
  if (aspect_given && o.scale.width && o.scale.height && !o.fit) {
    return "--aspect has no use when both --width and --height are given";
  }
  if (o.fit && o.no_fit) return "--fit and --no-fit ask for opposite things";
  if (o.stats && o.output) return "--stats writes no output, so -o has no use with it";
  if (o.output && o.files.size() > 1) {
    return "-o names one output, but " + std::to_string(o.files.size()) + " files were given";
  }
  // Refused even if the list should hold a single name, because the list is not read at this
  // point.
  if (o.output && o.files_from) return "-o names one output, but --files-from names many";
  if (o.output && o.output_dir) return "-o and --output-dir both say where the text goes";
  if (o.stats && o.output_dir) return "--stats writes no output, so --output-dir has no use with it";
  if (o.null_separated && !o.files_from) return "-0 reads the list of --files-from: add it";
  if (o.files_from && o.files_from->empty()) {
    return "--files-from needs a file name (or - for standard input)";
  }
  if (o.output_dir && o.output_dir->empty()) return "--output-dir needs a folder's name";
  // The list of names and a picture would both be read from the one stream. The test further down
  // catches the other case, "-" given twice as FILE.
  if (o.files_from && *o.files_from == kStandardStreamName &&
      std::find(o.files.begin(), o.files.end(), kStandardStreamName) != o.files.end()) {
    return "standard input (-) can be read only once";
  }
  if (o.output && o.output->empty()) return "-o needs a file name (or - for standard output)";
  if (std::count(o.files.begin(), o.files.end(), kStandardStreamName) > 1) {
    return "standard input (-) can be read only once";
  }
  // A shell passes an empty argument for a quoted variable that is empty, as in tessark "$f".
  for (const std::string& file : o.files) {
    if (file.empty()) return "an empty file name was given";
  }
  return {};
}

// `run` keeps its default of false and `out` stays empty, so a caller can return this as it is and
// nothing is converted. `message` comes without the program's name and without a closing newline.
CommandLine UsageError(const std::string& message) {
  CommandLine result;
  result.exit_code = kExitUsage;
  result.error =
      std::string(kProgramName) + ": " + message + "\nRun 'tessark --help' for more information.\n";
  return result;
}

// What the parse fills in besides Options: the sides as given, and the
// options whose presence the checks after the parse ask about.
struct Declared {
  // Copied to the optional sides of Options only if the option was given. A given 0 is refused by
  // the range check, so this 0 does not reach a scale request.
  std::int32_t width = 0;
  std::int32_t height = 0;
  // The app owns the options behind these pointers, so they are good only while it lives. They are
  // null until DeclareCommandLine has run, and ParseCommandLine calls count() on them without a
  // test.
  CLI::Option* width_option = nullptr;
  CLI::Option* height_option = nullptr;
  CLI::Option* aspect_option = nullptr;
  std::string color_when;   // as given, empty if not
  bool color_flag = false;  // -c
  std::string color_mode;
  std::string color_depth;
  CLI::Option* mode_option = nullptr;
  CLI::Option* depth_option = nullptr;
  CLI::Option* gamma_option = nullptr;
  CLI::Option* ramp_option = nullptr;
  bool measured_ramp = false;
  std::string background;  // as given, empty if not
  std::string symbols;     // as given
  CLI::Option* symbols_option = nullptr;
};

// The whole command line, declared on `app` and bound to `o` and `d`: the
// one table that parsing, --help and the shell completions read.
void DeclareCommandLine(CLI::App& app, Options& o, Declared& d) {
  // The app keeps references to the fields of `o` and `d` and writes through them during the
  // parse, so both must stay in place until it is over. The order of the calls below is the order
  // of the entries in OptionTable.
  app.footer(kFooter);
  app.set_version_flag("-V,--version", VersionText(), "Print the version and exit");
  // FILE is checked after parsing, so that an unknown option is reported as
  // such rather than as a missing FILE.
  app.add_option("FILE", o.files, "Pictures to convert; - reads standard input")->type_name("");
  // Makes CLI11 collect unknown arguments in remaining() instead of throwing, and ParseCommandLine
  // has to refuse them itself.
  app.allow_extras();
  app.add_option("-o,--output", o.output,
                 "Write to PATH instead of beside the input (one FILE only); - writes to "
                 "standard output")
      ->type_name(kPathValueName);
  d.width_option =
      app.add_option("-w,--width", d.width, "Scale to N characters a row (area averaging)")
          ->type_name("N")
          ->check(NumberIn<std::int32_t>(1, kMaxScaledSide));
  d.height_option = app.add_option("-H,--height", d.height, "Scale to N rows (area averaging)")
                        ->type_name("N")
                        ->check(NumberIn<std::int32_t>(1, kMaxScaledSide));
  d.aspect_option =
      app.add_option("-a,--aspect", o.scale.aspect,
                     "Height of a character cell over its width, for the side not given "
                     "(default 2)")
          ->type_name("R")
          ->check(NumberIn(0.1, 10.0));
  app.add_flag("-i,--invert", o.invert,
               "Light text on a dark background: dark pixels get the "
               "lightest character (--background=dark)");
  app.add_option("--background", d.background,
                 "The terminal's background that plain text and coloured characters are drawn "
                 "for: auto (ask the terminal, when the text goes to one; else COLORFGBG; else "
                 "dark; light for a file or a pipe), dark or light")
      ->type_name("BG")
      ->check(CLI::IsMember(kBackgrounds));
  d.ramp_option = app.add_option("-r,--ramp", o.ramp,
                                 "Characters from darkest to lightest (2 or more, printable "
                                 "ASCII)")
                      ->type_name("CHARS");
  app.add_flag("--shape", o.shape,
               "Each character chosen among all printable ASCII for what its shape draws "
               "(2 x 4 pixels a cell, against the blurred picture); plain text or --color-mode=chars");
  app.add_flag("--measured-ramp", d.measured_ramp,
               "The ramp measured in DejaVu Sans Mono: 16 steps evenly spaced in ink, each "
               "the glyph that blurs flattest");
  app.add_flag("--lf", o.lf, "End lines with LF instead of CR LF");
  app.add_option("--color,--colour", d.color_when,
                 "Colour: always (the same as a bare --color or -c), auto (when the text goes to "
                 "a terminal, TERM is not dumb and NO_COLOR is unset) or never")
      ->type_name("WHEN")
      ->check(CLI::IsMember(kColorWhens));
  app.add_flag("-c", d.color_flag, "The same as --color=always");
  d.mode_option =
      app.add_option("--color-mode", d.color_mode,
                     "chars: coloured characters (default); cells: coloured cells with a "
                     "character in contrast; blocks: half blocks, two pixel rows a line; "
                     "symbols: 2 x 4 pixels a cell, its glyph and colours chosen together")
          ->type_name("MODE")
          ->check(CLI::IsMember(kColorModes));
  // No check is attached: the value is a comma-separated list, which ParseCommandLine splits after
  // the parse.
  d.symbols_option =
      app.add_option("--symbols", d.symbols,
                     "The glyphs of --color-mode=symbols, besides the space: halves, quadrants, "
                     "shades and sextants, comma-separated (default halves,quadrants,shades)")
          ->type_name("SETS");
  d.depth_option =
      app.add_option("--colors,--colours", d.color_depth,
                     "16, 256 or 24bit (default: 24bit where COLORTERM is truecolor or 24bit, "
                     "else 256; 24bit in --html)")
          ->type_name("N")
          ->check(CLI::IsMember(kColorDepths));
  app.add_flag("--fit", o.fit,
               "Fit the picture into the terminal's window (or 80 x 24 for a file), "
               "keeping its shape; -w and -H give the box's sides");
  app.add_flag("--no-fit", o.no_fit,
               "One character per pixel on a terminal too, which is otherwise fitted");
  app.add_flag("--normalize,--normalise", o.tone.normalize,
               "Stretch the contrast: the darkest and lightest 0.5% of the pixels clip");
  // Its range is tested after the parse, in ParseCommandLine, so a change of the limits belongs
  // there and in this text.
  d.gamma_option =
      app.add_option("--gamma", o.tone.gamma,
                     "Midtones: above 1 lighter, below 1 darker (0.1 to 10, default 1)")
          ->type_name("G");
  app.add_flag("--dither", o.dither,
               "Diffuse the error of each ramp step (and of each colour at 16 or 256 "
               "colours) to the neighbours");
  app.add_flag("--html", o.html, "Write a self-contained HTML page (FILE.html unless -o)");
  app.add_flag("-s,--stats", o.stats,
               "Report the characters on each ramp step and the output's size; write nothing");
  // The range starts at 1, which keeps 0 in Options::jobs free to mean that -j was not given.
  app.add_option("-j,--jobs", o.jobs, "Convert N files at once (default: one per processor)")
      ->type_name("N")
      ->check(CLI::Range(1u, kMaxJobs));
  // Both limits are 64-bit, so NumberIn compares the value as from_chars read it. A double holds
  // 53 bits and would blur numbers near the top of this range.
  app.add_option("--max-pixels", o.max_pixels,
                 "Refuse compressed pictures of more than N pixels (default " +
                     std::to_string(kToolMaxPixels) + ")")
      ->type_name("N")
      ->check(NumberIn(std::uint64_t{1}, std::numeric_limits<std::uint64_t>::max()));
  app.add_flag("-v,--verbose", o.verbose,
               "Say on standard error what was written: a line for each text file, and at the "
               "end of a batch what it did (as on a terminal)");
  app.add_flag("-R,--recursive", o.recursive,
               "Convert the pictures in the subfolders of a folder given too");
  app.add_flag("-L,--follow-links", o.follow_links,
               "Enter symbolic links to folders in a folder's walk (never into a loop)");
  app.add_option("-O,--output-dir", o.output_dir,
                 "Write the texts into DIR (created), mirroring the folders below each FILE")
      ->type_name(kFolderValueName);
  app.add_flag("--keep-extension", o.keep_extension,
               "Name each text after the whole file name: a.png gives a.png.txt, so that a.png "
               "and a.gif keep a text each");
  app.add_option("--files-from", o.files_from,
                 "Convert the files named in PATH too, one a line (- reads standard input), as "
                 "the list is read")
      ->type_name(kPathValueName);
  app.add_flag("-0,--null", o.null_separated,
               "The names of --files-from end with NUL, as find -print0 writes them");
  app.add_flag("--no-orient", o.no_orient,
               "Keep the stored order of the rows, even where the picture's EXIF orientation "
               "says it was taken turned");
  app.add_flag("--exact-scale", o.exact_scale,
               "Scale from the whole decoded picture, never from one the decoder shrinks "
               "(JPEG, WebP), for the bytes of earlier versions");
}

}  // namespace

std::vector<OptionEntry> OptionTable() {
  // `o` and `d` exist only because the declarations bind to them; nothing is read from either. The
  // entries hold strings of their own, so the table outlives all three locals.
  Options o;
  Declared d;
  CLI::App app(kDescription, kProgramName);
  DeclareCommandLine(app, o, d);
  std::vector<OptionEntry> table;
  for (const CLI::Option* option : app.get_options()) {
    OptionEntry entry;
    entry.short_names = option->get_snames();
    entry.long_names = option->get_lnames();
    entry.positional = !option->nonpositional();
    if (entry.positional) {
      entry.takes_value = true;
      entry.value_name = option->get_name();
    } else if (option->get_expected_max() > 0) {  // flags expect no value
      // The name without the checks that CLI11 appends after a colon.
      const std::string type_name = option->get_type_name();
      // CLI11 gives a checked option's type name as "MODE:" and the check's description. Without a
      // colon find() returns npos, and substr keeps the whole name.
      entry.value_name = type_name.substr(0, type_name.find(':'));
      entry.takes_value = true;
      // One matching long name is enough: --color and --colour are a single option, and so a
      // single entry.
      entry.value_optional =
          std::any_of(entry.long_names.begin(), entry.long_names.end(),
                      [](const std::string& name) { return kBareValues.contains(name); });
      entry.choices = ChoicesOf(entry.long_names);
    }
    entry.description = option->get_description();
    table.push_back(std::move(entry));
  }
  return table;
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  Options o;
  // Set before the parse, so that --ramp overwrites it and its absence leaves it. The default in
  // Options is an empty ramp, which CheckRamp would refuse.
  o.ramp = std::string(kStandardRamp);
  Declared d;
  CLI::App app(kDescription, kProgramName);
  DeclareCommandLine(app, o, d);

  try {
    std::vector<std::string> args = SpellOutBareValues(argc, argv);
    // CLI11's parse of a vector takes the arguments last one first. {"tessark", "-i", "a.bmp"}
    // turns into {"a.bmp", "-i", "tessark"}, and dropping the back element removes the program, so
    // argv must hold at least that.
    std::reverse(args.begin(), args.end());
    args.pop_back();  // the program
    app.parse(args);
  } catch (const CLI::CallForHelp&) {
    // CLI11 reports --help and --version by throwing types derived from ParseError. Their handlers
    // must stay above the general one, or both would come out as usage errors. The exit code keeps
    // its default, kExitConverted.
    CommandLine result;
    result.out = app.help();
    return result;
  } catch (const CLI::CallForVersion&) {
    CommandLine result;
    result.out = VersionText() + "\n";
    return result;
  } catch (const CLI::ParseError& e) {
    return UsageError(e.what());
  }

  // What no option claimed; CLI11 lists the "--" that ends the options
  // among these too, though the arguments after it did go to FILE.
  for (const std::string& extra : app.remaining()) {
    if (extra != "--") return UsageError("unknown option " + extra);
  }
  // An empty FILE list is fine with --files-from, which brings its own names.
  if (o.files.empty() && !o.files_from) return UsageError("FILE is required");
  // Written as a negated "inside the range" because nan compares false with everything: it fails
  // both comparisons and is refused, where a test for below or above would let it through.
  if (d.gamma_option->count() > 0 && !(o.tone.gamma >= 0.1 && o.tone.gamma <= 10.0)) {
    return UsageError("--gamma: " + d.gamma_option->as<std::string>() +
                      " is not a number from 0.1 to 10");
  }
  // The test for empty comes first because at() throws for a key that is not in the map. -c
  // together with --color=always agrees and passes.
  if (d.color_flag && !d.color_when.empty() && kColorWhens.at(d.color_when) != ColorWhen::kAlways) {
    return UsageError("-c and --color=" + d.color_when + " ask for different things");
  }
  if (d.color_flag) d.color_when = "always";
  // A WHEN that was given goes first, so "--colors=16 --color=never" stays without colour.
  if (!d.color_when.empty()) {
    o.color = kColorWhens.at(d.color_when);
  } else if (d.mode_option->count() > 0 || d.depth_option->count() > 0) {
    o.color = ColorWhen::kAlways;  // asking how colour looks asks for colour
  }
  if (!d.color_mode.empty()) o.color_mode = kColorModes.at(d.color_mode);
  if (!d.color_depth.empty()) o.colors = kColorDepths.at(d.color_depth);
  if (d.width_option->count() > 0) o.scale.width = d.width;
  if (d.height_option->count() > 0) o.scale.height = d.height;
  if (d.symbols_option->count() > 0) {
    unsigned sets = 0;
    std::stringstream list(d.symbols);
    // "halves,sextants" gives two rounds. A comma at the end adds no name, but one at the start or
    // two in a row give an empty name, which the lookup refuses.
    for (std::string name; std::getline(list, name, ',');) {
      const auto found = kSymbolSetNames.find(name);
      if (found == kSymbolSetNames.end()) {
        return UsageError("--symbols: " + name + " is not halves, quadrants, shades or sextants");
      }
      sets |= found->second;
    }
    // An empty value runs the loop not once, and `sets` is still 0.
    if (sets == 0) {
      return UsageError("--symbols: name at least one of halves, quadrants, shades, sextants");
    }
    // Reads the mode settled above, so the assignment from d.color_mode has to come before this.
    if (o.color_mode != ColorMode::kSymbols) {
      return UsageError("--symbols chooses the glyphs of --color-mode=symbols");
    }
    o.symbol_sets = static_cast<SymbolSets>(sets);
  }
  if (!d.background.empty()) {
    o.background = kBackgrounds.at(d.background);
    // Here `invert` still means that -i was given. Even --background=auto contradicts it, since
    // the test asks for dark.
    if (o.invert && o.background != Background::kDark) {
      return UsageError("-i and --background=" + d.background + " ask for different things");
    }
  }
  // From these two lines on, `invert` is true exactly when the background is dark. -i must set the
  // background first; in the other order the second line would wipe it out.
  if (o.invert) o.background = Background::kDark;
  o.invert = o.background == Background::kDark;
  if (o.shape) {
    // Needs colour and mode settled. "--shape --color-mode=blocks --color=never" passes, because
    // the mode has no effect without colour.
    if (o.color != ColorWhen::kNever && o.color_mode != ColorMode::kChars) {
      return UsageError("--shape draws plain text or coloured characters (--color-mode=chars)");
    }
    if (o.dither) return UsageError("--shape and --dither: the shape look places its own ink");
    // Asks whether the option was given, since o.ramp holds the standard ramp even when it was
    // not. This stands before the --measured-ramp step, so that pair gets the message about
    // --shape.
    if (d.ramp_option->count() > 0 || d.measured_ramp) {
      return UsageError("--shape chooses among all printable ASCII: no ramp with it");
    }
  }
  if (d.measured_ramp) {
    if (d.ramp_option->count() > 0) return UsageError("--measured-ramp and --ramp: choose one");
    o.ramp = std::string(kMeasuredRamp);
  }
  // Runs on the ramp that will be used, whichever of the three sources it came from.
  if (const std::string problem = CheckRamp(o.ramp); !problem.empty()) {
    return UsageError("--ramp: " + problem);
  }
  // The aspect has a default of its own in Options, so whether the user gave one must be passed
  // along. These messages name their options themselves and get no prefix.
  if (const std::string problem = CheckCombination(o, d.aspect_option->count() > 0);
      !problem.empty()) {
    return UsageError(problem);
  }
  CommandLine result;
  result.run = true;
  // The app still refers to `o`, but nothing asks it again after this move.
  result.options = std::move(o);
  return result;
}

}  // namespace tessark
