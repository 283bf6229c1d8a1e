#include "cli/options.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace tessark {
namespace {

CommandLine Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "tessark");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(ParseCommandLine, PlainFilesTakeTheDefaults) {
  const CommandLine c = Parse({"cat.bmp", "a.b.bmp"});
  ASSERT_TRUE(c.run) << c.error;
  EXPECT_EQ(c.options.files, (std::vector<std::string>{"cat.bmp", "a.b.bmp"}));
  EXPECT_FALSE(c.options.output);
  EXPECT_FALSE(c.options.scaled());
  EXPECT_EQ(c.options.ramp, "#M@HX$%+/;:=-,. ");
  EXPECT_FALSE(c.options.invert || c.options.lf || c.options.html || c.options.stats ||
               c.options.fit || c.options.no_fit || c.options.dither || c.options.tone.active());
  EXPECT_EQ(c.options.color, ColorWhen::kNever);
}

TEST(ParseCommandLine, ShortAndLongFormsOfEveryOption) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-o", "out.txt", "-w", "80", "-a", "1.5", "-i", "-r", "ab", "-c", "--lf", "x.bmp"},
           {"--output=out.txt", "--width", "80", "--aspect=1.5", "--invert", "--ramp", "ab",
            "--color", "--lf", "x.bmp"},
       }) {
    const CommandLine c = Parse(args);
    ASSERT_TRUE(c.run) << c.error;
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
  ASSERT_TRUE(combined.run) << combined.error;
  EXPECT_TRUE(combined.options.invert);
  EXPECT_EQ(combined.options.color, ColorWhen::kAlways);
  const CommandLine c = Parse({"-H", "20", "--html", "-s", "y.bmp"});
  ASSERT_TRUE(c.run) << c.error;
  EXPECT_EQ(c.options.scale.height, 20);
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
  EXPECT_EQ(c.options.files, (std::vector<std::string>{"-w", "--html"}));
  EXPECT_FALSE(c.options.html);
}

TEST(ParseCommandLine, HelpAndVersionPrintAndSucceed) {
  for (const char* flag : {"--help", "-h"}) {
    const CommandLine c = Parse({flag});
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
    EXPECT_EQ(c.out.rfind("tessark ", 0), 0u);
  }
}

struct UsageCase {
  std::vector<std::string> args;
  const char* says;  // part of the message
};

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
    {{"--color-mode=blocks", "a.bmp"}, "add --color"},
    {{"--colors=16", "a.bmp"}, "add --color"},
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
    {{"-w"}, "--width"},
};

TEST(ParseCommandLine, UsageErrorsExitWithTwoAndSayWhatIsWrong) {
  for (const UsageCase& u : kUsageErrors) {
    std::string joined;
    for (const std::string& a : u.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    const CommandLine c = Parse(u.args);
    EXPECT_FALSE(c.run);
    EXPECT_EQ(c.exit_code, kExitUsage);
    EXPECT_TRUE(c.out.empty());
    EXPECT_EQ(c.error.rfind("tessark: ", 0), 0u) << c.error;
    EXPECT_NE(c.error.find(u.says), std::string::npos) << c.error;
    EXPECT_NE(c.error.find("tessark --help"), std::string::npos);
  }
}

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
  for (const char* flag : {"lf", "help", "version", "stats", "fit", "dither", "normalize"}) {
    const OptionEntry* entry = Find(table, flag);
    ASSERT_NE(entry, nullptr) << flag;
    EXPECT_FALSE(entry->takes_value) << flag;
  }
  const auto positional = std::find_if(table.begin(), table.end(),
                                       [](const OptionEntry& entry) { return entry.positional; });
  ASSERT_NE(positional, table.end());
  EXPECT_EQ(positional->value_name, "FILE");
  EXPECT_TRUE(positional->takes_value);
}

// The words the completions offer are exactly the ones the parser takes: each
// of them parses, and the options without a few words of their own offer none.
TEST(OptionTable, ChoicesAreTheValuesTheParserTakes) {
  const std::vector<OptionEntry> table = OptionTable();
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"color", {"always", "auto", "never"}},
      {"color-mode", {"blocks", "cells", "chars"}},
      {"colors", {"16", "24bit", "256"}},
  };
  for (const auto& [name, choices] : expected) {
    const OptionEntry* entry = Find(table, name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry->choices, choices) << name;
    for (const std::string& choice : entry->choices) {
      const std::string option = "--" + name + "=" + choice;
      // --color-mode and --colors need colour on.
      const std::string color = name == "color" ? "--lf" : "--color";
      const CommandLine parsed = Parse({color, option, "cat.bmp"});
      EXPECT_TRUE(parsed.run) << option << ": " << parsed.error;
    }
  }
  for (const OptionEntry& entry : table) {
    if (entry.long_names.empty() || entry.long_names.front().starts_with("colo")) continue;
    EXPECT_TRUE(entry.choices.empty()) << entry.long_names.front();
  }
}

}  // namespace
}  // namespace tessark
