// The layout that the test driver and the probe DLL share. The driver creates
// a named mapping and a named event per process under test; the probe,
// loaded into that process's user-interface thread by a message hook, opens
// both, answers the driver's requests there and records the program's help
// calls. Everything is plain data of fixed size: both sides are 32-bit.
#pragma once

#include <cstdint>

namespace tessark::driver::protocol {

// Registered window message that carries a request. wParam is the request's
// sequence number; the request itself lies in Shared.
inline constexpr wchar_t kRequestMessage[] = L"TessarkDriverProbeRequest";

// Object names; the process id of the program follows in decimal.
inline constexpr wchar_t kMappingPrefix[] = L"TessarkDriverProbe.map.";
inline constexpr wchar_t kReplyPrefix[] = L"TessarkDriverProbe.reply.";

// Name of the probe's message hook, exported undecorated.
inline constexpr char kHookName[] = "TessarkProbeGetMessage";

inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::uint32_t kMaxMenuItems = 64;
inline constexpr std::uint32_t kMenuTextChars = 128;
inline constexpr std::uint32_t kMaxHelpCalls = 32;
inline constexpr std::uint32_t kHelpFileBytes = 520;

enum class Request : std::uint32_t {
  kHello = 1,         // nothing; proves the probe runs in the thread
  kSystemMenu = 2,    // GetSystemMenu(window, FALSE) and its items
  kIcons = 3,         // the window's icons, and the icon a static control shows
  kSetModifiers = 4,  // the thread's key state for Shift, Ctrl and Alt
};

enum Modifier : std::uint32_t {
  kShift = 1,
  kControl = 2,
  kAlt = 4,
};

// What the program's WinHelp calls do while the probe is in it.
enum class HelpMode : std::uint32_t {
  kRecordAndFail = 0,  // record the call and report failure
  kRecordAndPass = 1,  // record the call and pass it on to the system
};

struct MenuItem {
  std::uint32_t id;
  std::uint32_t type;   // MFT_* bits
  std::uint32_t state;  // MFS_* bits
  wchar_t text[kMenuTextChars];
};

struct IconImage {
  std::uint32_t handle;
  std::int32_t width;  // 0 when the handle is not an icon
  std::int32_t height;
  std::int32_t bits_per_pixel;
};

struct Icons {
  IconImage big;                // WM_GETICON ICON_BIG
  IconImage small;              // WM_GETICON ICON_SMALL
  IconImage drag;               // WM_QUERYDRAGICON
  IconImage shown;              // STM_GETICON, for a static control
  std::uint32_t standard_hand;  // LoadIcon(NULL, IDI_*) inside the program
  std::uint32_t standard_exclamation;
  std::uint32_t standard_asterisk;
  std::uint32_t standard_question;
};

struct HelpCall {
  std::uint32_t window;
  std::uint32_t command;
  std::uint32_t data;
  std::uint32_t wide;         // 1 for WinHelpW
  char file[kHelpFileBytes];  // ANSI bytes, or UTF-16 for WinHelpW
};

struct Shared {
  std::uint32_t version;

  // Written by the driver before it posts a request.
  volatile long request_seq;
  std::uint32_t request;
  std::uint32_t window;
  std::uint32_t argument;

  // Written by the probe; reply_seq last.
  volatile long reply_seq;
  std::int32_t status;  // 0 answered, 1 no such window, 2 nothing to read
  std::uint32_t menu_count;
  MenuItem menu[kMaxMenuItems];
  Icons icons;

  // Kept by the probe for the life of the process.
  volatile long imports_patched;  // WinHelpA and WinHelpW imports redirected
  volatile long help_mode;        // a HelpMode
  volatile long help_count;       // calls seen; the first kMaxHelpCalls kept
  HelpCall help[kMaxHelpCalls];
};

}  // namespace tessark::driver::protocol
