// The convert command of Tessark.exe as a user meets it: press the button,
// type a path into the file dialog, confirm, and find the character picture
// beside the bitmap, byte for byte; or cancel and find nothing changed; or
// meet the box that says why nothing could be written, and convert again.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "input/bitmap_raster.h"
#include "testing/memory_raster.h"
#include "core/render.h"
#include "platform/file.h"
#include "platform/framework/layer_ids.h"
#include "platform/scoped_handle.h"
#include "testing/bmp_fixture.h"
#include "testing/driver/dialogs.h"
#include "testing/driver/text.h"
#include "testing/e2e/tessark_session.h"

namespace tessark::e2e {
namespace {

namespace fs = std::filesystem;
using driver::FileDialog;
using driver::MessageDialog;
using driver::Window;

// ---------------------------------------------------------------------------
// Pictures and their files.

struct Picture {
  MemoryRaster raster;
  std::vector<std::uint8_t> file;
};

// A 24-bit picture whose pixels step through the ramp.
Picture Colours(std::int32_t width, std::int32_t height) {
  Picture p{MemoryRaster(width, height), {}};
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      p.raster.set_pixel(x, y,
                         {static_cast<std::uint8_t>(x * 255 / (width > 1 ? width - 1 : 1)),
                          static_cast<std::uint8_t>(255 - y * 60),
                          static_cast<std::uint8_t>((x * 37 + y * 91) % 256)});
    }
  }
  p.file = WriteBmp24(p.raster);
  return p;
}

const std::vector<RgbColor> kFour = {{0, 0, 0}, {255, 255, 255}, {200, 40, 40}, {90, 160, 230}};

// A 6 x 3 RLE8 picture: per row an encoded run and an absolute run.
Picture Rle8() {
  Picture p{MemoryRaster(6, 3), {}};
  RleStream stream(8);
  // Stored bottom row first.
  for (std::int32_t y = 2; y >= 0; --y) {
    const auto run = static_cast<std::uint8_t>(y % 4);
    const std::vector<std::uint8_t> literal = {1, 2, 3, static_cast<std::uint8_t>(y)};
    stream.Run(2, run).Literal(literal).EndOfLine();
    for (std::int32_t x = 0; x < 2; ++x) p.raster.set_pixel(x, y, kFour[run]);
    for (std::int32_t x = 0; x < 4; ++x)
      p.raster.set_pixel(x + 2, y, kFour[literal[std::size_t(x)]]);
  }
  stream.EndOfBitmap();
  BmpRecipe recipe;
  recipe.width = 6;
  recipe.height = 3;
  recipe.bits_per_pixel = 8;
  recipe.compression = bmp_compression::kRle8;
  recipe.palette = kFour;
  recipe.pixel_data = stream.bytes();
  p.file = WriteBmp(recipe);
  return p;
}

// A 9 x 4 1-bit picture: a checker board with a white border column.
Picture OneBit() {
  const std::vector<RgbColor> palette = {{0, 0, 0}, {255, 255, 255}};
  Picture p{MemoryRaster(9, 4), {}};
  std::vector<std::uint8_t> indices;
  for (std::int32_t y = 0; y < 4; ++y) {
    for (std::int32_t x = 0; x < 9; ++x) {
      const std::uint8_t index = x == 8 ? 1 : static_cast<std::uint8_t>((x + y) % 2);
      indices.push_back(index);
      p.raster.set_pixel(x, y, palette[index]);
    }
  }
  p.file = WritePaletted(9, 4, 1, palette, indices);
  return p;
}

// ---------------------------------------------------------------------------
// Files.

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << driver::Utf8(path.wstring());
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file names in a folder, UTF-8, with "/" after folders.
std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(driver::Utf8(entry.path().filename().wstring()) +
                 (entry.is_directory() ? "/" : ""));
  }
  return names;
}

std::string Utf8(const fs::path& path) { return driver::Utf8(path.wstring()); }

std::string Ansi(const fs::path& path) {
  const std::wstring wide = path.wstring();
  const int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, out.data(), size, nullptr, nullptr);
  return out;
}

// What the Windows build's own loader and core make of the file.
std::string LoadedPicture(const fs::path& bitmap) {
  BitmapRaster raster = LoadBitmapRaster(Ansi(bitmap), nullptr);
  return RenderCharPicture(raster);
}

// ---------------------------------------------------------------------------
// Driving.

// Presses the button and waits for the file dialog.
FileDialog OpenFileDialog(Session& session) {
  session.main().control(kConvertButton).click();
  return FileDialog::Wait(session.program());
}

// Converts `typed` (a path as typed into the file dialog) and waits until the
// run is over with nothing on screen but the main dialog.
void ConvertQuietly(Session& session, const fs::path& typed) {
  FileDialog dialog = OpenFileDialog(session);
  dialog.Choose(Utf8(typed));
  session.Settle();
}

// ---------------------------------------------------------------------------
// Conversions that succeed.

struct GoodCase {
  const char* name;
  const wchar_t* bitmap;  // the file typed in, in the scratch folder
  const wchar_t* output;  // the text file expected beside it
  Picture (*picture)();
  const char* existing_output;  // held by the output file beforehand, or null
};

class Converts : public testing::TestWithParam<GoodCase> {};

TEST_P(Converts, WritesTheCharacterPictureBesideTheBitmap) {
  const GoodCase& c = GetParam();
  ScratchFolder folder;
  const Picture picture = c.picture();
  const fs::path bitmap = folder.path() / c.bitmap;
  const fs::path output = folder.path() / c.output;
  WriteBytes(bitmap, picture.file);
  if (c.existing_output != nullptr) WriteBytes(output, std::string(c.existing_output));

  Session session;
  ConvertQuietly(session, bitmap);

  const std::string expected = RenderCharPicture(picture.raster);
  ASSERT_TRUE(fs::exists(output)) << "listing: " << testing::PrintToString(Listing(folder.path()));
  EXPECT_EQ(ReadBytes(output), expected);
  EXPECT_EQ(LoadedPicture(bitmap), expected) << "the system's loader shows another picture";
  EXPECT_EQ(ReadBytes(bitmap), std::string(picture.file.begin(), picture.file.end()));
  EXPECT_EQ(Listing(folder.path()),
            (std::set<std::string>{Utf8(fs::path(c.bitmap)), Utf8(fs::path(c.output))}));
}

Picture Small() { return Colours(7, 5); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Converts,
    testing::Values(
        GoodCase{"CatBmpGivesCatTxt", L"cat.bmp", L"cat.txt", &Small, nullptr},
        GoodCase{"AnExistingTextIsReplacedWithoutAsking", L"cat.bmp", L"cat.txt", &Small,
                 "an older and much longer text that must not survive in any part\r\n"
                 "an older and much longer text that must not survive in any part\r\n"},
        GoodCase{"TheTitleEndsBeforeTheLastDot", L"a.b.bmp", L"a.b.txt", &Small, nullptr},
        GoodCase{"ANameWithoutADot", L"picture", L"picture.txt", &Small, nullptr},
        GoodCase{"UpperCaseExtension", L"CAT.BMP", L"CAT.txt", &Small, nullptr},
        GoodCase{"Rle8Bitmap", L"runs.bmp", L"runs.txt", &Rle8, nullptr},
        GoodCase{"OneBitBitmap", L"mono.bmp", L"mono.txt", &OneBit, nullptr},
        GoodCase{"ChineseFileName", L"图片 一.bmp", L"图片 一.txt", &Small, nullptr}),
    CaseName());

// ---------------------------------------------------------------------------
// The file dialog.

TEST(FileDialogOfTheCommand, IsAnOpenDialogOwnedByTheMainDialogWithTheBitmapFilter) {
  Session session;
  FileDialog dialog = OpenFileDialog(session);
  EXPECT_EQ(dialog.filters(), std::vector<std::string>{"位图文件(*.bmp)"});
  EXPECT_EQ(dialog.name(), "");
  ASSERT_TRUE(dialog.window().owner().has_value());
  EXPECT_EQ(*dialog.window().owner(), session.main());
  EXPECT_FALSE(session.main().enabled());
  dialog.Cancel();
  dialog.WaitClosed();
  session.Settle();
  // The focus goes back to the button.
  auto focus = driver::FocusOf(session.main().thread_id());
  ASSERT_TRUE(focus.has_value());
  EXPECT_EQ(focus->control_id(), kConvertButton);
}

struct LeaveCase {
  const char* name;
  void (*leave)(const FileDialog& dialog);
};

class LeavingTheFileDialog : public testing::TestWithParam<LeaveCase> {};

TEST_P(LeavingTheFileDialog, ChangesNothingAndShowsNothing) {
  ScratchFolder folder;
  const Picture picture = Small();
  const fs::path bitmap = folder.path() / L"cat.bmp";
  WriteBytes(bitmap, picture.file);

  Session session;
  FileDialog dialog = OpenFileDialog(session);
  // A name typed but not confirmed counts for nothing either.
  dialog.Type(Utf8(bitmap));
  GetParam().leave(dialog);
  dialog.WaitClosed();
  session.Settle();
  EXPECT_EQ(Listing(folder.path()), std::set<std::string>{"cat.bmp"});

  // And the next press is a run of its own.
  ConvertQuietly(session, bitmap);
  EXPECT_EQ(ReadBytes(folder.path() / L"cat.txt"), RenderCharPicture(picture.raster));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LeavingTheFileDialog,
    testing::Values(LeaveCase{"Cancel", [](const FileDialog& d) { d.Cancel(); }},
                    LeaveCase{"Escape", [](const FileDialog& d) { d.Escape(); }}),
    CaseName());

TEST(FileDialogOfTheCommand, RefusesTheNameOfAFileThatDoesNotExist) {
  ScratchFolder folder;
  Session session;
  FileDialog dialog = OpenFileDialog(session);
  dialog.Type(Utf8(folder.path() / L"missing.bmp"));
  dialog.Open();

  // The file dialog says so itself, over its own window; the program's
  // command never runs.
  MessageDialog refusal = MessageDialog::Wait(session.program());
  ASSERT_TRUE(refusal.window().owner().has_value());
  EXPECT_EQ(*refusal.window().owner(), dialog.window());
  EXPECT_NE(refusal.caption(), ProgramTitle());
  refusal.Press(IDOK);
  refusal.WaitClosed();
  EXPECT_TRUE(dialog.window().exists() && dialog.window().visible());
  dialog.Cancel();
  dialog.WaitClosed();
  session.Settle();
  EXPECT_TRUE(Listing(folder.path()).empty());
}

// ---------------------------------------------------------------------------
// Conversions that fail: the box, what stays as it was, and the next run.

struct FailCase {
  const char* name;
  const wchar_t* typed;  // the file typed in, in the scratch folder
  // Makes the files of the case in the folder.
  void (*prepare)(const fs::path& folder);
  // The string whose text the box shows, with "%1" for the path named in it.
  UINT text;
  const wchar_t* named;  // the file in the folder that the box names
};

void NotABitmap(const fs::path& folder) {
  WriteBytes(folder / L"notes.bmp", std::string("These are notes, not a picture.\r\n"));
  WriteBytes(folder / L"notes.txt", std::string("an older text that must stay\r\n"));
}

void TextChosen(const fs::path& folder) {
  WriteBytes(folder / L"notes.txt", std::string("a text file, typed in under *.bmp\r\n"));
}

void BitmapNamedTxt(const fs::path& folder) { WriteBytes(folder / L"picture.txt", Small().file); }

void DirectoryInTheWay(const fs::path& folder) {
  WriteBytes(folder / L"cat.bmp", Small().file);
  fs::create_directory(folder / L"cat.txt");
  WriteBytes(folder / L"cat.txt" / L"inside", std::string("kept"));
}

void ReadOnlyOutput(const fs::path& folder) {
  WriteBytes(folder / L"cat.bmp", Small().file);
  const fs::path text = folder / L"cat.txt";
  WriteBytes(text, std::string("read-only text\r\n"));
  ASSERT_TRUE(SetFileAttributesW(text.c_str(), FILE_ATTRIBUTE_READONLY));
  // Wine keeps the attribute in the file's permissions, which do not stop
  // the superuser.
  const FileHandle probe(CreateFileW(text.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (probe.valid())
    GTEST_SKIP() << "this user may write read-only files (the superuser under wine)";
}

// Files that the system's loader loads, as a placeholder, as black or as
// garbage, but that the portable decoder refuses: the program checks each
// file with the decoder first, so these get the bitmap box and no text. An
// older text beside each must stay as it was.
void WriteRefused(const fs::path& folder, const std::vector<std::uint8_t>& file) {
  WriteBytes(folder / L"bad.bmp", file);
  WriteBytes(folder / L"bad.txt", std::string("an older text that must stay\r\n"));
}

void CutAfter17Bytes(const fs::path& folder) {
  WriteRefused(folder, CutBmp(Small().file, 17));  // the system: one "#"
}

void ZeroHeight(const fs::path& folder) {  // the system: a 1 x 1 black picture
  WriteRefused(folder, PatchU32(Small().file, bmp_offset::kHeight, 0));
}

void PixelsInsideTheHeader(const fs::path& folder) {  // the system draws the header bytes
  WriteRefused(folder, PatchU32(Small().file, bmp_offset::kOffBits, 30));
}

void PaletteEntriesInsideThePixels(const fs::path& folder) {
  BmpRecipe recipe;
  recipe.width = 8;
  recipe.height = 2;
  recipe.bits_per_pixel = 8;
  recipe.palette = kFour;
  recipe.colors_used = 0;  // all 256 listed, 4 before the pixels
  recipe.pixel_data = PackPixels(8, 2, 8, [](std::int32_t x, std::int32_t) {
    return static_cast<std::uint32_t>(x);  // entries 4 .. 7: colours out of the pixel bytes
  });
  WriteRefused(folder, WriteBmp(recipe));
}

BmpRecipe RleRecipe(std::int32_t width, std::int32_t height) {
  BmpRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.bits_per_pixel = 8;
  recipe.compression = bmp_compression::kRle8;
  recipe.palette = kFour;
  recipe.pixel_data = RleStream(8).Run(3, 1).EndOfLine().Run(2, 2).EndOfBitmap().bytes();
  return recipe;
}

void RleOfSizeZero(const fs::path& folder) {  // the system reads no data: all black
  BmpRecipe recipe = RleRecipe(6, 3);
  recipe.size_image = 0;
  WriteRefused(folder, WriteBmp(recipe));
}

// A hundred bytes claiming 2^30 pixels: the system's loader would take
// minutes at full speed on it; the check refuses it at once.
void RleClaimingAHugePicture(const fs::path& folder) {
  WriteRefused(folder, WriteBmp(RleRecipe(1 << 30, 1)));
}

// Every file below the folder with its bytes, to find anything changed.
std::vector<std::pair<std::string, std::string>> Snapshot(const fs::path& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = Utf8(fs::relative(entry.path(), folder));
    files.emplace_back(name, entry.is_directory() ? "<folder>" : ReadBytes(entry.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string Named(UINT pattern, const std::string& path) {
  std::string text = Resources().String(pattern);
  text.replace(text.find("%1"), 2, path);
  return text;
}

class FailsAndConvertsAgain : public testing::TestWithParam<FailCase> {};

TEST_P(FailsAndConvertsAgain, ShowsTheStopBoxLeavesEverythingAsItWasAndConvertsAfterwards) {
  const FailCase& c = GetParam();
  ScratchFolder folder;
  // Read-only files would outlive the scratch folder.
  struct MadeWritable {
    const fs::path& folder;
    ~MadeWritable() {
      std::error_code ignored;
      for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
        SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
      }
    }
  } writable{folder.path()};
  c.prepare(folder.path());
  if (IsSkipped()) return;
  const auto before = Snapshot(folder.path());

  Session session;
  FileDialog dialog = OpenFileDialog(session);
  dialog.Choose(Utf8(folder.path() / c.typed));

  MessageDialog box = MessageDialog::Wait(session.program());
  EXPECT_EQ(box.text(), Named(c.text, Utf8(folder.path() / c.named)));
  EXPECT_EQ(box.caption(), ProgramTitle());
  EXPECT_EQ(box.icon(session.probe()), driver::StandardIcon::kHand);
  EXPECT_EQ(box.buttons(), std::vector<int>{IDOK});
  ASSERT_TRUE(box.window().owner().has_value());
  EXPECT_EQ(*box.window().owner(), session.main());
  EXPECT_FALSE(session.main().enabled());
  box.Press(IDOK);
  box.WaitClosed();
  session.Settle();
  EXPECT_EQ(Snapshot(folder.path()), before);

  // The dialog is ready for the next conversion, which depends on nothing
  // of the failed one.
  const Picture picture = OneBit();
  WriteBytes(folder.path() / L"next.bmp", picture.file);
  ConvertQuietly(session, folder.path() / L"next.bmp");
  EXPECT_EQ(ReadBytes(folder.path() / L"next.txt"), RenderCharPicture(picture.raster));
}

constexpr UINT kUnreadable = IDS_LAYER_BITMAP_UNREADABLE;
constexpr UINT kAccessDenied = IDS_LAYER_FILE_ERROR_BASE + CFileException::accessDenied;
constexpr UINT kWouldReplaceItself = IDS_LAYER_OUTPUT_IS_INPUT;

INSTANTIATE_TEST_SUITE_P(
    Cases, FailsAndConvertsAgain,
    testing::Values(
        FailCase{"NotABitmap", L"notes.bmp", &NotABitmap, kUnreadable, L"notes.bmp"},
        FailCase{"ATextFileTypedUnderTheBitmapFilter", L"notes.txt", &TextChosen, kUnreadable,
                 L"notes.txt"},
        FailCase{"ABitmapNamedTxtWouldBeReplacedByItsOwnText", L"picture.txt", &BitmapNamedTxt,
                 kWouldReplaceItself, L"picture.txt"},
        FailCase{"AFolderWhereTheTextGoes", L"cat.bmp", &DirectoryInTheWay, kAccessDenied,
                 L"cat.txt"},
        FailCase{"AReadOnlyText", L"cat.bmp", &ReadOnlyOutput, kAccessDenied, L"cat.txt"},
        FailCase{"AFileCutAfter17Bytes", L"bad.bmp", &CutAfter17Bytes, kUnreadable, L"bad.bmp"},
        FailCase{"AHeightOfZero", L"bad.bmp", &ZeroHeight, kUnreadable, L"bad.bmp"},
        FailCase{"PixelDataInsideTheHeader", L"bad.bmp", &PixelsInsideTheHeader, kUnreadable,
                 L"bad.bmp"},
        FailCase{"PaletteEntriesInsideThePixelData", L"bad.bmp", &PaletteEntriesInsideThePixels,
                 kUnreadable, L"bad.bmp"},
        FailCase{"RleWithAnImageSizeOfZero", L"bad.bmp", &RleOfSizeZero, kUnreadable, L"bad.bmp"},
        FailCase{"RleClaimingTwoToTheThirtiethPixels", L"bad.bmp", &RleClaimingAHugePicture,
                 kUnreadable, L"bad.bmp"}),
    CaseName());

}  // namespace
}  // namespace tessark::e2e
