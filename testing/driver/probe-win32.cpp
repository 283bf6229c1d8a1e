/*
 * Attaches a probe to the thread that owns a window, then has that thread answer questions through
 * shared memory. Attach creates the mapping and the reply event under names built from the process
 * id, hooks the thread and sends a first request that proves the other side is working. Every
 * request goes through Ask, which fills in the shared fields, posts a numbered message and waits
 * for the same number to come back. The callers then copy the answer out at once, because the next
 * request overwrites it. The help-call functions send no request and read or write the shared
 * memory directly.
 */
#include "testing/driver/probe.h"

#include <cwchar>
#include <utility>

#include "testing/driver/program.h"
#include "testing/driver/text.h"

namespace tessark::driver {
namespace {

constexpr wchar_t kProbeDll[] = L"tessark_probe.dll";

// The process id makes the name unique to one program under test. The probe DLL builds the same
// name from its own id, so both sides must keep to prefix plus decimal number.
std::wstring ObjectName(const wchar_t* prefix, DWORD process_id) {
  return prefix + std::to_wstring(process_id);
}

// Window handles carry only 32 significant bits, even in a 64-bit process, so the shared memory
// has one layout for both widths.
std::uint32_t Value(HWND window) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

IconImage Convert(const protocol::IconImage& image) {
  return IconImage{image.handle, image.width, image.height, image.bits_per_pixel};
}

StandardIcon KindOf(std::uint32_t handle, const protocol::Icons& icons) {
  // Zero has to be tested first: a standard icon that failed to load is also recorded as 0 and
  // would otherwise match a window without an icon.
  if (handle == 0) return StandardIcon::kNone;
  if (handle == icons.standard_hand) return StandardIcon::kHand;
  if (handle == icons.standard_exclamation) return StandardIcon::kExclamation;
  if (handle == icons.standard_asterisk) return StandardIcon::kAsterisk;
  if (handle == icons.standard_question) return StandardIcon::kQuestion;
  return StandardIcon::kOther;
}

// The probe DLL, loaded once into the driver itself: the hook procedure's
// address is taken from here, and the system loads the same file by name
// into the program.
HMODULE ProbeModule() {
  // The static is set once, so a failed load is remembered as null and each later call throws
  // without trying again.
  static HMODULE module = LoadLibraryW((OwnFolder() / kProbeDll).c_str());
  if (!module)
    throw DriverError("cannot load " + Utf8((OwnFolder() / kProbeDll).wstring()) + ", error " +
                      std::to_string(GetLastError()));
  return module;
}

}  // namespace

Probe Probe::Attach(const Window& window, Milliseconds timeout) {
  const DWORD process_id = window.process_id();
  const DWORD thread_id = window.thread_id();
  if (!process_id || !thread_id)
    throw DriverError("cannot attach the probe to a window that is gone");
  HMODULE module = ProbeModule();
  auto* procedure = reinterpret_cast<HOOKPROC>(
      reinterpret_cast<void*>(GetProcAddress(module, protocol::kHookName)));
  if (!procedure) throw DriverError("the probe DLL has no hook procedure");

  // The mapping is backed by the paging file and starts zero-filled. If a probe for this process
  // already exists, the call opens that mapping with its counters intact.
  KernelHandle mapping(
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(protocol::Shared),
                         ObjectName(protocol::kMappingPrefix, process_id).c_str()));
  if (!mapping)
    throw DriverError("cannot create the probe's mapping, error " + std::to_string(GetLastError()));
  MappedView view(
      MapViewOfFile(mapping.get(), FILE_MAP_WRITE | FILE_MAP_READ, 0, 0, sizeof(protocol::Shared)));
  // Auto-reset and initially unsignalled: one SetEvent wakes one wait in Ask.
  KernelHandle reply(
      CreateEventW(nullptr, FALSE, FALSE, ObjectName(protocol::kReplyPrefix, process_id).c_str()));
  if (!view || !reply)
    throw DriverError("cannot set up the probe's shared memory, error " +
                      std::to_string(GetLastError()));
  // Written before the hook is installed, because the DLL refuses to connect while the version
  // differs.
  static_cast<protocol::Shared*>(view.get())->version = protocol::kVersion;

  Hook hook(SetWindowsHookExW(WH_GETMESSAGE, procedure, module, thread_id));
  if (!hook)
    throw DriverError("cannot hook the program's thread, error " + std::to_string(GetLastError()));
  Probe probe(process_id, window.handle(), std::move(mapping), std::move(view), std::move(reply),
              std::move(hook));
  // The hook connects and patches the help imports before it answers, so once this returns the
  // WinHelp calls are already being recorded. On a timeout the exception destroys the probe, which
  // removes the hook.
  probe.Ask(protocol::Request::kHello, window.handle(), 0, timeout);
  return probe;
}

Probe::Probe(DWORD process_id, HWND window, KernelHandle mapping, MappedView view,
             KernelHandle reply, Hook hook)
    : process_id_(process_id),
      window_(window),
      mapping_(std::move(mapping)),
      reply_(std::move(reply)),
      view_(std::move(view)),
      hook_(std::move(hook)),
      request_message_(RegisterWindowMessageW(protocol::kRequestMessage)),
      // A second probe for the same process shares the mapping: number on.
      sequence_(shared()->request_seq) {}

// Only one request can be under way per process, since the fields and the reply number are shared.
// Status 1 is thrown here; the callers deal with the other non-zero values.
void Probe::Ask(protocol::Request request, HWND window, std::uint32_t argument,
                Milliseconds timeout) {
  const long sequence = ++sequence_;
  shared()->request = static_cast<std::uint32_t>(request);
  shared()->window = Value(window);
  shared()->argument = argument;
  // The fields must be visible before the new number is. The hook ignores a message whose number
  // differs from request_seq: if request 5 timed out and 6 is written, a late message 5 goes
  // unanswered.
  MemoryBarrier();
  shared()->request_seq = sequence;
  // Drops a signal left by an earlier request that was answered after its timeout.
  ResetEvent(reply_.get());
  // Posted to a window of the thread: a modal loop nested anywhere in the
  // program fetches it, and the hook answers before anyone else sees it.
  HWND target = IsWindow(window_) ? window_ : window;
  Window(target).post(request_message_, static_cast<WPARAM>(sequence), 0);
  const bool answered = PollUntil(
      [&] {
        // The event only shortens the wait. The reply number decides, so a stray or missed signal
        // costs one poll step at most.
        WaitForSingleObject(reply_.get(), static_cast<DWORD>(kPollStep.count()));
        return shared()->reply_seq == sequence;
      },
      timeout);
  if (!answered)
    throw DriverError("the probe in process " + std::to_string(process_id_) +
                      " did not answer request " + std::to_string(static_cast<unsigned>(request)) +
                      " within " + std::to_string(timeout.count()) + " ms");
  if (shared()->status == 1) throw DriverError("the probe found no such window");
}

std::vector<MenuEntry> Probe::system_menu(const Window& window) {
  Ask(protocol::Request::kSystemMenu, window.handle(), 0, kDefaultTimeout);
  if (shared()->status != 0) throw DriverError("the window has no system menu");
  std::vector<MenuEntry> entries;
  for (std::uint32_t i = 0; i < shared()->menu_count; ++i) {
    const protocol::MenuItem& item = shared()->menu[i];
    MenuEntry entry;
    entry.id = item.id;
    entry.separator = (item.type & MFT_SEPARATOR) != 0;
    entry.disabled = (item.state & (MFS_DISABLED | MFS_GRAYED)) != 0;
    // The length is bounded by the array as well as by the terminator, so text that fills the
    // array is not read past its end.
    std::size_t length = 0;
    while (length < protocol::kMenuTextChars && item.text[length]) ++length;
    entry.text = Utf8(std::wstring_view(item.text, length));
    entries.push_back(std::move(entry));
  }
  return entries;
}

WindowIcons Probe::icons(const Window& window) {
  Ask(protocol::Request::kIcons, window.handle(), 0, kDefaultTimeout);
  const protocol::Icons& raw = shared()->icons;
  WindowIcons icons;
  icons.big = Convert(raw.big);
  icons.small = Convert(raw.small);
  icons.drag = Convert(raw.drag);
  icons.shown = Convert(raw.shown);
  icons.shown_kind = KindOf(raw.shown.handle, raw);
  return icons;
}

void Probe::set_modifiers(unsigned modifiers) {
  // The request does not look at the window; window_ is passed only to fill the parameter.
  Ask(protocol::Request::kSetModifiers, window_, modifiers, kDefaultTimeout);
  if (shared()->status != 0) throw DriverError("the probe could not set the key state");
}

long Probe::help_call_count() const { return shared()->help_count; }

std::vector<HelpCall> Probe::help_calls() const {
  long count = shared()->help_count;
  // The counter keeps rising after the table is full, so it can exceed the number of stored calls,
  // and help_call_count can exceed the size of this list.
  if (count > static_cast<long>(protocol::kMaxHelpCalls)) count = protocol::kMaxHelpCalls;
  std::vector<HelpCall> calls;
  for (long i = 0; i < count; ++i) {
    const protocol::HelpCall& raw = shared()->help[i];
    HelpCall call;
    call.window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(raw.window));
    call.command = raw.command;
    call.data = raw.data;
    call.wide = raw.wide != 0;
    if (call.wide) {
      const auto* text = reinterpret_cast<const wchar_t*>(raw.file);
      std::size_t length = 0;
      while (length < sizeof raw.file / sizeof(wchar_t) && text[length]) ++length;
      call.file = Utf8(std::wstring_view(text, length));
      // The length counts characters and the bytes are twice that: a wide "a.hlp" gives 5
      // characters and 10 bytes.
      call.file_bytes.assign(raw.file, length * sizeof(wchar_t));
    } else {
      std::size_t length = 0;
      while (length < sizeof raw.file && raw.file[length]) ++length;
      call.file_bytes.assign(raw.file, length);
      call.file = Utf8FromAnsi(call.file_bytes);
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

// Takes effect with the program's next help call, since the replacements read the mode each time.
void Probe::set_help_mode(HelpMode mode) { shared()->help_mode = static_cast<long>(mode); }

long Probe::patched_imports() const { return shared()->imports_patched; }

}  // namespace tessark::driver
