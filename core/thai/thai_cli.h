#pragma once
// The command-line modes over Thai text, as plain functions so that the
// program's option handling stays small: `lomaru --segment` and
// `lomaru --romanize [--style S] [--rules-only]`. Each reads UTF-8 lines from
// `in` until it ends and writes one line out for each line in. Safe from any
// thread for distinct streams.
#include <iosfwd>

#include "core/thai/romanization.h"

namespace lomaru::thai {

// Each line's segments joined by "|" (spaces are segments of their own).
int run_segment_cli(std::istream& in, std::ostream& out);

// Each line's romanization in the given style.
int run_romanize_cli(std::istream& in, std::ostream& out, RomanizationStyle style, bool rules_only);

}  // namespace lomaru::thai
