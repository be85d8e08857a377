#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "core/base/result.h"

namespace lomaru::host {
// The per-user data folder: --data-dir, else LOMARU_DATA_DIR, else
// $XDG_DATA_HOME/com.lomaru.desktop (~/.local/share when unset). Created with mode 0700.
Result<std::filesystem::path> prepare_data_dir(const std::optional<std::string>& requested);
}  // namespace lomaru::host
