#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/base/result.h"

namespace lomaru::host {

enum class Mode { Window, Serve, Browser, Segment, Romanize };

struct Options {
  Mode mode = Mode::Window;
  int port = 0;
  std::optional<std::string> data_dir;
  bool help = false;
  bool version = false;
  std::string style = "course";  // --romanize: course, paiboon, rtgs or ipa
  bool rules_only = false;       // --romanize: the spelling rules alone
};

Result<Options> parse_options(const std::vector<std::string>& args);
extern const char* const kUsage;

}  // namespace lomaru::host
