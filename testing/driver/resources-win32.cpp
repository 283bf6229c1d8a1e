#include "testing/driver/resources.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "testing/driver/text.h"
#include "testing/driver/wait.h"

namespace tessark::driver {
namespace {

// "#n": built by appending, which keeps GCC 12's -Wrestrict false alarm on
// short string concatenation away.
std::string Numbered(unsigned n) {
  std::string text = "#";
  text += std::to_string(n);
  return text;
}

// Reads a dialog template field by field; a read past its end throws.
class TemplateReader {
 public:
  TemplateReader(const std::uint8_t* data, std::size_t size, std::string what)
      : data_(data), size_(size), what_(std::move(what)) {}

  std::uint16_t U16() {
    Need(2);
    std::uint16_t value = 0;
    std::memcpy(&value, data_ + pos_, 2);
    pos_ += 2;
    return value;
  }
  std::uint32_t U32() {
    const std::uint32_t low = U16();
    return low | (std::uint32_t{U16()} << 16);
  }
  void Skip(std::size_t bytes) {
    Need(bytes);
    pos_ += bytes;
  }
  // Items start on a four-byte boundary from the start of the template.
  void AlignTo4() { Skip(((pos_ + 3) & ~std::size_t{3}) - pos_); }

  // A zero-terminated UTF-16 string, as UTF-8.
  std::string Text() {
    std::wstring text;
    for (std::uint16_t unit = U16(); unit != 0; unit = U16()) text += static_cast<wchar_t>(unit);
    return Utf8(text);
  }
  // A name-or-number field: "#n" for a number, "" for none.
  std::string NameOrNumber() {
    const std::uint16_t first = U16();
    if (first == 0xFFFF) return Numbered(U16());
    if (first == 0) return "";
    pos_ -= 2;
    return Text();
  }

 private:
  void Need(std::size_t bytes) const {
    if (bytes > size_ - pos_) throw DriverError(what_ + " ends in the middle of a field");
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::string what_;
};

// The predefined classes by the numbers a template gives them.
std::string ClassName(const std::string& field) {
  static const char* const kNames[] = {"Button",  "Edit",      "Static",
                                       "ListBox", "ScrollBar", "ComboBox"};
  for (unsigned i = 0; i < std::size(kNames); ++i)
    if (field == Numbered(0x80 + i)) return kNames[i];
  return field;
}

DialogTexts Parse(TemplateReader& r) {
  DialogTexts dialog;
  // The extended template starts with its version 1 and 0xFFFF.
  const std::uint16_t version = r.U16();
  const bool extended = version == 1 && r.U16() == 0xFFFF;
  std::uint32_t style = 0;
  if (extended) {
    r.U32();  // help context
    r.U32();  // extended style
    style = r.U32();
  } else {
    style = version | (std::uint32_t{r.U16()} << 16);
    r.U32();  // extended style
  }
  const std::uint16_t count = r.U16();
  r.Skip(8);         // position and size
  r.NameOrNumber();  // menu
  r.NameOrNumber();  // window class
  dialog.caption = r.Text();
  if (style & (DS_SETFONT | DS_SHELLFONT)) {
    r.U16();                  // points
    if (extended) r.Skip(4);  // weight, italic, character set
    r.Text();                 // typeface
  }
  for (std::uint16_t i = 0; i < count; ++i) {
    r.AlignTo4();
    TemplateControl control;
    if (extended) {
      r.Skip(4 + 4 + 4 + 8);  // help context, extended style, style, position and size
      control.id = static_cast<int>(r.U32());
    } else {
      r.Skip(4 + 4 + 8);  // style, extended style, position and size
      control.id = static_cast<std::int16_t>(r.U16());
    }
    control.window_class = ClassName(r.NameOrNumber());
    control.text = r.NameOrNumber();
    r.Skip(r.U16());  // creation data
    dialog.controls.push_back(std::move(control));
  }
  return dialog;
}

}  // namespace

const std::string& DialogTexts::control(int id) const {
  for (const TemplateControl& c : controls)
    if (c.id == id) return c.text;
  throw DriverError("the dialog \"" + caption + "\" has no control " + std::to_string(id));
}

ProgramResources::ProgramResources(const std::filesystem::path& executable)
    : name_(Utf8(executable.wstring())),
      module_(LoadLibraryExW(executable.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
  if (!module_)
    throw DriverError("cannot read the resources of " + name_ + ", error " +
                      std::to_string(GetLastError()));
}

std::string ProgramResources::String(UINT id) const {
  const wchar_t* text = nullptr;
  // With no buffer, LoadStringW points at the text inside the module.
  const int length = LoadStringW(module_.get(), id, reinterpret_cast<wchar_t*>(&text), 0);
  if (length <= 0 || text == nullptr)
    throw DriverError(name_ + " has no string " + std::to_string(id));
  return Utf8(std::wstring_view(text, static_cast<std::size_t>(length)));
}

DialogTexts ProgramResources::Dialog(UINT id) const {
  const std::string what = name_ + "'s dialog template " + std::to_string(id);
  HRSRC found =
      FindResourceW(module_.get(), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));  // RT_DIALOG
  HGLOBAL loaded = found ? LoadResource(module_.get(), found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) throw DriverError("cannot find " + what);
  TemplateReader reader(static_cast<const std::uint8_t*>(data),
                        SizeofResource(module_.get(), found), what);
  return Parse(reader);
}

}  // namespace tessark::driver
