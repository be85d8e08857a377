#include "core/base/clock.h"

namespace lomaru {
Clock& system_clock() {
  static SystemClock clock;
  return clock;
}
}  // namespace lomaru
