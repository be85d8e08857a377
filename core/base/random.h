#pragma once
#include <string>

namespace lomaru {
// Cryptographically random bytes as lower-case hexadecimal text.
std::string random_hex(size_t bytes);
// A random version-4 UUID in lower case.
std::string random_uuid();
// Compares two texts in time independent of where they differ.
bool constant_time_equal(const std::string& a, const std::string& b);
}  // namespace lomaru
