#pragma once
#include <string>

#include "core/base/result.h"

namespace lomaru::host {

// True for the address schemes handed to the system: http, https, mailto, tel.
bool is_external_address(const std::string& url);

// Opens the address with the system's default handler (xdg-open, or the
// program named by LOMARU_URL_OPENER). The address is passed as one argument,
// never through a shell.
Status open_external_address(const std::string& url);

}  // namespace lomaru::host
