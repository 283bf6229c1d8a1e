// The owners of Win32 handles on the real system: whether a handle is still
// open is asked of the system itself, so an owner that closes too early,
// too late, twice or never shows.
#include "platform/scoped_handle.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <utility>

namespace tessark {
namespace {

bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != FALSE;
}

HANDLE NewEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

TEST(KernelHandle, ClosesWhatItHoldsWhenItEnds) {
  HANDLE raw = nullptr;
  {
    KernelHandle owner(NewEvent());
    raw = owner.get();
    ASSERT_TRUE(owner.valid());
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));
}

TEST(KernelHandle, AMovedFromOwnerClosesNothing) {
  KernelHandle target;
  HANDLE raw = nullptr;
  {
    KernelHandle source(NewEvent());
    raw = source.get();
    target = std::move(source);
    EXPECT_FALSE(source.valid());  // NOLINT(bugprone-use-after-move): moved-from is empty
  }
  EXPECT_TRUE(IsOpen(raw));
  EXPECT_EQ(target.get(), raw);
  KernelHandle constructed(std::move(target));
  EXPECT_TRUE(IsOpen(raw));
  EXPECT_EQ(constructed.get(), raw);
}

TEST(KernelHandle, MoveAssignmentClosesTheHandleItReplaces) {
  KernelHandle kept(NewEvent());
  const HANDLE old = kept.get();
  KernelHandle replacement(NewEvent());
  const HANDLE fresh = replacement.get();
  kept = std::move(replacement);
  EXPECT_FALSE(IsOpen(old));
  EXPECT_TRUE(IsOpen(fresh));
  EXPECT_EQ(kept.get(), fresh);
}

TEST(KernelHandle, ReleaseHandsOverWithoutClosing) {
  HANDLE raw = KernelHandle(NewEvent()).release();
  EXPECT_TRUE(IsOpen(raw));
  CloseHandle(raw);
}

TEST(KernelHandle, CloseReportsWhatTheSystemSaidAndEmptiesTheOwner) {
  KernelHandle owner(NewEvent());
  const HANDLE raw = owner.get();
  EXPECT_TRUE(owner.Close());
  EXPECT_FALSE(owner.valid());
  EXPECT_FALSE(IsOpen(raw));
  EXPECT_TRUE(owner.Close()) << "an empty owner has nothing to close";

  // A handle that is no longer open: the system refuses to close it.
  KernelHandle stale(NewEvent());
  CloseHandle(stale.get());
  EXPECT_FALSE(stale.Close());
  EXPECT_FALSE(stale.valid());
}

TEST(FileHandle, AFailedOpenHoldsNothingAndAnOpenFileIsClosedAtTheEnd) {
  wchar_t folder[MAX_PATH + 1] = {};
  ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
  const std::wstring path = std::wstring(folder) + L"tessark-scoped-handle-" +
                            std::to_wstring(GetCurrentProcessId()) + L".tmp";
  const FileHandle missing(CreateFileW((path + L".gone").c_str(), GENERIC_READ, 0, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_FALSE(missing.valid());

  HANDLE raw = nullptr;
  {
    const FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.valid()) << GetLastError();
    raw = file.get();
    // Opened without sharing: nobody may delete it while the owner holds it.
    EXPECT_FALSE(DeleteFileW(path.c_str()));
  }
  EXPECT_FALSE(IsOpen(raw));
  EXPECT_TRUE(DeleteFileW(path.c_str())) << GetLastError();
}

}  // namespace
}  // namespace tessark
