#pragma once
// The one-shot loopback listener that carries a browser sign-in back into the window.
#include <cstdint>
#include <string>

#include "core/base/event_hub.h"
#include "core/base/result.h"
#include "host/window.h"

namespace lomaru::host {

// The return page must be an https address without control characters
// (code points below 32 or from 127 to 159).
bool is_acceptable_done_url(const std::string& done_url);

// Opens a listener on 127.0.0.1 with a port the system chooses and returns the port.
Result<uint16_t> start_sign_in_listener(const std::string& done_url, EventHub& events, Window* window);

}  // namespace lomaru::host
