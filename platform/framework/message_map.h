// Message maps: small static tables that bind a window message, a command,
// or a notification from a numbered control, to a member handler. Each
// class's table names its base class's table, which is searched when the
// class's own has no entry.
#pragma once

#include <windows.h>

#include <cstddef>
#include <span>
#include <type_traits>

class CCmdTarget;

namespace tessark {

// Calls the bound member of `target` with the message's parameters and gives
// the message's result.
using HandlerCall = LRESULT (*)(CCmdTarget& target, WPARAM wparam, LPARAM lparam);

enum class EntryKind : unsigned char {
  kMessage,       // any message of that number
  kCommand,       // WM_COMMAND from a menu, an accelerator or a button (codes 0 and 1)
  kNotification,  // WM_COMMAND with one notification code from one control
};

struct MessageMapEntry {
  EntryKind kind;
  UINT message;  // the message number; WM_COMMAND for commands and notifications
  UINT code;     // the notification code (kNotification only)
  UINT id;       // the command or control number (kCommand, kNotification)
  HandlerCall call;
};

struct MessageMap {
  const MessageMap* base;  // the base class's table, or null
  std::span<const MessageMapEntry> entries;
};

// The first entry, searching `map` and then its bases, that takes the
// message; null when none does.
const MessageMapEntry* FindEntry(const MessageMap* map, UINT message, WPARAM wparam);

template <typename Method>
struct MethodClass;
template <typename R, typename C, typename... A>
struct MethodClass<R (C::*)(A...)> {
  using type = C;
};

// Adapts a member handler of one of the supported shapes to HandlerCall.
template <auto Method>
LRESULT CallMember(CCmdTarget& target, WPARAM wparam, LPARAM lparam) {
  using Class = typename MethodClass<decltype(Method)>::type;
  auto& self = static_cast<Class&>(target);
  using M = decltype(Method);
  if constexpr (std::is_same_v<M, void (Class::*)()>) {
    (self.*Method)();
    return 0;
  } else if constexpr (std::is_same_v<M, void (Class::*)(UINT, LPARAM)>) {
    (self.*Method)(static_cast<UINT>(wparam), lparam);
    return 0;
  } else if constexpr (std::is_same_v<M, HCURSOR (Class::*)()>) {
    return reinterpret_cast<LRESULT>((self.*Method)());
  } else if constexpr (std::is_same_v<M, LRESULT (Class::*)(WPARAM, LPARAM)>) {
    return (self.*Method)(wparam, lparam);
  } else {
    static_assert(sizeof(M) == 0, "unsupported handler shape");
  }
}

// Entry builders, for the tables:
//   OnMessage<WM_PAINT, &CMyDlg::OnPaint>()
//   OnCommand<ID_HELP, &CWinApp::OnHelp>()
//   OnNotification<BN_CLICKED, IDC_CONVERT, &CMyDlg::OnConvert>()
template <UINT Message, auto Method>
constexpr MessageMapEntry OnMessage() {
  return {EntryKind::kMessage, Message, 0, 0, &CallMember<Method>};
}
template <UINT Id, auto Method>
constexpr MessageMapEntry OnCommand() {
  return {EntryKind::kCommand, WM_COMMAND, 0, Id, &CallMember<Method>};
}
template <UINT Code, UINT Id, auto Method>
constexpr MessageMapEntry OnNotification() {
  return {EntryKind::kNotification, WM_COMMAND, Code, Id, &CallMember<Method>};
}

}  // namespace tessark

// Declares a class's table and the virtual that gives it, inside the class.
#define DECLARE_MESSAGE_MAP()                                \
 protected:                                                  \
  static const ::tessark::MessageMapEntry kMessageEntries[]; \
  static const ::tessark::MessageMap kMessageMap;            \
                                                             \
 public:                                                     \
  const ::tessark::MessageMap* GetMessageMap() const override;

// Defines the rest of the table of `Class`, whose base's table is searched
// after it. The entries come first, as a plain array:
//   const tessark::MessageMapEntry CMyDlg::kMessageEntries[] = {
//       tessark::OnMessage<WM_PAINT, &CMyDlg::OnPaint>(),
//   };
//   IMPLEMENT_MESSAGE_MAP(CMyDlg, CDialog);
#define IMPLEMENT_MESSAGE_MAP(Class, Base)                                           \
  const ::tessark::MessageMap* Class::GetMessageMap() const { return &kMessageMap; } \
  constinit const ::tessark::MessageMap Class::kMessageMap {                         \
    &Base::kMessageMap, Class::kMessageEntries                                       \
  }

// The table of a class that adds no entry to its base's:
//   IMPLEMENT_EMPTY_MESSAGE_MAP(CAboutBox, CDialog);
#define IMPLEMENT_EMPTY_MESSAGE_MAP(Class, Base)                                     \
  const ::tessark::MessageMap* Class::GetMessageMap() const { return &kMessageMap; } \
  constinit const ::tessark::MessageMap Class::kMessageMap {                         \
    &Base::kMessageMap, {}                                                           \
  }

// The root of every class with a message map.
class CCmdTarget {
 public:
  CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;
  virtual ~CCmdTarget() = default;

  virtual const ::tessark::MessageMap* GetMessageMap() const { return &kMessageMap; }

  // Runs the handler that this object's tables bind to the message, if any;
  // true when one ran, with its result in `result`.
  bool DispatchToMap(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);

 protected:
  static const ::tessark::MessageMap kMessageMap;
};
