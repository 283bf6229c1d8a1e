#include "platform/scoped_handle.h"

#include <unistd.h>

namespace tessark {

// Not retried on EINTR: on Linux the descriptor is gone whatever close says,
// and a retry could close a descriptor another thread has just been given.
bool FdTraits::Close(int fd) noexcept { return ::close(fd) == 0; }

}  // namespace tessark
