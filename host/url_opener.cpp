#include "host/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace lomaru::host {

bool is_external_address(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme == "http" || scheme == "https") return url.compare(colon, 3, "://") == 0 && url.size() > colon + 3;
  if (scheme == "mailto" || scheme == "tel") return url.size() > colon + 1;
  return false;
}

Status open_external_address(const std::string& url) {
  if (!is_external_address(url)) return Error{"invalid-argument", "Only web, e-mail and telephone addresses can be opened."};
  if (url.find_first_of("\r\n") != std::string::npos) return Error{"invalid-argument", "Invalid address."};
  const char* configured = std::getenv("LOMARU_URL_OPENER");
  const std::string program = configured && *configured ? configured : "xdg-open";
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
    return Error{"unavailable", "No program to open web addresses is installed."};
  // Reap the opener in the background so it leaves no zombie.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return ok_status();
}

}  // namespace lomaru::host
