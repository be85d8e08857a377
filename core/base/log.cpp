#include "core/base/log.h"

#include <cstdio>
#include <mutex>

namespace lomaru::log {
namespace {
std::mutex output_mutex;
void write(const char* level, std::string_view message) {
  std::lock_guard lock(output_mutex);
  std::fprintf(stderr, "lomaru %s: %.*s\n", level, static_cast<int>(message.size()), message.data());
}
}  // namespace

void info(std::string_view message) { write("info", message); }
void warn(std::string_view message) { write("warning", message); }
void error(std::string_view message) { write("error", message); }
}  // namespace lomaru::log
