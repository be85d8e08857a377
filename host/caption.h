#pragma once
// The window caption follows the page's surface colour: dark colours get a
// dark theme and light text, light colours a light theme and dark text.
#include <cstdint>

namespace lomaru::host {

struct Rgb {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

struct CaptionColors {
  bool dark = true;
  Rgb caption;
  Rgb border;
  Rgb text;
};

// Luminance L = 0.2126 r + 0.7152 g + 0.0722 b; dark when L < 128.
CaptionColors caption_for(Rgb colour);

}  // namespace lomaru::host
