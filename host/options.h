#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/base/result.h"

namespace lomaru::host {

enum class Mode { Window, Serve, Browser };

struct Options {
  Mode mode = Mode::Window;
  int port = 0;
  std::optional<std::string> data_dir;
  bool help = false;
  bool version = false;
};

Result<Options> parse_options(const std::vector<std::string>& args);
extern const char* const kUsage;

}  // namespace lomaru::host
