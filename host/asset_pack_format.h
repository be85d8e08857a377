#pragma once
// The layout of the asset pack compiled into the program (little-endian):
//   "LMRPACK1", u32 count,
//   count × { u16 path length, path, u16 type length, content type,
//             u64 offset, u32 stored size, u32 raw size },
//   then the Brotli-compressed files, offsets counted from the end of the index.
#include <cstdint>
#include <string_view>

namespace lomaru::assets {
inline constexpr std::string_view kPackMagic = "LMRPACK1";
}
