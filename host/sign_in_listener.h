#pragma once
// The one-shot loopback listener that carries a browser sign-in back into the window.
//
// The browser's callback (GET /callback?state=...&credential=...) is answered
// with a redirect to the return page, its request target goes to the page as
// the event "desktop-sign-in", and the window is brought to the front. Each
// listener serves at most one callback and lives at most its lifetime; several
// may run at once, each with its own socket, port and return page.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/base/event_hub.h"
#include "core/base/result.h"
#include "host/window.h"

namespace lomaru::host {


// The return page must be an https address without control characters
// (code points below 32 or from 127 to 159).
bool is_acceptable_done_url(const std::string& done_url);

struct SignInListenerTimings {
  std::chrono::milliseconds lifetime{std::chrono::seconds(600)};
  std::chrono::milliseconds read_timeout{std::chrono::seconds(5)};
  std::chrono::milliseconds idle_poll{100};  // pause between accept attempts
};

// Opens a listener on 127.0.0.1 with a port the system chooses and returns the
// port. `window` may be null (serve mode). `events` and `window` must outlive
// the listener (they belong to the program's App).
Result<uint16_t> start_sign_in_listener(const std::string& done_url, EventHub& events, Window* window,
                                        const SignInListenerTimings& timings = {});

// What one request on the loopback port gets. Exposed for tests.
struct SignInRequestOutcome {
  std::string response;                 // bytes to write back
  std::optional<std::string> callback;  // the request target, for a callback
};
SignInRequestOutcome answer_sign_in_request(const std::string& raw_request, const std::string& done_url);

}  // namespace lomaru::host
