#pragma once
// The loopback server: serves the interface from the asset store and carries
// commands (POST /api/<command>) and events (GET /api/events, Server-Sent
// Events) between the page and the core. Bound to 127.0.0.1 only.
//
// Any local process, and through DNS rebinding any web page, can reach a
// loopback port. So every /api request must carry the per-start secret in an
// HttpOnly, SameSite=Strict cookie, the Host header must name this server,
// and requests from other origins are refused.
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/base/command_registry.h"
#include "core/base/event_hub.h"
#include "core/base/result.h"
#include "host/asset_cache.h"
#include "host/asset_store.h"

namespace httplib {
class Server;
}

namespace lomaru::host {

inline constexpr const char* kSessionCookie = "lomaru_session";
inline constexpr size_t kMaxRequestBytes = 8u << 20;

class LoopbackServer {
 public:
  // Text placed into the start document before its first script: what the page
  // needs before first paint (theme mode, fonts). Called per request.
  using BootScript = std::function<std::string()>;

  LoopbackServer(const assets::AssetStore& assets, const CommandRegistry& commands, EventHub& events,
                 BootScript boot_script);
  ~LoopbackServer();

  // Binds 127.0.0.1:port (0 picks a free port) and serves on a thread of its own.
  Result<int> start(int port);
  void stop();

  int port() const { return port_; }
  std::string origin() const;
  // The address that hands the secret to a browser once and opens the start document.
  std::string launch_url(const std::string& path = "/") const;
  const std::string& secret() const { return secret_; }

 private:
  void install_routes();

  const assets::AssetStore& assets_;
  const CommandRegistry& commands_;
  EventHub& events_;
  BootScript boot_script_;
  assets::DecompressedCache decompressed_;
  std::string secret_;
  int port_ = 0;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
};

}  // namespace lomaru::host
