// Deadlines of the test driver: every wait polls in short steps up to a
// limit and fails with a message naming what it waited for.
#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

namespace tessark::driver {

using Milliseconds = std::chrono::milliseconds;

// How often conditions are polled, and how long a wait lasts by default (the
// first start of a program in a new wine prefix is slow).
inline constexpr Milliseconds kPollStep{20};
inline constexpr Milliseconds kDefaultTimeout{25000};

// A wait that ran out, or a window or process that is not as the driver
// needs it; the message says what was expected.
class DriverError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Polls `condition` until it holds (true) or `timeout` passes (false).
bool PollUntil(const std::function<bool()>& condition, Milliseconds timeout = kDefaultTimeout);

// Polls `condition` until it holds; throws DriverError naming `what` when
// `timeout` passes first.
void WaitUntil(const std::function<bool()>& condition, const std::string& what,
               Milliseconds timeout = kDefaultTimeout);

// Polls until `condition` has held without a break for `quiet`; throws
// DriverError naming `what` when that has not happened within `timeout`.
void WaitSteady(const std::function<bool()>& condition, const std::string& what, Milliseconds quiet,
                Milliseconds timeout = kDefaultTimeout);

}  // namespace tessark::driver
