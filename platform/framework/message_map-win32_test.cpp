/*
 * Checks message map lookup and the conversion of handler results with a small chain of classes,
 * Silent over Derived over Base. Each handler but two appends its name to `log`, so a test can
 * tell which one ran and that no other did. The parameterised test sends every message to both a
 * Derived and a Silent, which must behave alike.
 */
#include "platform/framework/message_map.h"

#include <gtest/gtest.h>

#include <string>

namespace tessark {
namespace {

// Two levels of maps that record which handler ran.
class Base : public CCmdTarget {
  // The macro ends with public access, so the labels that follow set the access of the remaining
  // members.
  DECLARE_MESSAGE_MAP()

 public:
  std::string log;

 protected:
  void OnUser() { log += "Base::OnUser "; }
  void OnSave() { log += "Base::OnSave "; }
  void OnSize(UINT kind, LPARAM lparam) {
    log += "Base::OnSize " + std::to_string(kind) + "," + std::to_string(lparam) + " ";
  }
};

// The array must list its entries before the macro below, which builds the class's table from it.
const tessark::MessageMapEntry Base::kMessageEntries[] = {
    OnMessage<WM_USER, &Base::OnUser>(),
    OnMessage<WM_SIZE, &Base::OnSize>(),
    OnCommand<100, &Base::OnSave>(),
};
IMPLEMENT_MESSAGE_MAP(Base, CCmdTarget);

class Derived : public Base {
  DECLARE_MESSAGE_MAP()

 protected:
  void OnUser() { log += "Derived::OnUser "; }
  void OnChanged() { log += "Derived::OnChanged "; }
  HCURSOR OnDrag() { return reinterpret_cast<HCURSOR>(static_cast<LONG_PTR>(0x1234)); }
  // Both parameters and the return value pass through unchanged: 4 and 2 give 4 * 10 + 2 = 42.
  LRESULT OnRaw(WPARAM w, LPARAM l) {
    return static_cast<LRESULT>(w * 10 + static_cast<WPARAM>(l));
  }
};

// WM_USER is bound here and in Base, so this entry wins; WM_SIZE and command 100 have no entry
// here and are found in Base.
const tessark::MessageMapEntry Derived::kMessageEntries[] = {
    OnMessage<WM_USER, &Derived::OnUser>(),
    OnNotification<EN_CHANGE, 200, &Derived::OnChanged>(),
    OnMessage<WM_QUERYDRAGICON, &Derived::OnDrag>(),
    OnMessage<WM_USER + 1, &Derived::OnRaw>(),
};
IMPLEMENT_MESSAGE_MAP(Derived, Base);

// Its table is empty, so every lookup moves straight on to Derived's.
class Silent : public Derived {
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_EMPTY_MESSAGE_MAP(Silent, Derived);

struct DispatchCase {
  const char* what;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  bool handled;
  const char* log;
};

class DispatchTest : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTest, TheMostDerivedEntryWinsAndTheBaseIsTheFallback) {
  const DispatchCase& c = GetParam();
  for (int level = 0; level < 2; ++level) {
    // New objects at each level start with an empty log, so the first level's handlers cannot
    // affect the second's check.
    Derived derived;
    Silent silent;
    Derived& target = level == 0 ? derived : silent;
    SCOPED_TRACE(level == 0 ? "Derived" : "Silent, an empty map over Derived");
    // The -1 marks a result that nobody wrote; a void handler would have turned it into 0.
    LRESULT result = -1;
    EXPECT_EQ(target.DispatchToMap(c.message, c.wparam, c.lparam, result), c.handled) << c.what;
    EXPECT_EQ(target.log, c.log) << c.what;
    if (!c.handled) {
      EXPECT_EQ(result, -1) << "an unhandled message leaves the result alone";
    }
  }
}

// The WM_COMMAND cases vary one half of wparam at a time: the low word holds the command or
// control number, the high word the code.
INSTANTIATE_TEST_SUITE_P(
    Cases, DispatchTest,
    ::testing::Values(
        DispatchCase{"overridden message", WM_USER, 0, 0, true, "Derived::OnUser "},
        DispatchCase{"message of the base only", WM_SIZE, 2, 77, true, "Base::OnSize 2,77 "},
        DispatchCase{"command from a menu", WM_COMMAND, 100, 0, true, "Base::OnSave "},
        DispatchCase{"command from an accelerator", WM_COMMAND, MAKEWPARAM(100, 1), 0, true,
                     "Base::OnSave "},
        DispatchCase{"a control's notification is not a command", WM_COMMAND,
                     MAKEWPARAM(100, EN_CHANGE), 0, false, ""},
        DispatchCase{"notification of the bound control", WM_COMMAND, MAKEWPARAM(200, EN_CHANGE), 0,
                     true, "Derived::OnChanged "},
        DispatchCase{"other notification of that control", WM_COMMAND,
                     MAKEWPARAM(200, EN_KILLFOCUS), 0, false, ""},
        DispatchCase{"same notification of another control", WM_COMMAND, MAKEWPARAM(201, EN_CHANGE),
                     0, false, ""},
        DispatchCase{"unknown command", WM_COMMAND, 101, 0, false, ""},
        DispatchCase{"unmapped message", WM_PAINT, 0, 0, false, ""}));

TEST(Dispatch, HandlersGiveTheirResults) {
  Derived target;
  LRESULT result = 0;
  ASSERT_TRUE(target.DispatchToMap(WM_QUERYDRAGICON, 0, 0, result));
  EXPECT_EQ(result, 0x1234);
  ASSERT_TRUE(target.DispatchToMap(WM_USER + 1, 4, 2, result));
  EXPECT_EQ(result, 42);
  ASSERT_TRUE(target.DispatchToMap(WM_USER, 0, 0, result));
  // The 42 from the call before is overwritten, because a void handler reports 0.
  EXPECT_EQ(result, 0);
}

// The root's table has a null base, which is what ends the search.
TEST(Dispatch, TheRootHasNoEntries) {
  CCmdTarget root;
  LRESULT result = 0;
  EXPECT_FALSE(root.DispatchToMap(WM_COMMAND, 100, 0, result));
  EXPECT_EQ(root.GetMessageMap()->base, nullptr);
}

}  // namespace
}  // namespace tessark
