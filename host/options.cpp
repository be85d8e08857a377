#include "host/options.h"

#include <charconv>

namespace lomaru::host {

const char* const kUsage =
    "Usage: lomaru [--serve | --browser] [--port N] [--data-dir DIR]\n"
    "  (no option)  open the Lomaru window\n"
    "  --serve      serve the interface on http://127.0.0.1:N for a browser, no window\n"
    "  --browser    as --serve, and open the system browser at the address\n"
    "  --port N     the port to serve on (default: a free one)\n"
    "  --data-dir   where to keep the learner's data (default: $XDG_DATA_HOME/com.lomaru.desktop)\n"
    "  --segment    read Thai lines on standard input, write each one's words joined by |\n"
    "  --romanize [--style course|paiboon|rtgs|ipa] [--rules-only]\n"
    "               read Thai lines on standard input, write each one's romanization\n";

Result<Options> parse_options(const std::vector<std::string>& args) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](const char* name) -> Result<std::string> {
      if (i + 1 >= args.size()) return Error{"invalid-argument", std::string(name) + " needs a value."};
      return args[++i];
    };
    if (arg == "--serve") {
      options.mode = Mode::Serve;
    } else if (arg == "--browser") {
      options.mode = Mode::Browser;
    } else if (arg == "--port") {
      auto text = value("--port");
      if (!text) return text.error();
      int port = -1;
      auto [end, ec] = std::from_chars(text.value().data(), text.value().data() + text.value().size(), port);
      if (ec != std::errc() || end != text.value().data() + text.value().size() || port < 0 || port > 65535)
        return Error{"invalid-argument", "--port needs a number from 0 to 65535."};
      options.port = port;
    } else if (arg == "--data-dir") {
      auto text = value("--data-dir");
      if (!text) return text.error();
      options.data_dir = text.value();
    } else if (arg == "--segment" || arg == "--romanize") {
      options.mode = arg == "--segment" ? Mode::Segment : Mode::Romanize;
    } else if (arg == "--style") {
      auto text = value("--style");
      if (!text) return text.error();
      if (text.value() != "course" && text.value() != "paiboon" && text.value() != "rtgs" && text.value() != "ipa")
        return Error{"invalid-argument", "--style needs course, paiboon, rtgs or ipa."};
      options.style = text.value();
    } else if (arg == "--rules-only") {
      options.rules_only = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else {
      return Error{"invalid-argument", "Unknown option " + arg + "."};
    }
  }
  return options;
}

}  // namespace lomaru::host
