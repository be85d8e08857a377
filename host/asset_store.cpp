#include "host/asset_store.h"

#include <brotli/decode.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "host/asset_pack_format.h"

namespace lomaru::assets {

namespace {
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  template <typename T>
  bool read(T& value) {
    if (pos_ + sizeof(T) > bytes_.size()) return false;
    std::memcpy(&value, bytes_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }
  bool text(std::string_view& value, size_t length) {
    if (pos_ + length > bytes_.size()) return false;
    value = bytes_.substr(pos_, length);
    pos_ += length;
    return true;
  }
  size_t position() const { return pos_; }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};
}  // namespace

Result<AssetStore> AssetStore::from_pack(std::string_view pack) {
  const Error damaged{"invalid-pack", "The embedded assets are damaged."};
  Reader reader(pack);
  std::string_view magic;
  uint32_t count = 0;
  if (!reader.text(magic, kPackMagic.size()) || magic != kPackMagic || !reader.read(count)) return damaged;
  struct Raw {
    std::string_view path, type;
    uint64_t offset;
    uint32_t stored, raw;
  };
  std::vector<Raw> entries(count);
  for (auto& e : entries) {
    uint16_t path_length = 0, type_length = 0;
    if (!reader.read(path_length) || !reader.text(e.path, path_length) || !reader.read(type_length) ||
        !reader.text(e.type, type_length) || !reader.read(e.offset) || !reader.read(e.stored) || !reader.read(e.raw))
      return damaged;
  }
  const std::string_view blobs = pack.substr(reader.position());
  AssetStore store;
  store.by_path_.reserve(count);
  for (const auto& e : entries) {
    if (e.offset + e.stored > blobs.size()) return damaged;
    store.by_path_.emplace(e.path, Asset{e.path, e.type, blobs.substr(e.offset, e.stored), e.raw});
  }
  return store;
}

const Asset* AssetStore::find(std::string_view path) const {
  auto it = by_path_.find(path);
  return it == by_path_.end() ? nullptr : &it->second;
}

const Asset* AssetStore::resolve(std::string_view request_path) const {
  std::string path(request_path);
  if (const auto query = path.find_first_of("?#"); query != std::string::npos) path.resize(query);
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";
  if (const Asset* exact = find(path)) return exact;
  if (const Asset* html = find(path + ".html")) return html;
  if (const Asset* index = find(path + "/index.html")) return index;
  return find("index.html");
}

std::string AssetStore::decompress(const Asset& asset) {
  std::string out(asset.raw_size, '\0');
  size_t decoded = out.size();
  const auto status = BrotliDecoderDecompress(asset.compressed.size(),
                                              reinterpret_cast<const uint8_t*>(asset.compressed.data()), &decoded,
                                              reinterpret_cast<uint8_t*>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.raw_size)
    throw std::runtime_error("damaged asset " + std::string(asset.path));
  return out;
}

}  // namespace lomaru::assets
