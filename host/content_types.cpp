#include "host/content_types.h"

#include <array>
#include <utility>

namespace lomaru::assets {

namespace {
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kByExtension{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
    {".wasm", "application/wasm"},
    {".sqlite", "application/vnd.sqlite3"},
    {".db", "application/vnd.sqlite3"},
    {".txt", "text/plain; charset=utf-8"},
    {".mp3", "audio/mpeg"},
    {".opus", "audio/ogg"},
    {".map", "application/json"},
}};

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
}  // namespace

std::string content_type_for(std::string_view path, std::string_view content) {
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (const auto dot = name.rfind('.'); dot != std::string_view::npos) {
    const auto extension = name.substr(dot);
    for (const auto& [ext, type] : kByExtension)
      if (ext == extension) return std::string(type);
  }
  if (starts_with(content, "\x89PNG")) return "image/png";
  if (starts_with(content, "\xff\xd8\xff")) return "image/jpeg";
  if (starts_with(content, "GIF8")) return "image/gif";
  if (starts_with(content, "wOF2")) return "font/woff2";
  if (starts_with(content, std::string_view("\0asm", 4))) return "application/wasm";
  if (starts_with(content, std::string_view("SQLite format 3\0", 16))) return "application/vnd.sqlite3";
  if (starts_with(content, "<!DOCTYPE") || starts_with(content, "<!doctype") || starts_with(content, "<html"))
    return "text/html; charset=utf-8";
  if (starts_with(content, "<svg") || starts_with(content, "<?xml")) return "image/svg+xml";
  if (starts_with(content, "{") || starts_with(content, "[")) return "application/json";
  return "application/octet-stream";
}

}  // namespace lomaru::assets
