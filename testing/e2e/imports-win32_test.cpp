// Tessark.exe's imports against the oldest Windows it supports, Windows NT
// 4.0 (the version its header names): each imported call must be one that
// Windows NT 4.0 has, or one of the few newer calls that the compiler's
// static runtime makes, which the README names. The program's own newer calls
// (the monitor calls) are looked up at run time instead of imported.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testing/e2e/tessark_session.h"

namespace tessark::e2e {
namespace {

// The calls that Windows NT 4.0 has, by DLL (lower case), that the program
// imports today. A new import goes here only once it is known to be there.
const std::map<std::string, std::set<std::string>> kOnNt4 = {
    {"comdlg32.dll", {"GetOpenFileNameA", "GetSaveFileNameA"}},
    {"gdi32.dll",
     {"CreateCompatibleDC", "DeleteDC", "DeleteObject", "GetObjectA", "GetPixel", "SelectObject"}},
    {"kernel32.dll",
     {"CloseHandle",
      "CreateEventA",
      "CreateFileA",
      "CreateSemaphoreA",
      "DeleteCriticalSection",
      "DeleteFileA",
      "DuplicateHandle",
      "EnterCriticalSection",
      "FindResourceA",
      "FormatMessageA",
      "FreeLibrary",
      "GetConsoleMode",
      "GetCurrentProcess",
      "GetCurrentProcessId",
      "GetCurrentThread",
      "GetCurrentThreadId",
      "GetFileAttributesA",
      "GetFileInformationByHandle",
      "GetFileSize",
      "GetFileType",
      "GetFullPathNameA",
      "GetHandleInformation",
      "GetLastError",
      "GetModuleFileNameA",
      "GetModuleHandleA",
      "GetModuleHandleW",
      "GetProcAddress",
      "GetProcessAffinityMask",
      "GetStartupInfoA",
      "GetStdHandle",
      "GetSystemTimeAsFileTime",
      "GetTempFileNameA",
      "GetTempPathA",
      "GetThreadContext",
      "GetThreadPriority",
      "GetVersion",
      "InitializeCriticalSection",
      "IsDBCSLeadByte",
      "IsDebuggerPresent",
      "LeaveCriticalSection",
      "LoadLibraryA",
      "LoadLibraryW",
      "LoadResource",
      "LocalFree",
      "LockResource",
      "MultiByteToWideChar",
      "OpenProcess",
      "OutputDebugStringA",
      "RaiseException",
      "ReadFile",
      "ReleaseSemaphore",
      "ResetEvent",
      "ResumeThread",
      "SetErrorMode",
      "SetEvent",
      "SetLastError",
      "SetProcessAffinityMask",
      "SetThreadContext",
      "SetThreadPriority",
      "SetUnhandledExceptionFilter",
      "Sleep",
      "SuspendThread",
      "TlsAlloc",
      "TlsGetValue",
      "TlsSetValue",
      "TryEnterCriticalSection",
      "VirtualProtect",
      "VirtualQuery",
      "WaitForMultipleObjects",
      "WaitForSingleObject",
      "WideCharToMultiByte",
      "WriteFile"}},
    {"msvcrt.dll", {"__getmainargs", "__initenv",      "__mb_cur_max",   "__p__acmdln",
                    "__p__commode",  "__p__fmode",     "__set_app_type", "__setusermatherr",
                    "_amsg_exit",    "_beginthreadex", "_cexit",         "_close",
                    "_endthreadex",  "_errno",         "_initterm",      "_iob",
                    "_onexit",       "_read",          "_setjmp3",       "_strdup",
                    "_ultoa",        "abort",          "atoi",           "calloc",
                    "exit",          "fprintf",        "fputc",          "fputs",
                    "free",          "fwrite",         "localeconv",     "longjmp",
                    "malloc",        "memchr",         "memcmp",         "memcpy",
                    "memmove",       "memset",         "printf",         "realloc",
                    "setlocale",     "signal",         "strchr",         "strcmp",
                    "strerror",      "strlen",         "strncmp",        "vfprintf",
                    "wcslen"}},
    {"user32.dll",
     {"AppendMenuA",
      "BeginPaint",
      "CallNextHookEx",
      "DestroyWindow",
      "DialogBoxIndirectParamA",
      "DispatchMessageA",
      "DrawIcon",
      "EndDialog",
      "EndPaint",
      "GetActiveWindow",
      "GetClientRect",
      "GetDC",
      "GetFocus",
      "GetKeyState",
      "GetLastActivePopup",
      "GetMessageA",
      "GetSystemMenu",
      "GetSystemMetrics",
      "GetWindow",
      "GetWindowLongA",
      "GetWindowRect",
      "IsIconic",
      "IsWindow",
      "IsWindowVisible",
      "LoadCursorA",
      "LoadIconA",
      "LoadImageA",
      "LoadStringW",
      "MessageBoxA",
      "ReleaseDC",
      "SendMessageA",
      "SetActiveWindow",
      "SetCursor",
      "SetFocus",
      "SetWindowLongA",
      "SetWindowPos",
      "SetWindowsHookExA",
      "SystemParametersInfoA",
      "TranslateMessage",
      "UnhookWindowsHookEx",
      "ValidateRect",
      "WinHelpA"}},
};

// Calls newer than Windows NT 4.0 that the static runtime of the compiler
// imports (its threads library and its exception handling): the program
// cannot start where they are missing, so the README names each.
struct RuntimeCall {
  // Must be in lower case, since it is compared with the keys of PeImports::calls(), which the
  // constructor lowers.
  const char* dll;
  // Compared exactly, case included, with the name in the import table, so a suffix such as Ex
  // makes it another call.
  const char* name;
  // Used only by the README test, which expects this exact wording in parentheses after the call's
  // name.
  const char* since;
};
// An entry here excuses an import but does not demand one: the import test passes even if the
// program no longer makes the call, so a stale entry has to be noticed by hand.
const RuntimeCall kNewerRuntimeCalls[] = {
    {"kernel32.dll", "GetTickCount64", "Windows Vista"},
    {"kernel32.dll", "AddVectoredExceptionHandler", "Windows XP"},
    {"kernel32.dll", "RemoveVectoredExceptionHandler", "Windows XP"},
    {"kernel32.dll", "IsDBCSLeadByteEx", "Windows 2000"},
};

// The lambda takes an unsigned char because std::tolower is undefined for negative values other
// than EOF, which a plain char above 0x7F can be.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A 32-bit PE file's header fields and import table, read from its bytes
// with every offset checked against the file's size.
class PeImports {
 public:
  // Parses everything up front: the headers, then the section table, then the imports. The order
  // matters, because Offset() can translate an address only once sections_ is filled. Any
  // malformed field throws, so an object that exists holds a complete result.
  explicit PeImports(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    // The DOS header keeps the file offset of the PE signature at 0x3C. An empty or very short
    // file already fails here, in Need().
    const std::uint32_t pe = U32(0x3C);
    if (U32(pe) != 0x00004550) throw std::runtime_error("no PE signature");
    // The signature takes 4 bytes and the file header 20, so the optional header starts 24 bytes
    // on.
    const std::uint32_t optional = pe + 24;
    // 0x10B marks the 32-bit layout. The 64-bit one places the data directories elsewhere and has
    // 8-byte import entries, so the fixed offsets below would misread it.
    if (U16(optional) != 0x10B) throw std::runtime_error("not a 32-bit PE file");
    os_version_ = {U16(optional + 40), U16(optional + 42)};
    subsystem_version_ = {U16(optional + 48), U16(optional + 50)};
    // The section table follows the optional header, whose size is taken from the file header
    // instead of being assumed.
    const std::uint32_t sections = optional + U16(pe + 20);
    for (std::uint32_t i = 0; i < U16(pe + 6); ++i) {
      const std::uint32_t at = sections + 40 * i;
      // The file stores the virtual size (at 8) before the address (at 12), and the raw size (at
      // 16) before the raw offset (at 20); the reads are swapped to suit the order of Section's
      // fields.
      sections_.push_back({U32(at + 12), U32(at + 8), U32(at + 20), U32(at + 16)});
    }
    const std::uint32_t imports = U32(optional + 104);  // data directory 1
    // Import descriptors are 20 bytes each, one per DLL, and carry no count: a descriptor whose
    // name address is 0 ends the list. If that were absent, the checked reads would throw at the
    // end of the file at the latest.
    for (std::uint32_t d = Offset(imports);; d += 20) {
      // The lookup table is preferred. Some linkers leave its address 0, and then the address
      // table at 16 is read, which holds the same entries in a file that has not been loaded.
      const std::uint32_t lookup = U32(d) != 0 ? U32(d) : U32(d + 16);
      const std::uint32_t name = U32(d + 12);
      if (name == 0) break;
      const std::string dll = Lower(Text(Offset(name)));
      for (std::uint32_t t = Offset(lookup); U32(t) != 0; t += 4) {
        const std::uint32_t entry = U32(t);
        // With the top bit set the entry is an import by number. Otherwise it is the address of a
        // 2-byte hint followed by the name, hence the 2 added to skip the hint.
        calls_[dll].insert((entry & 0x80000000U) != 0 ? Ordinal(entry) : Text(Offset(entry) + 2));
      }
    }
  }

  const std::map<std::string, std::set<std::string>>& calls() const { return calls_; }
  std::pair<unsigned, unsigned> os_version() const { return os_version_; }
  std::pair<unsigned, unsigned> subsystem_version() const { return subsystem_version_; }

 private:
  struct Section {
    std::uint32_t rva, size, file_at, file_size;
  };

  // The sum is made in 64 bits so that it cannot wrap: at 0xFFFFFFFF with n 2 gives 0x100000001,
  // where 32 bits would give 1 and pass.
  void Need(std::uint64_t at, std::uint64_t n) const {
    if (at + n > bytes_.size()) throw std::runtime_error("PE field past the file's end");
  }
  // Little-endian: the bytes 0B 01 give 0x10B. The result is 32 bits wide and unsigned so that U32
  // can shift it left by 16 without overflowing an int.
  std::uint32_t U16(std::uint32_t at) const {
    Need(at, 2);
    return static_cast<std::uint32_t>(bytes_[at] | bytes_[at + 1] << 8);
  }
  std::uint32_t U32(std::uint32_t at) const { return U16(at) | U16(at + 2) << 16; }
  // Need() ensures at least one byte is left, so the subtraction cannot wrap; a string without a
  // terminator stops at the end of the file.
  std::string Text(std::uint32_t at) const {
    Need(at, 1);
    const auto* begin = reinterpret_cast<const char*>(bytes_.data()) + at;
    return std::string(begin, strnlen(begin, bytes_.size() - at));
  }
  // Keeps the low 16 bits: 0x80000011 becomes "#17". Neither list of known calls has such a name,
  // so an import by number fails the test.
  static std::string Ordinal(std::uint32_t entry) {
    std::string text(1, '#');
    text.append(std::to_string(entry & 0xFFFF));
    return text;
  }
  // Turns an address in the loaded image into a file offset. With a section at address 0x1000
  // stored at 0x400, 0x1010 becomes 0x410. Testing rva >= s.rva first keeps the unsigned
  // subtraction from wrapping.
  std::uint32_t Offset(std::uint32_t rva) const {
    for (const Section& s : sections_) {
      if (rva >= s.rva && rva - s.rva < std::max(s.size, s.file_size)) {
        return s.file_at + (rva - s.rva);
      }
    }
    throw std::runtime_error("address outside every section");
  }

  std::vector<std::uint8_t> bytes_;
  std::vector<Section> sections_;
  std::map<std::string, std::set<std::string>> calls_;
  std::pair<unsigned, unsigned> os_version_;
  std::pair<unsigned, unsigned> subsystem_version_;
};

// A file that cannot be opened gives an empty vector, not an error; PeImports then throws on its
// first read.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(Imports, EveryCallIsOnWindowsNt4OrANamedNewerCallOfTheRuntime) {
  const PeImports exe(ReadFileBytes(BuiltProgram()));
  EXPECT_EQ(exe.os_version(), (std::pair<unsigned, unsigned>{4, 0}));
  EXPECT_EQ(exe.subsystem_version(), (std::pair<unsigned, unsigned>{4, 0}));
  // Without any imports the loop below would check nothing and the test would pass.
  ASSERT_FALSE(exe.calls().empty());
  for (const auto& [dll, names] : exe.calls()) {
    for (const std::string& name : names) {
      const auto on_nt4 = kOnNt4.find(dll);
      if (on_nt4 != kOnNt4.end() && on_nt4->second.count(name) != 0) continue;
      // DLL and name must match together, so the same name imported from another DLL is not
      // excused.
      const bool runtime =
          std::any_of(std::begin(kNewerRuntimeCalls), std::end(kNewerRuntimeCalls),
                      [&](const RuntimeCall& c) { return dll == c.dll && name == c.name; });
      // EXPECT rather than ASSERT, so that one run lists every unknown import.
      EXPECT_TRUE(runtime) << dll << " " << name
                           << " is imported but not known to be on Windows NT 4.0: look a newer "
                              "call of our own up at run time (GetProcAddress), or list it";
    }
  }
}

TEST(Imports, TheReadmeNamesTheRuntimesNewerCalls) {
  const char* source = std::getenv("TESSARK_SOURCE_DIR");
  // Has to stop the test here, as building a std::string from a null pointer is undefined.
  ASSERT_NE(source, nullptr);
  std::ifstream in(std::string(source) + "/README.md", std::ios::binary);
  const std::string readme((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(readme.empty());
  EXPECT_NE(readme.find("Windows NT 4.0"), std::string::npos);
  for (const RuntimeCall& c : kNewerRuntimeCalls) {
    // Looks for the name in backticks, a space and the Windows version in parentheses, so a change
    // of layout in the README fails too.
    EXPECT_NE(readme.find(std::string("`") + c.name + "` (" + c.since + ")"), std::string::npos)
        << c.name;
  }
}

}  // namespace
}  // namespace tessark::e2e
