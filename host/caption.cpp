#include "host/caption.h"

namespace lomaru::host {

CaptionColors caption_for(Rgb colour) {
  const double luminance = 0.2126 * colour.red + 0.7152 * colour.green + 0.0722 * colour.blue;
  CaptionColors result;
  result.dark = luminance < 128.0;
  result.caption = colour;
  result.border = colour;
  result.text = result.dark ? Rgb{248, 245, 238} : Rgb{22, 22, 22};
  return result;
}

}  // namespace lomaru::host
