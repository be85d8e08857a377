#include "core/thai/thai_cli.h"

#include <istream>
#include <ostream>
#include <string>

#include "core/thai/segmenter.h"

namespace lomaru::thai {

namespace {

// Lines without their end (LF or CRLF), so that the pieces never carry one.
template <typename Each>
void for_each_line(std::istream& in, Each&& each) {
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    each(line);
  }
}

}  // namespace

int run_segment_cli(std::istream& in, std::ostream& out) {
  const Segmenter& segmenter = Segmenter::shared();
  for_each_line(in, [&](const std::string& line) {
    bool first = true;
    for (const Segment& piece : segmenter.segment_spans(line)) {
      if (!first) out << '|';
      out.write(line.data() + piece.offset, piece.length);
      first = false;
    }
    out << '\n';
  });
  out.flush();
  return out ? 0 : 1;
}

int run_romanize_cli(std::istream& in, std::ostream& out, RomanizationStyle style, bool rules_only) {
  for_each_line(in, [&](const std::string& line) { out << romanize(line, {style, rules_only}) << '\n'; });
  out.flush();
  return out ? 0 : 1;
}

}  // namespace lomaru::thai
