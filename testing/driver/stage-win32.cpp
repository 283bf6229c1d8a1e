#include "testing/driver/stage.h"

#include <chrono>
#include <fstream>

#include "testing/driver/wait.h"

namespace tessark::driver {

RECT Union(RECT a, RECT b) {
  return RECT{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
              a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

void StageStep(const std::filesystem::path& folder, const std::string& name, RECT area) {
  {
    std::ofstream ready(folder / (name + ".ready.tmp"));
    ready << area.left << ' ' << area.top << ' ' << area.right << ' ' << area.bottom << '\n';
  }
  std::filesystem::rename(folder / (name + ".ready.tmp"), folder / (name + ".ready"));
  WaitUntil([&] { return std::filesystem::exists(folder / (name + ".done")); },
            "the capture of " + name, std::chrono::seconds(60));
}

}  // namespace tessark::driver
