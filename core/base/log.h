#pragma once
// One-line log messages on standard error. Never pass secrets here.
#include <string_view>

namespace lomaru::log {
void info(std::string_view message);
void warn(std::string_view message);
void error(std::string_view message);
}  // namespace lomaru::log
