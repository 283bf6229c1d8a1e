// Reads the resources of the built Tessark.exe, which lies beside this test
// program, through the system's resource functions, and checks them field
// by field.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/framework/layer_ids.h"
#include "res/resource_ids.h"

namespace {

constexpr WORD kChinesePrc = 0x0804;

std::string Utf8(const std::u16string& text) {
  // wchar_t has 16 bits on Windows, so the units can be viewed as they are.
  const auto* wide = reinterpret_cast<const wchar_t*>(text.c_str());
  // A length of -1 converts up to the first zero unit and counts the terminator, so one byte is
  // taken off for the string. Text with a zero unit inside is therefore cut there.
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes > 0 ? bytes - 1 : 0), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), bytes, nullptr, nullptr);
  return out;
}

// "#n" for an ordinal; built by appending, which keeps GCC 12's -Wrestrict
// false alarm on short string concatenation away.
std::string Ordinal(unsigned long n) {
  std::string text = "#";
  text += std::to_string(n);
  return text;
}

// Bounds-checked reading of a resource's bytes; a read past the end fails
// the test instead of reading garbage.
class Reader {
 public:
  explicit Reader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  // Nothing sets this back to true, so a test can read a whole structure and check once at the
  // end.
  bool ok() const { return ok_; }
  std::size_t pos() const { return pos_; }
  std::size_t size() const { return bytes_.size(); }
  void Seek(std::size_t pos) {
    // The very end is a valid position, which a reader reaches after the last field. Further out
    // is recorded as a failure, and later reads fail as well.
    if (pos > bytes_.size()) ok_ = false;
    pos_ = pos;
  }
  // Rounds up, counted from the start of the resource: 5 becomes 8, and 8 stays.
  void AlignTo4() { Seek((pos_ + 3) & ~std::size_t{3}); }

  std::uint16_t U16() {
    // A failed read returns 0 and leaves the position where it was.
    if (pos_ + 2 > bytes_.size()) return Fail<std::uint16_t>();
    const auto v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
  std::uint32_t U32() {
    // Read in a statement of its own because the order of two calls within one expression is not
    // fixed, and the low half comes first.
    const std::uint32_t low = U16();
    return low | (std::uint32_t{U16()} << 16);
  }
  std::uint8_t U8() {
    if (pos_ + 1 > bytes_.size()) return Fail<std::uint8_t>();
    return bytes_[pos_++];
  }
  // A zero-terminated UTF-16 string, as UTF-8.
  std::string Text() {
    std::u16string text;
    // A failed read also yields 0, so text without a terminator ends the loop with ok_ false.
    for (std::uint16_t c = U16(); ok_ && c != 0; c = U16()) text += static_cast<char16_t>(c);
    return Utf8(text);
  }
  // A counted UTF-16 string of `units` units, as UTF-8.
  std::string Counted(std::size_t units) {
    std::u16string text;
    // Checking ok_ keeps a wrong count from adding zeros long after the bytes have run out.
    for (std::size_t i = 0; i < units && ok_; ++i) text += static_cast<char16_t>(U16());
    return Utf8(text);
  }
  // A name or ordinal field of a dialog template: "#n" for an ordinal.
  std::string NameOrOrdinal() {
    // 0xFFFF announces an ordinal in the next unit and 0 means the field is empty. Anything else
    // is already the first character, so the reader steps back two bytes before reading the text.
    const std::uint16_t first = U16();
    if (first == 0xFFFF) return Ordinal(U16());
    if (first == 0) return "";
    Seek(pos_ - 2);
    return Text();
  }

 private:
  template <typename T>
  T Fail() {
    ok_ = false;
    return T{};
  }
  std::vector<std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// One resource as the enumeration reports it, with type and name as text whether they were strings
// or ordinals.
struct Entry {
  std::string type, name;
  WORD language;
};

class ProgramResources : public ::testing::Test {
 protected:
  // Loads the program once for all tests of the suite. A failure is only noticed in SetUp, where
  // each test can report it.
  static void SetUpTestSuite() {
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string exe = path;
    // Keeps the path up to and including the last separator. Without one, npos + 1 is 0 and the
    // bare file name remains.
    exe = exe.substr(0, exe.find_last_of("\\/") + 1) + "Tessark.exe";
    // As a data file the program is mapped only for its resources; none of its code runs.
    module_ = ::LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    exe_path_ = exe;
  }
  static void TearDownTestSuite() {
    if (module_ != nullptr) ::FreeLibrary(module_);
    module_ = nullptr;
  }
  // A fatal failure here keeps the test body from running with a null module.
  void SetUp() override { ASSERT_NE(module_, nullptr) << "cannot load " << exe_path_; }

  // Copies a resource's bytes so that a Reader can own them. An absent resource gives an empty
  // vector, which is why the tests first assert a size above 0.
  static std::vector<std::uint8_t> Bytes(LPCSTR type, LPCSTR name) {
    HRSRC found = ::FindResourceExA(module_, type, name, kChinesePrc);
    if (found == nullptr) return {};
    HGLOBAL loaded = ::LoadResource(module_, found);
    const auto* data = static_cast<const std::uint8_t*>(::LockResource(loaded));
    return std::vector<std::uint8_t>(data, data + ::SizeofResource(module_, found));
  }

  static inline HMODULE module_ = nullptr;
  static inline std::string exe_path_;
};

std::string IdText(LPCSTR id) {
  // An ordinal is a small number stored in the pointer itself, so this must be settled before the
  // pointer is read as a string.
  if (IS_INTRESOURCE(id)) return Ordinal(reinterpret_cast<ULONG_PTR>(id));
  return id;
}

// The innermost of three nested callbacks: OnType lists the names of a type, OnName the languages
// of a name, and this one adds an Entry. The vector's address travels through them as the LONG_PTR
// argument. Returning TRUE keeps the enumeration going.
BOOL CALLBACK OnLanguage(HMODULE, LPCSTR type, LPCSTR name, WORD language, LONG_PTR list) {
  reinterpret_cast<std::vector<Entry>*>(list)->push_back(
      Entry{IdText(type), IdText(name), language});
  return TRUE;
}
BOOL CALLBACK OnName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR list) {
  // Passing the result on lets a failed inner enumeration stop the outer one.
  return ::EnumResourceLanguagesA(module, type, name, &OnLanguage, list);
}
BOOL CALLBACK OnType(HMODULE module, LPSTR type, LONG_PTR list) {
  return ::EnumResourceNamesA(module, type, &OnName, list);
}

TEST_F(ProgramResources, EveryResourceIsSimplifiedChineseAndNothingElseIsThere) {
  std::vector<Entry> entries;
  ::EnumResourceTypesA(module_, &OnType, reinterpret_cast<LONG_PTR>(&entries));
  std::vector<std::string> listed;
  for (const Entry& e : entries) {
    EXPECT_EQ(e.language, kChinesePrc) << e.type << " " << e.name;
    std::string item = e.type;
    item += ' ';
    item += e.name;
    listed.push_back(item);
  }
  // Icons 3, dialogs 5, string blocks 6 (block n holds 16n-16 to 16n-1),
  // icon groups 14, versions 16.
  const std::vector<std::string> expected = {"#3 #1",    "#3 #2",    "#5 #100",  "#5 #102",
                                             "#6 #7",    "#6 #3841", "#6 #3857", "#6 #3867",
                                             "#14 #128", "#16 #1"};
  // Compares the order too: a resource directory keeps its ids ascending. Any extra or missing
  // resource fails as well. As an example of the block rule, block 3841 holds strings 61440 to
  // 61455.
  EXPECT_EQ(listed, expected);
}

// The expected fields of one dialog control. A class or text given as an ordinal is written in the
// "#n" form that NameOrOrdinal returns.
struct Control {
  std::uint32_t style, ex_style;
  std::int16_t x, y, cx, cy;
  std::uint16_t id;
  std::string klass, text;
};

TEST_F(ProgramResources, AboutBoxTemplate) {
  Reader r(Bytes(MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(IDD_ABOUT)));
  ASSERT_GT(r.size(), 0u);
  EXPECT_EQ(r.U32(), 0x80C800C0u);  // WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_SETFONT
  EXPECT_EQ(r.U32(), 0u);
  // Kept for the check before the loop, which relies on the template and the expected table having
  // equal length.
  const std::uint16_t count = r.U16();
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(r.S16(), 0);
  EXPECT_EQ(r.S16(), 0);
  EXPECT_EQ(r.S16(), 172);
  EXPECT_EQ(r.S16(), 65);
  EXPECT_EQ(r.NameOrOrdinal(), "");  // no menu
  EXPECT_EQ(r.NameOrOrdinal(), "");  // the standard dialog class
  EXPECT_EQ(r.Text(), "关于Tessark");
  // The point size and typeface are present only because the style includes DS_SETFONT. This plain
  // template has no weight, italic or character set fields, unlike the extended one of the main
  // dialog.
  EXPECT_EQ(r.U16(), 9u);
  EXPECT_EQ(r.Text(), "宋体");

  // Class #130 is a static control and #128 a button. The first row's text, also #128, is the
  // ordinal of the icon IDI_APP. An id of 0xFFFF is IDC_STATIC, -1 in 16 bits.
  const Control expected[] = {
      {0x50000003, 0, 9, 13, 20, 20, 0xFFFF, "#130", "#128"},
      {0x50020080, 0, 37, 7, 119, 8, 0xFFFF, "#130", "Tessark 1.0 版"},
      {0x50020000, 0, 37, 18, 127, 8, 0xFFFF, "#130", "版权所有 (C) 2026 Tessark"},
      {0x50030001, 0, 67, 46, 37, 14, IDOK, "#128", "确定"},
      {0x50020000, 0, 37, 28, 101, 8, 0xFFFF, "#130", "联系：tessark@example.org"},
  };
  ASSERT_EQ(count, std::size(expected));
  for (const Control& e : expected) {
    SCOPED_TRACE(e.text);
    // Each control starts on a 4-byte boundary, and the strings before it can end anywhere.
    r.AlignTo4();
    EXPECT_EQ(r.U32(), e.style);
    EXPECT_EQ(r.U32(), e.ex_style);
    EXPECT_EQ(r.S16(), e.x);
    EXPECT_EQ(r.S16(), e.y);
    EXPECT_EQ(r.S16(), e.cx);
    EXPECT_EQ(r.S16(), e.cy);
    EXPECT_EQ(r.U16(), e.id);
    EXPECT_EQ(r.NameOrOrdinal(), e.klass);
    EXPECT_EQ(r.NameOrOrdinal(), e.text);
    EXPECT_EQ(r.U16(), 0u);  // no creation data
  }
  EXPECT_TRUE(r.ok());
  // Nothing may follow the last control, so an added field or control would show here.
  EXPECT_EQ(r.pos(), r.size());
}

TEST_F(ProgramResources, MainDialogTemplate) {
  Reader r(Bytes(MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(IDD_CONVERT)));
  ASSERT_GT(r.size(), 0u);
  EXPECT_EQ(r.U16(), 1u);           // extended template, version 1
  EXPECT_EQ(r.U16(), 0xFFFFu);      // its signature
  EXPECT_EQ(r.U32(), 0u);           // help context
  // The extended template puts the extended style before the style; the plain one has them the
  // other way round.
  EXPECT_EQ(r.U32(), 0x00040000u);  // WS_EX_APPWINDOW
  EXPECT_EQ(r.U32(), 0x90C800C0u);  // and WS_VISIBLE
  // The number of controls: just the one button read below.
  EXPECT_EQ(r.U16(), 1u);
  EXPECT_EQ(r.S16(), 0);
  EXPECT_EQ(r.S16(), 0);
  EXPECT_EQ(r.S16(), 154);
  EXPECT_EQ(r.S16(), 67);
  EXPECT_EQ(r.NameOrOrdinal(), "");
  EXPECT_EQ(r.NameOrOrdinal(), "");
  EXPECT_EQ(r.Text(), "Tessark");
  EXPECT_EQ(r.U16(), 9u);  // points
  EXPECT_EQ(r.U16(), 0u);  // weight
  EXPECT_EQ(r.U8(), 0u);   // not italic
  EXPECT_EQ(r.U8(), 1u);   // DEFAULT_CHARSET
  EXPECT_EQ(r.Text(), "宋体");

  r.AlignTo4();
  EXPECT_EQ(r.U32(), 0u);           // help context
  EXPECT_EQ(r.U32(), 0u);           // extended style
  EXPECT_EQ(r.U32(), 0x50010000u);  // BS_PUSHBUTTON WS_CHILD WS_VISIBLE WS_TABSTOP
  EXPECT_EQ(r.S16(), 44);
  EXPECT_EQ(r.S16(), 21);
  EXPECT_EQ(r.S16(), 64);
  EXPECT_EQ(r.S16(), 24);
  // Control ids take 32 bits in an extended template, against 16 in the plain one.
  EXPECT_EQ(r.U32(), static_cast<std::uint32_t>(IDC_CONVERT));
  EXPECT_EQ(r.NameOrOrdinal(), "#128");  // button
  EXPECT_EQ(r.NameOrOrdinal(), "Tessark");
  EXPECT_EQ(r.U16(), 0u);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.pos(), r.size());
}

TEST_F(ProgramResources, IconGroupHoldsTheTwoSixteenColourImages) {
  Reader group(Bytes(MAKEINTRESOURCEA(14), MAKEINTRESOURCEA(IDI_APP)));
  ASSERT_GT(group.size(), 0u);
  EXPECT_EQ(group.U16(), 0u);
  EXPECT_EQ(group.U16(), 1u);
  ASSERT_EQ(group.U16(), 2u);
  struct Expected {
    std::uint8_t size;
    std::uint32_t bytes;
    std::uint16_t id;
  };
  // Each group entry is 14 bytes. It matches an .ico directory entry up to the length, but ends in
  // a 16-bit resource id where the file has a 32-bit offset.
  for (const Expected& e : {Expected{32, 744, 1}, Expected{16, 296, 2}}) {
    SCOPED_TRACE(e.size);
    EXPECT_EQ(group.U8(), e.size);
    EXPECT_EQ(group.U8(), e.size);
    EXPECT_EQ(group.U8(), 16u);  // colours
    EXPECT_EQ(group.U8(), 0u);
    EXPECT_EQ(group.U16(), 1u);  // planes
    EXPECT_EQ(group.U16(), 4u);  // bits per pixel
    EXPECT_EQ(group.U32(), e.bytes);
    EXPECT_EQ(group.U16(), e.id);

    // The pixels are not in the group: each image is a resource of its own, found by the id just
    // read.
    Reader image(Bytes(MAKEINTRESOURCEA(3), MAKEINTRESOURCEA(e.id)));
    EXPECT_EQ(image.size(), e.bytes);
    EXPECT_EQ(image.U32(), 40u);
    EXPECT_EQ(image.U32(), e.size);
    EXPECT_EQ(image.U32(), e.size * 2u);  // colour bits and mask
    EXPECT_EQ(image.U16(), 1u);
    EXPECT_EQ(image.U16(), 4u);
    EXPECT_EQ(image.U32(), 0u);  // uncompressed
    // Twenty bytes of the header have been read; this skips the other twenty to reach the palette.
    image.Seek(40);
    // The standard VGA palette: black, the dark colours, light grey, dark
    // grey, the bright colours, white.
    const std::uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                   0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                   0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    // Read low byte first, the stored blue, green, red and 0 come out as 0x00RRGGBB.
    for (std::uint32_t rgb : vga) EXPECT_EQ(image.U32(), rgb);  // as blue, green, red, 0
  }
  EXPECT_TRUE(group.ok());
}

TEST_F(ProgramResources, StringTableHasTheAboutEntryAndNoTitle) {
  // A result of 0 means that there is no such string.
  EXPECT_EQ(::LoadStringW(module_, AFX_IDS_APP_TITLE, nullptr, 0), 0)
      << "the title comes from the executable's name";
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the text inside the resource instead
  // of copying it. That text need not end in a zero, so the returned length is needed to build the
  // string.
  const int length = ::LoadStringW(module_, IDS_ABOUT_ITEM, reinterpret_cast<wchar_t*>(&text), 0);
  ASSERT_GT(length, 0);
  std::u16string about(reinterpret_cast<const char16_t*>(text), static_cast<std::size_t>(length));
  EXPECT_EQ(Utf8(about), "关于Tessark");

  // Block 7 holds 96 to 111: only 101 is set.
  Reader block(Bytes(MAKEINTRESOURCEA(6), MAKEINTRESOURCEA(7)));
  // A string block always has sixteen entries, each a unit count followed by that many units; an
  // unused id is a count of 0. All must be read in turn, since there is no index.
  for (int i = 0; i < 16; ++i) {
    const std::uint16_t units = block.U16();
    const std::string s = block.Counted(units);
    // 101 - 96 = 5, the sixth entry.
    if (i == IDS_ABOUT_ITEM - 96) {
      EXPECT_EQ(s, "关于Tessark");
    } else {
      EXPECT_EQ(units, 0u) << "string " << 96 + i;
    }
  }
  EXPECT_TRUE(block.ok());
}

TEST_F(ProgramResources, TheLayersTextsAreThere) {
  struct Text {
    UINT id;
    const char* text;
  };
  const Text given[] = {
      {IDS_LAYER_FILE_ERROR_BASE + 5, "对 %1 的存取被拒绝。"},
      {IDS_LAYER_OUT_OF_MEMORY, "内存不足。"},
      {IDS_LAYER_HELP_FAILED, "启动帮助失败。"},
      {IDS_LAYER_BITMAP_UNREADABLE, "无法将 %1 作为位图读取。"},
  };
  // Gives an empty string for a missing id, so a missing text fails the comparisons below rather
  // than crashing them.
  auto load = [](UINT id) {
    const wchar_t* text = nullptr;
    const int length = ::LoadStringW(module_, id, reinterpret_cast<wchar_t*>(&text), 0);
    return length <= 0 ? std::string()
                       : Utf8(std::u16string(reinterpret_cast<const char16_t*>(text),
                                             static_cast<std::size_t>(length)));
  };
  for (const Text& t : given) EXPECT_EQ(load(t.id), t.text) << t.id;
  for (UINT cause = 0; cause < 15; ++cause) {
    // Each of the fifteen cause texts must have the place for the file name. A missing text is
    // empty and fails here as well.
    EXPECT_NE(load(IDS_LAYER_FILE_ERROR_BASE + cause).find("%1"), std::string::npos) << cause;
  }
  EXPECT_FALSE(load(IDS_LAYER_UNNAMED_FILE).empty());
  EXPECT_FALSE(load(IDS_LAYER_UNEXPECTED_ERROR).empty());
}

// One node of a version block: its key, its value's bytes, its children.
struct VersionNode {
  std::string key;
  // Counted in 16-bit units for text and in bytes for binary values, such as the 52 bytes of the
  // root.
  std::uint16_t value_length = 0;
  std::uint16_t type = 0;
  std::size_t value_at = 0;
  // The position just past the node and its children, without the padding before the next node.
  std::size_t end = 0;
};

// Reads a node's header and key and leaves the reader at its value, or at its first child if it
// has no value. Calling it again without a Seek therefore goes down into the tree; after a value
// has been read, it goes on to the node that follows.
VersionNode ReadNode(Reader& r) {
  VersionNode node;
  r.AlignTo4();
  // Taken after the alignment, because the stored length counts from the node's first byte and not
  // from the padding.
  const std::size_t start = r.pos();
  const std::uint16_t length = r.U16();
  node.value_length = r.U16();
  node.type = r.U16();
  node.key = r.Text();
  // The value begins on a 4-byte boundary, wherever the key ended.
  r.AlignTo4();
  node.value_at = r.pos();
  node.end = start + length;
  return node;
}

TEST_F(ProgramResources, VersionBlock) {
  Reader r(Bytes(MAKEINTRESOURCEA(16), MAKEINTRESOURCEA(1)));
  ASSERT_GT(r.size(), 0u);
  const VersionNode root = ReadNode(r);
  EXPECT_EQ(root.key, "VS_VERSION_INFO");
  EXPECT_EQ(root.value_length, 52u);
  EXPECT_EQ(root.end, r.size());
  // Thirteen 32-bit fields make up the 52 bytes. A version is split into two of them, high word
  // first: 0x00010000 and 0x00000001 stand for 1, 0, 0, 1, as in the FileVersion text below.
  const std::uint32_t fixed[] = {0xFEEF04BD, 0x00010000, 0x00010000, 0x00000001, 0x00010000,
                                 0x00000001, 0x3F,       0,          0x4,        0x1,
                                 0,          0,          0};
  const char* names[] = {"signature",
                         "structure version",
                         "file version MS",
                         "file version LS",
                         "product MS",
                         "product LS",
                         "flags mask",
                         "flags",
                         "OS",
                         "type",
                         "subtype",
                         "date MS",
                         "date LS"};
  for (std::size_t i = 0; i < std::size(fixed); ++i) EXPECT_EQ(r.U32(), fixed[i]) << names[i];

  const VersionNode strings = ReadNode(r);
  EXPECT_EQ(strings.key, "StringFileInfo");
  const VersionNode table = ReadNode(r);
  // Language and code page in hexadecimal: 0804 and 04B0, the same pair that Translation holds as
  // numbers at the end.
  EXPECT_EQ(table.key, "080404B0");
  const std::pair<const char*, const char*> expected[] = {
      {"CompanyName", ""},
      {"FileDescription", "Tessark Microsoft 基础类应用程序"},
      {"FileVersion", "1, 0, 0, 1"},
      {"InternalName", "Tessark"},
      {"LegalCopyright", "版权所有 (C) 2026 Tessark"},
      {"LegalTrademarks", ""},
      {"OriginalFilename", "Tessark.EXE"},
      {"ProductName", "Tessark 应用程序"},
      {"ProductVersion", "1, 0, 0, 1"},
  };
  for (const auto& [key, value] : expected) {
    const VersionNode node = ReadNode(r);
    EXPECT_EQ(node.key, key);
    EXPECT_EQ(node.type, 1u) << key << " holds text";
    // The length is in units and can include the terminator, which Utf8 drops.
    std::string text = r.Counted(node.value_length);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    EXPECT_EQ(text, value) << key;
    // Goes to the node's stated end whatever its value held, so that the next ReadNode starts from
    // the right place.
    r.Seek(node.end);
  }
  // The reader stands at the end of the last string, so equality shows that the table holds
  // nothing more.
  EXPECT_EQ(r.pos(), table.end) << "no key after ProductVersion";
  EXPECT_EQ(table.end, strings.end);

  const VersionNode var = ReadNode(r);
  EXPECT_EQ(var.key, "VarFileInfo");
  const VersionNode translation = ReadNode(r);
  EXPECT_EQ(translation.key, "Translation");
  // Four bytes, because this value is binary: two 16-bit numbers, language first.
  EXPECT_EQ(translation.value_length, 4u);
  EXPECT_EQ(r.U16(), 0x0804u);
  EXPECT_EQ(r.U16(), 0x04B0u);
  EXPECT_TRUE(r.ok());
}

}  // namespace
