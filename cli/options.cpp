#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <limits>

#include "core/char_map.h"

#ifndef TESSARK_VERSION
#define TESSARK_VERSION "0"
#endif

namespace tessark {

std::string VersionText() { return std::string("tessark ") + TESSARK_VERSION; }

namespace {

constexpr const char kFooter[] =
    R"(Each FILE.bmp becomes FILE.txt beside it (a.b.bmp gives a.b.txt), replacing
an existing one only once the new text is complete. By default the text is
one character per pixel from the ramp "#M@HX$%+/;:=-,. " (dark to light),
with CR LF line ends and no header.

Examples:
  tessark cat.bmp                       write cat.txt
  tessark *.bmp                         convert every bitmap here
  tessark -o - cat.bmp | less           show the text
  tessark --width 80 --color -o - cat.bmp
                                        fit 80 columns of a terminal, in colour
  tessark --html cat.bmp                cat.html, a web page of the picture
  tessark --ramp '@%#*+=-:. ' --lf cat.bmp
                                        a ramp of your own, Unix line ends
  tessark - < cat.bmp > cat.txt         filter standard input to output
  tessark --stats cat.bmp               count the characters, write nothing
  tessark -j 1 *.bmp                    one file at a time

Exit status: 0 when every file was converted, 1 when any failed, 2 for a
wrong command line.)";

std::string CheckRamp(const std::string& ramp) {
  if (ramp.size() < 2) return "a ramp needs at least two characters";
  for (char c : ramp) {
    if (c < 0x20 || c > 0x7E) return "a ramp takes printable ASCII characters only";
  }
  return {};
}

// What makes no sense together, or an empty string.
std::string CheckCombination(const Options& o, bool aspect_given) {
  if (aspect_given && !o.scaled()) return "--aspect needs --width or --height";
  if (aspect_given && o.scale.width && o.scale.height) {
    return "--aspect has no use when both --width and --height are given";
  }
  if (o.stats && o.output) return "--stats writes no output, so -o has no use with it";
  if (o.output && o.files.size() > 1) {
    return "-o names one output, but " + std::to_string(o.files.size()) + " files were given";
  }
  if (o.output && o.output->empty()) return "-o needs a file name (or - for standard output)";
  if (std::count(o.files.begin(), o.files.end(), kStandardStreamName) > 1) {
    return "standard input (-) can be read only once";
  }
  for (const std::string& file : o.files) {
    if (file.empty()) return "an empty file name was given";
  }
  return {};
}

CommandLine UsageError(const std::string& message) {
  CommandLine result;
  result.exit_code = kExitUsage;
  result.error = "tessark: " + message + "\nRun 'tessark --help' for more information.\n";
  return result;
}

constexpr const char kProgramName[] = "tessark";
constexpr const char kDescription[] = "Turns Windows bitmaps (.bmp) into character pictures.";

// What the parse fills in besides Options: the sides as given, and the
// options whose presence the checks after the parse ask about.
struct Declared {
  std::int32_t width = 0;
  std::int32_t height = 0;
  CLI::Option* width_option = nullptr;
  CLI::Option* height_option = nullptr;
  CLI::Option* aspect_option = nullptr;
};

// The whole command line, declared on `app` and bound to `o` and `d`: the
// one table that parsing, --help and the shell completions read.
void DeclareCommandLine(CLI::App& app, Options& o, Declared& d) {
  app.footer(kFooter);
  app.set_version_flag("-V,--version", VersionText(), "Print the version and exit");
  app.add_option("FILE", o.files, "Bitmaps to convert; - reads standard input")
      ->required()
      ->type_name("");
  app.add_option("-o,--output", o.output,
                 "Write to PATH instead of beside the input (one FILE only); - writes to "
                 "standard output")
      ->type_name(kPathValueName);
  d.width_option =
      app.add_option("-w,--width", d.width, "Scale to N characters a row (area averaging)")
          ->type_name("N")
          ->check(CLI::Range(1, kMaxScaledSide));
  d.height_option = app.add_option("-H,--height", d.height, "Scale to N rows (area averaging)")
                        ->type_name("N")
                        ->check(CLI::Range(1, kMaxScaledSide));
  d.aspect_option =
      app.add_option("-a,--aspect", o.scale.aspect,
                     "Height of a character cell over its width, for the side not given "
                     "(default 2)")
          ->type_name("R")
          ->check(CLI::Range(0.1, 10.0));
  app.add_flag("-i,--invert", o.invert,
               "Light text on a dark background: dark pixels get the "
               "lightest character");
  app.add_option("-r,--ramp", o.ramp,
                 "Characters from darkest to lightest (2 or more, printable ASCII)")
      ->type_name("CHARS");
  app.add_flag("--lf", o.lf, "End lines with LF instead of CR LF");
  app.add_flag("-c,--color,--colour", o.color, "24-bit ANSI colours (coloured text in --html)");
  app.add_flag("--html", o.html, "Write a self-contained HTML page (FILE.html unless -o)");
  app.add_flag("-s,--stats", o.stats,
               "Report the characters on each ramp step and the output's size; write nothing");
  app.add_option("-j,--jobs", o.jobs,
                 "Convert N files at once (default: one per processor, at most " +
                     std::to_string(kMaxDefaultJobs) + ")")
      ->type_name("N")
      ->check(CLI::Range(1u, kMaxJobs));
  app.add_option("--max-pixels", o.max_pixels,
                 "Refuse compressed pictures of more than N pixels (default " +
                     std::to_string(kDefaultMaxPixels) + ")")
      ->type_name("N")
      ->check(CLI::Range(std::uint64_t{1}, std::numeric_limits<std::uint64_t>::max()));
}

}  // namespace

std::vector<OptionSpec> OptionTable() {
  Options o;
  Declared d;
  CLI::App app(kDescription, kProgramName);
  DeclareCommandLine(app, o, d);
  std::vector<OptionSpec> table;
  for (const CLI::Option* option : app.get_options()) {
    OptionSpec spec;
    spec.short_names = option->get_snames();
    spec.long_names = option->get_lnames();
    spec.positional = !option->nonpositional();
    if (spec.positional) {
      spec.takes_value = true;
      spec.value_name = option->get_name();
    } else if (option->get_expected_max() > 0) {  // flags expect no value
      // The name without the checks that CLI11 appends after a colon.
      const std::string type_name = option->get_type_name();
      spec.value_name = type_name.substr(0, type_name.find(':'));
      spec.takes_value = true;
    }
    spec.description = option->get_description();
    table.push_back(std::move(spec));
  }
  return table;
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  Options o;
  o.ramp = std::string(kStandardRamp);
  Declared d;
  CLI::App app(kDescription, kProgramName);
  DeclareCommandLine(app, o, d);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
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

  if (d.width_option->count() > 0) o.scale.width = d.width;
  if (d.height_option->count() > 0) o.scale.height = d.height;
  if (const std::string problem = CheckRamp(o.ramp); !problem.empty()) {
    return UsageError("--ramp: " + problem);
  }
  if (const std::string problem = CheckCombination(o, d.aspect_option->count() > 0);
      !problem.empty()) {
    return UsageError(problem);
  }
  CommandLine result;
  result.run = true;
  result.options = std::move(o);
  return result;
}

}  // namespace tessark
