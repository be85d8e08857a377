#include "host/server.h"

#include <httplib.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <regex>

#include "core/store/blob_store.h"
#include "core/base/log.h"
#include "core/base/random.h"

namespace lomaru::host {

namespace {
// With a charset parameter the library leaves JSON uncompressed: small
// answers on loopback are faster sent as they are.
constexpr const char* kJson = "application/json; charset=utf-8";
constexpr auto kEventWait = std::chrono::seconds(15);

void send_error(httplib::Response& res, int status, const std::string& code, const std::string& message) {
  res.status = status;
  res.set_content(Json{{"code", code}, {"message", message}}.dump(), kJson);
}

int status_for(const std::string& code) {
  if (code == "invalid-argument" || code == "invalid-json") return 400;
  if (code == "unknown-command") return 404;
  if (code == "permission-denied" || code == "unauthenticated") return 403;
  if (code == "internal") return 500;
  return 422;  // the command ran and reported a failure of its own
}

std::string cookie_value(const httplib::Request& req, const std::string& name) {
  const std::string header = req.get_header_value("Cookie");
  size_t pos = 0;
  while (pos < header.size()) {
    const size_t end = std::min(header.find(';', pos), header.size());
    std::string pair = header.substr(pos, end - pos);
    const size_t first = pair.find_first_not_of(' ');
    if (first != std::string::npos) pair.erase(0, first);
    if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
    pos = end + 1;
  }
  return {};
}

bool accepts_brotli(const httplib::Request& req) {
  return req.get_header_value("Accept-Encoding").find("br") != std::string::npos;
}

std::string percent_encode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Sends exactly these bytes. A response with a known length is never
// recompressed by the library, which matters for stored Brotli streams.
void send_bytes(httplib::Response& res, std::shared_ptr<const std::string> owner, std::string_view bytes,
                const std::string& type) {
  res.set_content_provider(bytes.size(), type,
                           [owner, bytes](size_t offset, size_t length, httplib::DataSink& sink) {
                             return sink.write(bytes.data() + offset, length);
                           });
}

bool valid_command_name(const std::string& name) {
  static const std::regex pattern("[A-Za-z][A-Za-z0-9_.]{0,127}");
  return std::regex_match(name, pattern);
}
}  // namespace

LoopbackServer::LoopbackServer(const assets::AssetStore& assets, const CommandRegistry& commands, EventHub& events,
                               BootScript boot_script)
    : assets_(assets),
      commands_(commands),
      events_(events),
      boot_script_(std::move(boot_script)),
      secret_(random_hex(32)),
      server_(std::make_unique<httplib::Server>()) {
  install_routes();
}

LoopbackServer::~LoopbackServer() { stop(); }

std::string LoopbackServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string LoopbackServer::launch_url(const std::string& path) const {
  return origin() + "/__launch/" + secret_ + "?to=" + percent_encode(path);
}

Result<int> LoopbackServer::start(int port) {
  auto& s = *server_;
  // Debian's build leaves Nagle on and closes keep-alive connections after 5
  // requests; both cost tens of milliseconds per small call on loopback.
  s.set_tcp_nodelay(true);
  s.set_keep_alive_max_count(100000);
  s.set_keep_alive_timeout(2);  // short, so stopping never waits long on an idle connection
  s.set_read_timeout(5, 0);
  s.set_write_timeout(5, 0);
  s.set_payload_max_length(kMaxRequestBytes);
  // Event streams hold a thread each; keep room for them beside the page's requests.
  s.new_task_queue = [] { return new httplib::ThreadPool(32); };
  port_ = port == 0 ? s.bind_to_any_port("127.0.0.1") : (s.bind_to_port("127.0.0.1", port) ? port : -1);
  if (port_ <= 0) return Error{"unavailable", "Could not listen on 127.0.0.1" + (port ? ":" + std::to_string(port) : std::string()) + "."};
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  return port_;
}

void LoopbackServer::stop() {
  events_.close_all();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

void LoopbackServer::install_routes() {
  auto& s = *server_;

  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const std::string host = req.get_header_value("Host");
    const std::string port = ":" + std::to_string(port_);
    if (host != "127.0.0.1" + port && host != "localhost" + port) {
      send_error(res, 403, "forbidden", "This address is not served here.");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.path.rfind("/api/", 0) != 0 && req.path != "/api") return httplib::Server::HandlerResponse::Unhandled;
    const std::string origin = req.get_header_value("Origin");
    if (!origin.empty() && origin != "http://" + host) {
      send_error(res, 403, "forbidden", "Requests from other sites are refused.");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.get_header_value("Sec-Fetch-Site") == "cross-site") {
      send_error(res, 403, "forbidden", "Requests from other sites are refused.");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!constant_time_equal(cookie_value(req, kSessionCookie), secret_)) {
      send_error(res, 403, "forbidden", "This request is not from the Lomaru window.");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  s.Post(R"(/api/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1];
    if (!valid_command_name(name)) return send_error(res, 404, "unknown-command", "Unknown command.");
    Json args = Json::object();
    if (!req.body.empty()) {
      args = Json::parse(req.body, nullptr, /*allow_exceptions=*/false);
      if (args.is_discarded()) return send_error(res, 400, "invalid-json", "The request is not valid JSON text.");
      if (!args.is_object()) return send_error(res, 400, "invalid-argument", "The arguments must be one JSON object.");
    }
    auto result = commands_.invoke(name, args);
    if (!result) return send_error(res, status_for(result.error().code), result.error().code, result.error().message);
    res.set_header("Cache-Control", "no-store");
    res.set_content(result.value().dump(-1, ' ', false, Json::error_handler_t::replace), kJson);
  });

  s.Get("/api/events", [this](const httplib::Request&, httplib::Response& res) {
    auto subscription = events_.subscribe();
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [subscription](size_t offset, httplib::DataSink& sink) {
          if (offset == 0) {
            const std::string hello = ": connected\n\n";
            return sink.write(hello.data(), hello.size());
          }
          auto event = subscription->next(kEventWait);
          if (subscription->closed()) {
            sink.done();
            return true;
          }
          std::string frame = event ? "event: " + event->name + "\ndata: " +
                                          event->payload.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n\n"
                                    : ": keep-alive\n\n";
          return sink.write(frame.data(), frame.size());
        },
        [this, subscription](bool) { events_.unsubscribe(subscription); });
  });

  s.Get(R"(/__launch/([0-9a-f]+))", [this](const httplib::Request& req, httplib::Response& res) {
    if (!constant_time_equal(req.matches[1], secret_)) return send_error(res, 403, "forbidden", "Invalid launch address.");
    std::string to = req.has_param("to") ? req.get_param_value("to") : "/";
    if (to.empty() || to[0] != '/' || to.rfind("//", 0) == 0 || to.find('\\') != std::string::npos) to = "/";
    res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + secret_ + "; Path=/; HttpOnly; SameSite=Strict");
    res.set_header("Cache-Control", "no-store");
    res.set_redirect(to, 303);
  });

  // Stored objects at their download addresses, behind the session secret as
  // all of /api. A stored file never runs as a page of this origin.
  s.Get(R"(/api/blob/(.+))", [](const httplib::Request& req, httplib::Response& res) {
    const std::string path = req.matches[1];
    auto store = store::served_blob_store();
    if (!store || !store::BlobStore::validate_path(path)) return send_error(res, 404, "not-found", "Not found.");
    auto meta = store->stat(path);
    auto file = meta ? std::make_shared<std::ifstream>(store->file_of(path), std::ios::binary) : nullptr;
    if (!file || !*file) return send_error(res, 404, "not-found", "Not found.");
    res.set_header("Cache-Control", meta.value().cache_control);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Content-Security-Policy", "sandbox; default-src 'none'");
    res.set_content_provider(meta.value().size, meta.value().content_type,
                             [file](size_t offset, size_t length, httplib::DataSink& sink) {
                               std::string chunk(std::min<size_t>(length, 1u << 16), '\0');
                               file->seekg(static_cast<std::streamoff>(offset));
                               file->read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                               return file->gcount() > 0 &&
                                      sink.write(chunk.data(), static_cast<size_t>(file->gcount()));
                             });
  });

  // Everything under /api that no route above took.
  s.Get(R"(/api(/.*)?)", [](const httplib::Request&, httplib::Response& res) {
    send_error(res, 404, "not-found", "No such interface address.");
  });
  s.Post(R"(/api(/.*)?)", [](const httplib::Request&, httplib::Response& res) {
    send_error(res, 404, "not-found", "No such interface address.");
  });

  s.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    const assets::Asset* asset = assets_.resolve(req.path);
    if (!asset) return send_error(res, 404, "not-found", "Not found.");
    const std::string type(asset->content_type);
    if (asset->path == "index.html") {
      std::string page = assets::AssetStore::decompress(*asset);
      if (auto marker = page.find("<!--lomaru-boot-->"); marker != std::string::npos && boot_script_)
        page.replace(marker, 18, "<script>" + boot_script_() + "</script>");
      res.set_header("Cache-Control", "no-cache");
      res.set_content(std::move(page), type);
      return;
    }
    res.set_header("Cache-Control", asset->path.rfind("assets/", 0) == 0 ? "public, max-age=31536000, immutable"
                                                                         : "no-cache");
    res.set_header("Vary", "Accept-Encoding");
    if (accepts_brotli(req)) {
      res.set_header("Content-Encoding", "br");
      send_bytes(res, nullptr, asset->compressed, type);
    } else {
      auto raw = decompressed_.get(*asset);
      send_bytes(res, raw, *raw, type);
    }
  });

  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    switch (res.status) {
      case 413: return send_error(res, 413, "too-large", "The request is too large.");
      case 400: return send_error(res, 400, "bad-request", "The request could not be read.");
      case 404: return send_error(res, 404, "not-found", "Not found.");
      default: return send_error(res, res.status, "error", "The request failed.");
    }
  });

  s.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
    log::error("request failed: " + req.path);
    send_error(res, 500, "internal", "Something went wrong. Please try again.");
  });
}

}  // namespace lomaru::host
