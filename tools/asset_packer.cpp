// Packs the built interface (and other build outputs) into the asset pack
// that is compiled into the program.
//   asset_packer OUT.pack [PREFIX=]DIR...
// Each file below DIR is stored under PREFIX + its path relative to DIR.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tools/asset_pack_writer.h"

namespace fs = std::filesystem;

namespace {
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: asset_packer OUT.pack [PREFIX=]DIR...\n";
    return 2;
  }
  std::map<std::string, fs::path> files;  // sorted: the pack is reproducible
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i], prefix;
    if (auto eq = arg.find('='); eq != std::string::npos) {
      prefix = arg.substr(0, eq);
      arg = arg.substr(eq + 1);
    }
    if (!fs::is_directory(arg)) {
      std::cerr << "asset_packer: not a folder: " << arg << "\n";
      return 1;
    }
    for (const auto& entry : fs::recursive_directory_iterator(arg)) {
      if (!entry.is_regular_file()) continue;
      files[prefix + fs::relative(entry.path(), arg).generic_string()] = entry.path();
    }
  }
  std::map<std::string, std::string> contents;
  size_t raw_bytes = 0;
  for (const auto& [key, path] : files) raw_bytes += (contents[key] = read_file(path)).size();
  const std::string pack = lomaru::assets::write_pack(contents);
  const std::string tmp = std::string(argv[1]) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << pack;
    if (!out) {
      std::cerr << "asset_packer: cannot write " << tmp << "\n";
      return 1;
    }
  }
  fs::rename(tmp, argv[1]);
  std::cout << "asset_packer: " << files.size() << " files, " << raw_bytes << " bytes packed into " << pack.size() << "\n";
  return 0;
}
