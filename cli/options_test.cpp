/*
 * Checks the command line by its results: lists of arguments go through ParseCommandLine, and the
 * tests compare the options, the exit code and the messages that come back. Most tests walk a
 * table of cases, and several name the failing one with SCOPED_TRACE. The OptionTable tests look
 * entries up by long name and feed the listed choices back to the parser, which ties the
 * completions to what is really accepted. The last test covers the limits of DefaultJobs.
 */
#include "cli/options.h"

#include "core/measured_ramp.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

namespace tessark {
namespace {

// Adds the program's name, so the cases hold only what follows it. The name goes in before the
// pointers are taken, because an insertion may move the strings. No null pointer closes argv; the
// parser goes by argc.
CommandLine Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "tessark");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// A command line as a test's trace names it: each argument in brackets.
std::string Bracketed(const std::vector<std::string>& args) {
  // The brackets make an empty argument visible: {"-o", "", "a.bmp"} becomes [-o][][a.bmp].
  std::string joined;
  for (const std::string& a : args) joined += "[" + a + "]";
  return joined;
}

TEST(ParseCommandLine, PlainFilesTakeTheDefaults) {
  const CommandLine c = Parse({"cat.bmp", "a.b.bmp"});
  // Stops the test on a refused line and prints the parser's own message, since the options would
  // then be mere defaults.
  ASSERT_TRUE(c.run) << c.error;
  EXPECT_EQ(c.options.files, (std::vector<std::string>{"cat.bmp", "a.b.bmp"}));
  EXPECT_FALSE(c.options.output);
  EXPECT_FALSE(c.options.scaled());
  // Spelled out instead of compared with kStandardRamp, so that a change of the constant shows up
  // here. The text of --help spells the same ramp.
  EXPECT_EQ(c.options.ramp, "#M@HX$%+/;:=-,. ");
  EXPECT_FALSE(c.options.invert || c.options.lf || c.options.html || c.options.stats ||
               c.options.fit || c.options.no_fit || c.options.dither || c.options.tone.active());
  EXPECT_EQ(c.options.color, ColorWhen::kNever);
}

TEST(ParseCommandLine, TheMeasuredRampIsABuiltInChoiceOfItsOwn) {
  const CommandLine c = Parse({"--measured-ramp", "cat.bmp"});
  ASSERT_TRUE(c.run) << c.error;
  EXPECT_EQ(c.options.ramp, kMeasuredRamp);
  // Sixteen steps, darkest first, the last a blank: the shape the character
  // map's vector paths take.
  ASSERT_EQ(c.options.ramp.size(), 16u);
  // The size is asserted before this because back() and front() are undefined on an empty string.
  EXPECT_EQ(c.options.ramp.back(), ' ');
  EXPECT_EQ(c.options.ramp.front(), '@');
  // A ramp given as such stays a ramp of its own, even the measured one's text.
  const CommandLine given = Parse({"--ramp", std::string(kMeasuredRamp), "cat.bmp"});
  // The conflict between the two ramp options goes by which options were given, not by the ramp's
  // text, so --ramp with these same characters is accepted.
  ASSERT_TRUE(given.run) << given.error;
  EXPECT_EQ(given.options.ramp, kMeasuredRamp);
}

// Both lists must lead to the same options. The second has a bare --color with another option
// behind it, which passes only if the bare form is spelled out before the parse.
TEST(ParseCommandLine, ShortAndLongFormsOfEveryOption) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-o", "out.txt", "-w", "80", "-a", "1.5", "-i", "-r", "ab", "-c", "--lf", "x.bmp"},
           {"--output=out.txt", "--width", "80", "--aspect=1.5", "--invert", "--ramp", "ab",
            "--color", "--lf", "x.bmp"},
       }) {
    const CommandLine c = Parse(args);
    ASSERT_TRUE(c.run) << c.error;
    // An empty optional is unequal to any value, so this one comparison also shows that the option
    // was seen. The same goes for the width below.
    EXPECT_EQ(c.options.output, "out.txt");
    EXPECT_EQ(c.options.scale.width, 80);
    EXPECT_FALSE(c.options.scale.height);
    EXPECT_DOUBLE_EQ(c.options.scale.aspect, 1.5);
    EXPECT_TRUE(c.options.invert);
    EXPECT_EQ(c.options.ramp, "ab");
    EXPECT_EQ(c.options.color, ColorWhen::kAlways);
    EXPECT_TRUE(c.options.lf);
    EXPECT_EQ(c.options.files, std::vector<std::string>{"x.bmp"});
  }
  // Short flags combine, -c among them.
  const CommandLine combined = Parse({"-ic", "z.bmp"});
  // -c can stand in a group because it is a flag without a value, declared apart from --color.
  ASSERT_TRUE(combined.run) << combined.error;
  EXPECT_TRUE(combined.options.invert);
  EXPECT_EQ(combined.options.color, ColorWhen::kAlways);
  const CommandLine c = Parse({"-H", "20", "--html", "-s", "y.bmp"});
  ASSERT_TRUE(c.run) << c.error;
  EXPECT_EQ(c.options.scale.height, 20);
  // No -a was given, so this is the default that Options starts with.
  EXPECT_DOUBLE_EQ(c.options.scale.aspect, 2.0);
  EXPECT_TRUE(c.options.html && c.options.stats);
}

TEST(ParseCommandLine, DashIsStandardInputAndDoubleDashEndsOptions) {
  CommandLine c = Parse({"-", "-o", "-"});
  ASSERT_TRUE(c.run) << c.error;
  EXPECT_EQ(c.options.files, std::vector<std::string>{"-"});
  EXPECT_EQ(c.options.output, "-");

  c = Parse({"--", "-w", "--html"});
  ASSERT_TRUE(c.run) << c.error;
  // Behind the "--" these are names and not options, though both are spelled like known ones. The
  // parse also has to let pass the "--" itself, which CLI11 reports among the leftovers.
  EXPECT_EQ(c.options.files, (std::vector<std::string>{"-w", "--html"}));
  EXPECT_FALSE(c.options.html);
}

// --background chooses; -i is --background=dark; auto by default.
TEST(ParseCommandLine, TheBackgroundIsChosenOrLeftToTheTerminal) {
  struct Case {
    std::vector<std::string> args;
    Background background;
  };
  // Covers the default, both ways of writing a value, and -i alone and together with the value it
  // stands for. The pairs that contradict each other are in kUsageErrors.
  const Case cases[] = {
      {{"a.bmp"}, Background::kAuto},
      {{"--background=auto", "a.bmp"}, Background::kAuto},
      {{"--background", "light", "a.bmp"}, Background::kLight},
      {{"--background=dark", "a.bmp"}, Background::kDark},
      {{"-i", "a.bmp"}, Background::kDark},
      {{"-i", "--background=dark", "a.bmp"}, Background::kDark},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Bracketed(c.args));
    const CommandLine parsed = Parse(c.args);
    ASSERT_TRUE(parsed.run) << parsed.error;
    EXPECT_EQ(parsed.options.background, c.background);
    // `invert` has to follow the background whichever option set it: --background=dark turns it on
    // without -i, and auto leaves it off.
    EXPECT_EQ(parsed.options.invert, c.background == Background::kDark);
  }
}

// --color-mode and --colors ask for colour; only --color=never says no.
TEST(ParseCommandLine, AColourLookTurnsColourOn) {
  struct Case {
    std::vector<std::string> args;
    ColorWhen expected;
  };
  // In the rows with both a look and a WHEN, the WHEN decides, even when it is "never". The last
  // row shows that without either of them colour stays off.
  const Case cases[] = {
      {{"--color-mode=blocks", "a.bmp"}, ColorWhen::kAlways},
      {{"--colors=16", "a.bmp"}, ColorWhen::kAlways},
      {{"--colors", "256", "--color-mode", "cells", "a.bmp"}, ColorWhen::kAlways},
      {{"--color-mode=blocks", "--color=auto", "a.bmp"}, ColorWhen::kAuto},
      {{"--color-mode=blocks", "--color=never", "a.bmp"}, ColorWhen::kNever},
      {{"--colors=16", "--colour=never", "a.bmp"}, ColorWhen::kNever},
      {{"a.bmp"}, ColorWhen::kNever},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Bracketed(c.args));
    const CommandLine parsed = Parse(c.args);
    ASSERT_TRUE(parsed.run) << parsed.error;
    EXPECT_EQ(parsed.options.color, c.expected);
  }
  // A refused line would come back with default options, whose mode is kChars, so this fails in
  // that case too.
  EXPECT_EQ(Parse({"--color-mode=blocks", "a.bmp"}).options.color_mode, ColorMode::kBlocks);
  const CommandLine symbols = Parse({"--color-mode=symbols", "--symbols=quadrants,shades", "a.bmp"});
  ASSERT_TRUE(symbols.run) << symbols.error;
  EXPECT_EQ(symbols.options.color_mode, ColorMode::kSymbols);
  // The named sets replace the default ones and are not added to them: halves belongs to neither
  // name given here, and its bit must be missing.
  EXPECT_EQ(symbols.options.symbol_sets, kSymbolQuadrants | kSymbolShades);
  EXPECT_EQ(Parse({"--color-mode=symbols", "a.bmp"}).options.symbol_sets, kSymbolDefaultSets);
  // The sextants only when named: no installed font draws them.
  EXPECT_FALSE(kSymbolDefaultSets & kSymbolSextants);
  EXPECT_EQ(Parse({"--color-mode=symbols", "--symbols=halves,sextants", "a.bmp"}).options.symbol_sets,
            kSymbolHalves | kSymbolSextants);
}

TEST(ParseCommandLine, HelpAndVersionPrintAndSucceed) {
  for (const char* flag : {"--help", "-h"}) {
    const CommandLine c = Parse({flag});
    // `run` is false for help as well as for a usage error; the exit code and the stream that gets
    // the text tell them apart.
    EXPECT_FALSE(c.run);
    EXPECT_EQ(c.exit_code, kExitConverted);
    EXPECT_NE(c.out.find("Examples:"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("--width"), std::string::npos);
    EXPECT_TRUE(c.error.empty());
  }
  for (const char* flag : {"--version", "-V"}) {
    const CommandLine c = Parse({flag});
    EXPECT_FALSE(c.run);
    EXPECT_EQ(c.exit_code, kExitConverted);
    EXPECT_EQ(c.out, VersionText() + "\n");
    // rfind with position 0 can match only at the very start, so 0 means that the text begins with
    // "tessark ".
    EXPECT_EQ(c.out.rfind("tessark ", 0), 0u);
  }
}

// `says` needs to be only as much of the message as shows which check answered.
struct UsageCase {
  std::vector<std::string> args;
  const char* says;  // part of the message
};

// Where several checks could object, the expected text pins the one that speaks first: --shape
// with --measured-ramp must get the message about --shape. Rows that use -w expect "--width",
// because CLI11 names an option by its long form. The ramp "a\xC3\xA9" ends in two bytes above
// 0x7E, which must be refused however char is signed.
const UsageCase kUsageErrors[] = {
    {{}, "FILE is required"},
    {{"--bogus", "a.bmp"}, "unknown option --bogus"},
    // Reported as unknown even when no FILE follows.
    {{"--bogus"}, "unknown option --bogus"},
    {{"a.bmp", "-q"}, "unknown option -q"},
    {{"-o", "x.txt", "a.bmp", "b.bmp"}, "-o names one output, but 2 files"},
    {{"-o", "", "a.bmp"}, "-o needs a file name"},
    {{"--aspect", "3", "a.bmp"}, "--aspect needs --width, --height or --fit"},
    {{"--aspect", "3", "--no-fit", "-o", "-", "a.bmp"}, "--aspect needs"},
    {{"--fit", "--no-fit", "a.bmp"}, "opposite"},
    {{"--gamma", "0", "a.bmp"}, "--gamma"},
    {{"--gamma", "nan", "a.bmp"}, "--gamma"},
    {{"--gamma", "inf", "a.bmp"}, "--gamma"},
    {{"--gamma", "11", "a.bmp"}, "--gamma"},
    {{"--gamma", "x", "a.bmp"}, "--gamma"},
    {{"--colors", "7", "--color", "a.bmp"}, "--colors"},
    {{"--color=sometimes", "a.bmp"}, "--color"},
    {{"--color-mode=pixels", "--color", "a.bmp"}, "--color-mode"},
    {{"-c", "--color=never", "a.bmp"}, "different things"},
    {{"-w", "4", "-H", "4", "-a", "3", "a.bmp"}, "--aspect has no use"},
    {{"--stats", "-o", "x.txt", "a.bmp"}, "--stats writes no output"},
    {{"-", "-"}, "read only once"},
    {{"-w", "0", "a.bmp"}, "--width"},
    {{"-w", "ten", "a.bmp"}, "--width: ten is not a number"},
    {{"--width=abc", "a.bmp"}, "--width: abc is not a number"},
    {{"-w", "1.5", "a.bmp"}, "--width: 1.5 is not a whole number"},
    {{"-w", "+5", "a.bmp"}, "--width: +5 is not a whole number in digits"},
    {{"-w", "99999999999", "a.bmp"}, "--width: 99999999999 is not in the range 1 to 1000000"},
    {{"-w", "3", "--aspect", "nan", "a.bmp"}, "--aspect: nan is not a number"},
    {{"-w", "3", "--aspect", "inf", "a.bmp"}, "--aspect: inf is not a number"},
    {{"-w", "3", "--aspect", "1e400", "a.bmp"}, "--aspect: 1e400 is not a number"},
    {{"-w", "3", "--aspect", "10.5", "a.bmp"}, "--aspect: 10.5 is not in the range 0.1 to 10"},
    {{"--max-pixels", "-1", "a.bmp"}, "--max-pixels: -1 is not in the range 1 to"},
    {{"-H", "-3", "a.bmp"}, "--height"},
    {{"-a", "0", "-w", "3", "a.bmp"}, "--aspect"},
    {{"--ramp", "#", "a.bmp"}, "--ramp: a ramp needs at least two characters"},
    {{"--ramp", "ab\tc", "a.bmp"}, "--ramp: a ramp takes printable ASCII"},
    {{"--ramp", "a\xC3\xA9", "a.bmp"}, "--ramp: a ramp takes printable ASCII"},
    {{"--measured-ramp", "--ramp", "ab", "a.bmp"}, "--measured-ramp and --ramp: choose one"},
    {{"-i", "--background=light", "a.bmp"}, "-i and --background=light ask for different things"},
    {{"--background=grey", "a.bmp"}, "--background"},
    {{"--color-mode=symbols", "--symbols=halves,dots", "a.bmp"},
     "--symbols: dots is not halves, quadrants, shades or sextants"},
    {{"--symbols=shades", "a.bmp"}, "--symbols chooses the glyphs of --color-mode=symbols"},
    {{"--shape", "--color-mode=blocks", "a.bmp"}, "--shape draws plain text or coloured characters"},
    {{"--shape", "--dither", "a.bmp"}, "--shape and --dither"},
    {{"--shape", "--measured-ramp", "a.bmp"}, "--shape chooses among all printable ASCII"},
    {{"--shape", "-r", "ab", "a.bmp"}, "--shape chooses among all printable ASCII"},
    {{"-r", "ab", "--measured-ramp", "a.bmp"}, "--measured-ramp and --ramp: choose one"},
    {{"-w"}, "--width"},
};

TEST(ParseCommandLine, UsageErrorsExitWithTwoAndSayWhatIsWrong) {
  for (const UsageCase& u : kUsageErrors) {
    SCOPED_TRACE(Bracketed(u.args));
    // The checks in this loop are EXPECTs, so one failing row does not hide those after it.
    const CommandLine c = Parse(u.args);
    EXPECT_FALSE(c.run);
    EXPECT_EQ(c.exit_code, kExitUsage);
    EXPECT_TRUE(c.out.empty());
    // The program's name must open the message, whether the complaint came from CLI11 or from the
    // checks after the parse.
    EXPECT_EQ(c.error.rfind("tessark: ", 0), 0u) << c.error;
    EXPECT_NE(c.error.find(u.says), std::string::npos) << c.error;
    EXPECT_NE(c.error.find("tessark --help"), std::string::npos);
  }
}

// Searches all long names of an entry, so either spelling of an option finds it. The pointer leads
// into `table` and is good only while that vector lives unchanged; null means no such option,
// which is why callers assert before they use it.
const OptionEntry* Find(const std::vector<OptionEntry>& table, const std::string& long_name) {
  for (const OptionEntry& entry : table) {
    for (const std::string& name : entry.long_names) {
      if (name == long_name) return &entry;
    }
  }
  return nullptr;
}

TEST(OptionTable, DescribesEachOptionAsTheParserReadsIt) {
  const std::vector<OptionEntry> table = OptionTable();
  const OptionEntry* width = Find(table, "width");
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->short_names, (std::vector<std::string>{"w"}));
  EXPECT_TRUE(width->takes_value);
  EXPECT_EQ(width->value_name, "N");  // without CLI11's range after a colon
  const OptionEntry* output = Find(table, "output");
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->value_name, kPathValueName);
  const OptionEntry* color = Find(table, "color");
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(color->long_names, (std::vector<std::string>{"color", "colour"}));
  EXPECT_TRUE(color->takes_value);  // --color=WHEN; a bare --color is spelled out first
  EXPECT_EQ(color->value_name, "WHEN");
  // "help" and "version" are in the list too: they come from CLI11's own flag setters, yet must
  // appear in the table like the others.
  for (const char* flag : {"lf", "help", "version", "stats", "fit", "dither", "normalize"}) {
    const OptionEntry* entry = Find(table, flag);
    ASSERT_NE(entry, nullptr) << flag;
    EXPECT_FALSE(entry->takes_value) << flag;
  }
  const auto positional = std::find_if(table.begin(), table.end(),
                                       [](const OptionEntry& entry) { return entry.positional; });
  // find_if returns end() if there is no positional, and that must not be dereferenced below.
  ASSERT_NE(positional, table.end());
  EXPECT_EQ(positional->value_name, "FILE");
  EXPECT_TRUE(positional->takes_value);
}

// The words the completions offer are exactly the ones the parser takes: each
// of them parses, and the options without a few words of their own offer none.
TEST(OptionTable, ChoicesAreTheValuesTheParserTakes) {
  const std::vector<OptionEntry> table = OptionTable();
  // The words stand in the order of the maps' keys, sorted as text: "24bit" comes before "256"
  // because 4 sorts before 5. The vectors are compared with their order.
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"color", {"always", "auto", "never"}},
      {"color-mode", {"blocks", "cells", "chars", "symbols"}},
      {"colors", {"16", "24bit", "256"}},
      {"background", {"auto", "dark", "light"}},
  };
  for (const auto& [name, choices] : expected) {
    const OptionEntry* entry = Find(table, name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry->choices, choices) << name;
    for (const std::string& choice : entry->choices) {
      // The equals sign matters for --color: as two arguments, "--color never" would be read as
      // --color=always and a file called never.
      const std::string option = "--" + name + "=" + choice;
      // --color-mode and --colors want colour on.
      const std::string color = name == "color" || name == "background" ? "--lf" : "--color";
      // For "color" itself the first argument is --lf, which has no bearing on colour, since a
      // --color there would give the same option twice.
      const CommandLine parsed = Parse({color, option, "cat.bmp"});
      EXPECT_TRUE(parsed.run) << option << ": " << parsed.error;
    }
  }
  for (const OptionEntry& entry : table) {
    // Entries without a long name, such as FILE and -c, are skipped first, because front() is
    // undefined on an empty vector. The prefix "colo" covers --color, --color-mode and --colors at
    // once.
    if (entry.long_names.empty() || entry.long_names.front().starts_with("colo") ||
        entry.long_names.front() == "background") {
      continue;
    }
    // --symbols is among the options tested here: it takes words from a fixed set, but as a list,
    // and its entry offers no choices.
    EXPECT_TRUE(entry.choices.empty()) << entry.long_names.front();
  }
}

// One file per processor, however many there are, within what -j takes.
TEST(DefaultJobs, IsOnePerProcessor) {
  // The edges are the point: 0 processors, meaning unknown, still gives one job, and one processor
  // above kMaxJobs (257) is held at 256.
  const std::pair<unsigned, unsigned> cases[] = {
      {0, 1}, {1, 1}, {8, 8}, {15, 15}, {64, 64}, {kMaxJobs, kMaxJobs}, {kMaxJobs + 1, kMaxJobs}};
  for (const auto& [processors, jobs] : cases) {
    EXPECT_EQ(DefaultJobs(processors), jobs) << processors << " processors";
  }
}

}  // namespace
}  // namespace tessark
