// WriteAll against a stand-in for write(2), for the answers a real system
// gives only now and then: short writes, interruptions, nothing stored.
#include "platform/write_all.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <limits>
#include <string>
#include <vector>

#include "platform/file.h"

namespace tessark {
namespace {

// Each call answers with the next result (a count stored, or -1 with the
// next errno); once they run out, everything asked is stored.
struct Script {
  std::vector<ssize_t> results;
  // One entry for each -1 in `results`, not one for each call.
  std::vector<int> errors;
  // The size asked in each call, failed calls included.
  std::vector<std::size_t> asked;
  std::string stored;
};
// WriteCall is a plain function pointer and can carry no state, so the scripted functions find
// their script here.
Script* g_script = nullptr;

ssize_t ScriptedWrite(int, const void* data, std::size_t size) {
  g_script->asked.push_back(size);
  ssize_t result = static_cast<ssize_t>(size);
  if (!g_script->results.empty()) {
    result = g_script->results.front();
    g_script->results.erase(g_script->results.begin());
  }
  // Recorded as asked, but adds nothing to `stored`, just as a failed write leaves the data where
  // it was.
  if (result < 0) {
    errno = g_script->errors.front();
    g_script->errors.erase(g_script->errors.begin());
    return -1;
  }
  g_script->stored.append(static_cast<const char*>(data), static_cast<std::size_t>(result));
  return result;
}

// The same script for pwrite(2), recording where each call wrote.
std::vector<off_t> g_offsets;
ssize_t ScriptedPwrite(int fd, const void* data, std::size_t size, off_t offset) {
  // Noted before the answer is known, so an interrupted call leaves its offset here too.
  g_offsets.push_back(offset);
  return ScriptedWrite(fd, data, size);
}

class WriteAllTest : public testing::Test {
 protected:
  WriteAllTest() { g_script = &script_; }
  ~WriteAllTest() override { g_script = nullptr; }

  // Hands the exception back by value so that a test can check its fields. If nothing is thrown,
  // the test is marked as failed and a placeholder with cause `none` is returned.
  CFileException Failure(std::int32_t stalled_code) {
    try {
      WriteAll(3, "0123456789", 10, "out.txt", stalled_code, &ScriptedWrite);
    } catch (const CFileException& e) {
      return e;
    }
    ADD_FAILURE() << "no exception";
    return CFileException(CFileException::none, 0, "");
  }

  Script script_;
};

TEST_F(WriteAllTest, GoesOnAfterShortWritesAndInterruptions) {
  // Of 10 bytes 3 are stored; the call for the other 7 is interrupted and repeated, storing 4; the
  // script is then used up, so the last 3 go through whole.
  script_.results = {3, -1, 4};
  script_.errors = {EINTR};
  WriteAll(3, "0123456789", 10, "out.txt", -1, &ScriptedWrite);
  EXPECT_EQ(script_.asked, (std::vector<std::size_t>{10, 7, 7, 3}));
  EXPECT_EQ(script_.stored, "0123456789");
}

TEST_F(WriteAllTest, AtAnOffsetEachCallGoesOnWhereTheLastStopped) {
  script_.results = {3, -1, 4};
  script_.errors = {EINTR};
  // The fixture does not reset this global, so offsets from another test could still be in it.
  g_offsets.clear();
  WriteAllAt(3, "0123456789", 10, 1000, "out.txt", -1, &ScriptedPwrite);
  EXPECT_EQ(script_.asked, (std::vector<std::size_t>{10, 7, 7, 3}));
  // 1003 appears twice because the interrupted call stored nothing.
  EXPECT_EQ(g_offsets, (std::vector<off_t>{1000, 1003, 1003, 1007}));
  EXPECT_EQ(script_.stored, "0123456789");
}

TEST_F(WriteAllTest, AtAnOffsetPastTheLargestFileTheWriteIsRefusedUnmade) {
  try {
    // Ten bytes from max - 5 would end past the largest offset, though the start itself is valid.
    WriteAllAt(3, "0123456789", 10, std::numeric_limits<off_t>::max() - 5, "out.txt", -1,
               &ScriptedPwrite);
    ADD_FAILURE() << "no exception";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.os_error(), EFBIG);
    EXPECT_EQ(e.cause(), CFileException::diskFull);
    EXPECT_EQ(e.file_name(), "out.txt");
  }
  EXPECT_TRUE(script_.asked.empty());
}

TEST_F(WriteAllTest, NothingToWriteMakesNoCall) {
  WriteAll(3, "", 0, "out.txt", -1, &ScriptedWrite);
  EXPECT_TRUE(script_.asked.empty());
}

TEST_F(WriteAllTest, AFailedWriteCarriesItsCodeAndTheName) {
  // Two bytes get through before the error; that partial progress does not soften the failure.
  script_.results = {2, -1};
  script_.errors = {EIO};
  const CFileException e = Failure(-1);
  EXPECT_EQ(e.cause(), CFileException::hardIO);
  EXPECT_EQ(e.os_error(), EIO);
  EXPECT_EQ(e.file_name(), "out.txt");
  EXPECT_STREQ(e.operation(), "write");
  EXPECT_EQ(script_.asked.size(), 2u);
}

// A device that takes nothing more would otherwise be asked for ever.
TEST_F(WriteAllTest, AWriteThatStoresNothingIsADiskFullWithTheCallersCode) {
  for (const std::int32_t stalled : {-1, ENOSPC}) {
    // Assigned in place, so g_script still points at it, and `asked` starts empty for the second
    // round.
    script_ = Script{};
    script_.results = {4, 0};
    const CFileException e = Failure(stalled);
    EXPECT_EQ(e.cause(), CFileException::diskFull);
    EXPECT_EQ(e.os_error(), stalled);
    EXPECT_EQ(e.file_name(), "out.txt");
    // The call that stored 4 and the one that stored 0; no third attempt follows.
    EXPECT_EQ(script_.asked.size(), 2u);
  }
}

}  // namespace
}  // namespace tessark
