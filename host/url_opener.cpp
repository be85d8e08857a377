#include "host/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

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
  // A short-lived shell starts the opener in the background and exits at
  // once: the opener then belongs to init, which reaps it, so nothing here
  // waits for it. The program and the address reach the shell as positional
  // parameters, never as part of its script.
  char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                  const_cast<char*>("command -v \"$0\" >/dev/null || exit 127; \"$0\" \"$1\" >/dev/null 2>&1 &"),
                  const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0)
    return Error{"unavailable", "No program to open web addresses is installed."};
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Error{"unavailable", "No program to open web addresses is installed."};
  return ok_status();
}

}  // namespace lomaru::host
