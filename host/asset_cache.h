#pragma once
// Keeps recently served assets decompressed, for clients that cannot take
// Brotli, so each file is decompressed once rather than per request.
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/asset_store.h"

namespace lomaru::assets {

// Safe to use from any thread.
class DecompressedCache {
 public:
  explicit DecompressedCache(size_t budget_bytes = 48u << 20) : budget_(budget_bytes) {}
  std::shared_ptr<const std::string> get(const Asset& asset);

 private:
  struct Entry {
    std::string_view path;
    std::shared_ptr<const std::string> bytes;
  };
  std::mutex mutex_;
  size_t budget_;
  size_t used_ = 0;
  std::list<Entry> order_;  // most recent first
  std::unordered_map<std::string_view, std::list<Entry>::iterator> by_path_;
};

}  // namespace lomaru::assets
