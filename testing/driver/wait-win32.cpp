/*
 * Polls conditions against a steady clock, which changes to the system time don't affect.
 * WaitUntil turns PollUntil's false into an exception, while WaitSteady keeps its own loop because
 * it must also track how long the condition has held.
 */
#include "testing/driver/wait.h"

#include <thread>

namespace tessark::driver {
namespace {

using Clock = std::chrono::steady_clock;

std::string Elapsed(Milliseconds timeout) { return std::to_string(timeout.count()) + " ms"; }

}  // namespace

bool PollUntil(const std::function<bool()>& condition, Milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    // Checked after the condition, so even a zero timeout tests it once.
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollStep);
  }
}

void WaitUntil(const std::function<bool()>& condition, const std::string& what,
               Milliseconds timeout) {
  if (!PollUntil(condition, timeout))
    throw DriverError("waited " + Elapsed(timeout) + " in vain for " + what);
}

void WaitSteady(const std::function<bool()>& condition, const std::string& what, Milliseconds quiet,
                Milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // The maximum time point marks "not holding now". With a quiet of 100 ms, a condition first true
  // at 40 ms returns no earlier than 140 ms; one false poll restarts the count.
  auto held_since = Clock::time_point::max();
  for (;;) {
    auto now = Clock::now();
    if (condition()) {
      if (held_since == Clock::time_point::max()) held_since = now;
      if (now - held_since >= quiet) return;
    } else {
      held_since = Clock::time_point::max();
    }
    if (now >= deadline)
      throw DriverError("waited " + Elapsed(timeout) + " in vain for " + what + " to hold for " +
                        Elapsed(quiet));
    std::this_thread::sleep_for(kPollStep);
  }
}

}  // namespace tessark::driver
