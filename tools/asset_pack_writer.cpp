#include "tools/asset_pack_writer.h"

#include <brotli/encode.h>

#include <cstdint>
#include <stdexcept>

#include "host/asset_pack_format.h"
#include "host/content_types.h"

namespace lomaru::assets {

namespace {
bool already_compressed(const std::string& type) {
  return type.rfind("font/woff", 0) == 0 || type == "image/png" || type == "image/jpeg" || type == "image/webp" ||
         type == "image/gif" || type.rfind("audio/", 0) == 0;
}

std::string compress(const std::string& raw, const std::string& type) {
  const int quality = already_compressed(type) ? 4 : raw.size() <= (512u << 10) ? 11 : 9;
  size_t size = BrotliEncoderMaxCompressedSize(raw.size());
  if (size == 0) size = raw.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                             reinterpret_cast<const uint8_t*>(raw.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    throw std::runtime_error("Brotli compression failed");
  out.resize(size);
  return out;
}

template <typename T>
void put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}
}  // namespace

std::string write_pack(const std::map<std::string, std::string>& files) {
  std::string index, blobs;
  index.append(kPackMagic);
  put<uint32_t>(index, static_cast<uint32_t>(files.size()));
  for (const auto& [path, raw] : files) {
    const std::string type = content_type_for(path, raw);
    const std::string packed = compress(raw, type);
    put<uint16_t>(index, static_cast<uint16_t>(path.size()));
    index += path;
    put<uint16_t>(index, static_cast<uint16_t>(type.size()));
    index += type;
    put<uint64_t>(index, blobs.size());
    put<uint32_t>(index, static_cast<uint32_t>(packed.size()));
    put<uint32_t>(index, static_cast<uint32_t>(raw.size()));
    blobs += packed;
  }
  return index + blobs;
}

}  // namespace lomaru::assets
