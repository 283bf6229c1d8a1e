// The probe DLL. The driver installs its message hook on the user-interface
// thread of the program under test; the system then loads this DLL into that
// process. There it reads what another process cannot (the system menu, the
// icons) and redirects the program's WinHelp imports so that a test sees each
// help call instead of the system's help viewer.
#include <windows.h>

#include <cstring>
#include <cwchar>

#include "platform/scoped_handle.h"
#include "testing/driver/owners.h"
#include "testing/driver/probe_protocol.h"

namespace {

namespace protocol = tessark::driver::protocol;

using WinHelpAFn = BOOL(WINAPI*)(HWND, LPCSTR, UINT, ULONG_PTR);
using WinHelpWFn = BOOL(WINAPI*)(HWND, LPCWSTR, UINT, ULONG_PTR);

// Non-null means connected. The replacement functions use it unchecked, which holds because the
// imports are redirected only after it is set.
protocol::Shared* g_shared = nullptr;
HANDLE g_reply = nullptr;
UINT g_request_message = 0;
WinHelpAFn g_system_winhelp_a = nullptr;
WinHelpWFn g_system_winhelp_w = nullptr;

std::uint32_t HandleValue(const void* handle) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
}

template <typename T>
T FromValue(std::uint32_t value) {
  return reinterpret_cast<T>(static_cast<std::uintptr_t>(value));
}

// Claims a slot by atomic increment, so two threads never share one: the first call raises the
// count from 0 to 1 and gets index 0. Once the table is full the call is still counted but returns
// null, and its details are not kept.
protocol::HelpCall* NextHelpSlot() {
  long index = InterlockedIncrement(&g_shared->help_count) - 1;
  if (index < 0 || index >= static_cast<long>(protocol::kMaxHelpCalls)) return nullptr;
  return &g_shared->help[index];
}

BOOL WINAPI ProbeWinHelpA(HWND window, LPCSTR file, UINT command, ULONG_PTR data) {
  if (protocol::HelpCall* call = NextHelpSlot()) {
    call->window = HandleValue(window);
    call->command = command;
    // The record keeps the low 32 bits; the system function below gets the full value.
    call->data = static_cast<std::uint32_t>(data);
    call->wide = 0;
    // Copies at most the array size less one and terminates the result, so a longer path is cut. A
    // null name leaves the slot's text as it was, which is empty in a new mapping.
    if (file) lstrcpynA(call->file, file, sizeof call->file);
  }
  if (g_shared->help_mode == static_cast<long>(protocol::HelpMode::kRecordAndPass) &&
      g_system_winhelp_a)
    return g_system_winhelp_a(window, file, command, data);
  // The program sees a failed help call, so its own error handling runs; the fixture, for
  // instance, shows its "No help." box.
  return FALSE;
}

BOOL WINAPI ProbeWinHelpW(HWND window, LPCWSTR file, UINT command, ULONG_PTR data) {
  if (protocol::HelpCall* call = NextHelpSlot()) {
    call->window = HandleValue(window);
    call->command = command;
    call->data = static_cast<std::uint32_t>(data);
    call->wide = 1;
    if (file)
      lstrcpynW(reinterpret_cast<wchar_t*>(call->file), file, sizeof call->file / sizeof(wchar_t));
  }
  if (g_shared->help_mode == static_cast<long>(protocol::HelpMode::kRecordAndPass) &&
      g_system_winhelp_w)
    return g_system_winhelp_w(window, file, command, data);
  return FALSE;
}

// Import slots are usually in read-only memory, so the page is made writable for the swap and then
// restored. If that fails, nothing changes, *original keeps the caller's null and the slot is not
// counted.
void Redirect(void** slot, void* replacement, void** original) {
  DWORD old_protection = 0;
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old_protection)) return;
  *original = *slot;
  *slot = replacement;
  VirtualProtect(slot, sizeof *slot, old_protection, &old_protection);
  InterlockedIncrement(&g_shared->imports_patched);
}

// Points the executable's imports of WinHelpA and WinHelpW at the probe.
void PatchHelpImports() {
  // A null name gives the program's executable, not this DLL. Only that module's import table is
  // changed, so help calls made by other DLLs, or through GetProcAddress, are not recorded.
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return;
  for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       module->Name != 0; ++module) {
    // Compared without regard to case, since linkers write the name both as USER32.dll and as
    // user32.dll.
    if (lstrcmpiA(reinterpret_cast<char*>(base + module->Name), "user32.dll") != 0) continue;
    // The loader overwrites FirstThunk with function addresses, while the original table still
    // holds the names. The two run in parallel, so the nth name belongs to the nth slot.
    DWORD names_rva = module->OriginalFirstThunk ? module->OriginalFirstThunk : module->FirstThunk;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + names_rva);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal has no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      const char* name = reinterpret_cast<const char*>(by_name->Name);
      void** slot = reinterpret_cast<void**>(&slots->u1.Function);
      if (std::strcmp(name, "WinHelpA") == 0) {
        void* original = nullptr;
        Redirect(slot, reinterpret_cast<void*>(&ProbeWinHelpA), &original);
        g_system_winhelp_a = reinterpret_cast<WinHelpAFn>(original);
      } else if (std::strcmp(name, "WinHelpW") == 0) {
        void* original = nullptr;
        Redirect(slot, reinterpret_cast<void*>(&ProbeWinHelpW), &original);
        g_system_winhelp_w = reinterpret_cast<WinHelpWFn>(original);
      }
    }
  }
}

// Opens the driver's mapping for this process once; false when there is none
// (the DLL was loaded by something other than the driver's hook).
bool Connect() {
  // The hook calls this for each message removed from the queue, so the connected case must be
  // cheap. After a failure the next message tries again.
  if (g_shared) return true;
  wchar_t name[64];
  DWORD pid = GetCurrentProcessId();
  std::swprintf(name, 64, L"%ls%lu", protocol::kMappingPrefix, pid);
  // May close on return, because a mapped view keeps the mapping alive by itself.
  const tessark::KernelHandle mapping(
      OpenFileMappingW(FILE_MAP_WRITE | FILE_MAP_READ, FALSE, name));
  if (!mapping) return false;
  tessark::driver::MappedView view(
      MapViewOfFile(mapping.get(), FILE_MAP_WRITE | FILE_MAP_READ, 0, 0, sizeof(protocol::Shared)));
  if (!view) return false;
  // Guards against a driver and a DLL built with different layouts of the shared structure. On
  // this and the other early returns the owners give back what was opened.
  if (static_cast<protocol::Shared*>(view.get())->version != protocol::kVersion) return false;
  std::swprintf(name, 64, L"%ls%lu", protocol::kReplyPrefix, pid);
  tessark::KernelHandle reply(OpenEventW(EVENT_MODIFY_STATE, FALSE, name));
  if (!reply) return false;
  // Kept for the rest of the process's life.
  g_shared = static_cast<protocol::Shared*>(view.release());
  g_reply = reply.release();
  // Registering the same string yields the same message number in the driver and here.
  g_request_message = RegisterWindowMessageW(protocol::kRequestMessage);
  // Must follow the assignment of g_shared, because Redirect counts in it and a help call may
  // arrive as soon as a slot is changed.
  PatchHelpImports();
  return true;
}

protocol::IconImage Describe(HICON icon) {
  protocol::IconImage image{};
  image.handle = HandleValue(icon);
  ICONINFO info{};
  // The handle is reported even when the details cannot be read; the sizes then stay 0.
  if (!icon || !GetIconInfo(icon, &info)) return image;
  BITMAP bitmap{};
  // For a monochrome 32 by 32 icon, such as the fixture's big one, there is no colour bitmap and
  // the mask is 64 high, which gives a height of 32.
  HBITMAP shape = info.hbmColor ? info.hbmColor : info.hbmMask;
  if (GetObjectW(shape, sizeof bitmap, &bitmap)) {
    image.width = bitmap.bmWidth;
    // An icon without colour bits keeps its AND and XOR masks in one bitmap.
    image.height = info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2;
    image.bits_per_pixel = bitmap.bmBitsPixel;
  }
  // GetIconInfo creates both bitmaps for the caller, so they would leak on each request if kept.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return image;
}

// A timeout and an answer of "no icon" both come back as null, which Describe turns into an
// all-zero image.
HICON SentIcon(HWND window, UINT message, WPARAM kind) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, kind, 0, SMTO_NORMAL, 2000, &result)) return nullptr;
  return reinterpret_cast<HICON>(result);
}

std::int32_t ReadSystemMenu(HWND window) {
  HMENU menu = GetSystemMenu(window, FALSE);
  if (!menu) return 2;
  int count = GetMenuItemCount(menu);
  if (count < 0) return 2;
  std::uint32_t kept = 0;
  for (int i = 0; i < count && kept < protocol::kMaxMenuItems; ++i) {
    protocol::MenuItem& item = g_shared->menu[kept];
    // Clears what an earlier request, or an item that could not be read, left in this slot.
    std::memset(&item, 0, sizeof item);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_STRING;
    info.dwTypeData = item.text;
    info.cch = protocol::kMenuTextChars;
    // An unreadable item is skipped without leaving a gap: if item 2 of 5 fails, item 3 goes into
    // slot 2 and the count ends at 4.
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
    item.id = info.wID;
    item.type = info.fType;
    item.state = info.fState;
    ++kept;
  }
  g_shared->menu_count = kept;
  return 0;
}

std::int32_t ReadIcons(HWND window) {
  protocol::Icons& icons = g_shared->icons;
  icons.big = Describe(SentIcon(window, WM_GETICON, ICON_BIG));
  icons.small = Describe(SentIcon(window, WM_GETICON, ICON_SMALL));
  icons.drag = Describe(SentIcon(window, WM_QUERYDRAGICON, 0));
  icons.shown = Describe(SentIcon(window, STM_GETICON, 0));
  // The standard icons by number (IDI_HAND, IDI_EXCLAMATION, IDI_ASTERISK,
  // IDI_QUESTION): the same handles a message box of this process shows.
  icons.standard_hand = HandleValue(LoadIconW(nullptr, MAKEINTRESOURCEW(32513)));
  icons.standard_exclamation = HandleValue(LoadIconW(nullptr, MAKEINTRESOURCEW(32515)));
  icons.standard_asterisk = HandleValue(LoadIconW(nullptr, MAKEINTRESOURCEW(32516)));
  icons.standard_question = HandleValue(LoadIconW(nullptr, MAKEINTRESOURCEW(32514)));
  return 0;
}

// The key state belongs to the calling thread, so this works only because the hook runs on the
// program's own thread. The table is read first so that the other keys keep their state.
std::int32_t SetModifiers(std::uint32_t mask) {
  BYTE keys[256];
  if (!GetKeyboardState(keys)) return 2;
  auto set = [&keys](bool down, int generic, int left) {
    // The high bit marks a key as down and makes GetKeyState return a negative value.
    BYTE value = down ? 0x80 : 0;
    keys[generic] = value;
    keys[left] = value;
  };
  set(mask & protocol::kShift, VK_SHIFT, VK_LSHIFT);
  set(mask & protocol::kControl, VK_CONTROL, VK_LCONTROL);
  set(mask & protocol::kAlt, VK_MENU, VK_LMENU);
  // The modifiers are shown as left keys, so the right ones are released; otherwise one already
  // down would contradict the requested set.
  keys[VK_RSHIFT] = keys[VK_RCONTROL] = keys[VK_RMENU] = 0;
  return SetKeyboardState(keys) ? 0 : 2;
}

// Runs inside the hook on the program's thread. Status 0 means done, 1 that the window does not
// exist, and 2 that the request failed or is unknown.
void Answer(long sequence) {
  HWND window = FromValue<HWND>(g_shared->window);
  std::int32_t status = 0;
  auto request = static_cast<protocol::Request>(g_shared->request);
  // These two requests do not use the window, so they succeed even if it has gone.
  if (request != protocol::Request::kHello && request != protocol::Request::kSetModifiers &&
      !IsWindow(window)) {
    status = 1;
  } else {
    switch (request) {
      case protocol::Request::kHello:
        break;
      case protocol::Request::kSystemMenu:
        status = ReadSystemMenu(window);
        break;
      case protocol::Request::kIcons:
        status = ReadIcons(window);
        break;
      case protocol::Request::kSetModifiers:
        status = SetModifiers(g_shared->argument);
        break;
      default:
        status = 2;
        break;
    }
  }
  g_shared->status = status;
  // The driver takes reply_seq as the sign that the answer is complete, so results and status must
  // be written before it, and the event set last.
  MemoryBarrier();
  g_shared->reply_seq = sequence;
  SetEvent(g_reply);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    TessarkProbeGetMessage(int code, WPARAM removal, LPARAM message) {
  // Only removed messages count: a PeekMessage that leaves the message in the queue would show the
  // same request again later.
  if (code == HC_ACTION && removal == PM_REMOVE && Connect()) {
    auto* msg = reinterpret_cast<MSG*>(message);
    if (msg->message == g_request_message) {
      auto sequence = static_cast<long>(msg->wParam);
      // A request the driver has given up on is not answered, but its message is still blanked
      // below.
      if (sequence == g_shared->request_seq) Answer(sequence);
      msg->message = WM_NULL;  // the program never sees the request
    }
  }
  return CallNextHookEx(nullptr, code, removal, message);
}
