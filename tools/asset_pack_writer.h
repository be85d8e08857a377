#pragma once
#include <map>
#include <string>

namespace lomaru::assets {
// Builds the asset pack (see host/asset_pack_format.h) from file paths and contents.
std::string write_pack(const std::map<std::string, std::string>& files);
}
