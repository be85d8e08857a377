#pragma once
// The interface's files, compiled into the program Brotli-compressed and
// decompressed when served. Nothing is read from disk.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/base/result.h"

namespace lomaru::assets {

struct Asset {
  std::string_view path;
  std::string_view content_type;
  std::string_view compressed;  // Brotli stream
  size_t raw_size = 0;
};

// Immutable once built: safe to read from any thread.
class AssetStore {
 public:
  // Reads the pack's index; the bytes must outlive the store.
  static Result<AssetStore> from_pack(std::string_view pack);
  // The pack compiled into this program.
  static const AssetStore& embedded();

  const Asset* find(std::string_view path) const;
  // The lookup of a request path: exact, then + ".html", then + "/index.html",
  // then "index.html".
  const Asset* resolve(std::string_view request_path) const;
  static std::string decompress(const Asset& asset);
  size_t size() const { return by_path_.size(); }

 private:
  std::unordered_map<std::string_view, Asset> by_path_;
};

}  // namespace lomaru::assets
