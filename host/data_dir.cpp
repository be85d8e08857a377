#include "host/data_dir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <system_error>

namespace lomaru::host {

Result<std::filesystem::path> prepare_data_dir(const std::optional<std::string>& requested) {
  namespace fs = std::filesystem;
  fs::path dir;
  if (requested && !requested->empty()) {
    dir = *requested;
  } else if (const char* env = std::getenv("LOMARU_DATA_DIR"); env && *env) {
    dir = env;
  } else {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    fs::path base = xdg && *xdg ? fs::path(xdg) : fs::path(home && *home ? home : ".") / ".local" / "share";
    dir = base / "com.lomaru.desktop";
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) return Error{"unavailable", "Cannot create the data folder " + dir.string() + "."};
  ::chmod(dir.c_str(), 0700);
  return fs::absolute(dir);
}

}  // namespace lomaru::host
