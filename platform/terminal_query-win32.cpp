#include "platform/terminal_query.h"

namespace tessark {

// A Windows console answers no background query.
std::optional<TerminalColor> AskTerminalBackground() { return std::nullopt; }

void RestoreTerminal() {}

void RestoreTerminalOnInterrupt() noexcept {}

}  // namespace tessark
