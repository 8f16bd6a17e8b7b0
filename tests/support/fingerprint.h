// A fingerprint of every bit of a buffer, for tests that pin results.
#pragma once

#include <cstddef>  // size_t
#include <cstdint>  // uint64_t

namespace quorvelan_test {

// FNV-1a over `size` bytes.
inline uint64_t fingerprint(const void* data, size_t size) {
  uint64_t hash = 1469598103934665603ull;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  for (size_t m = 0; m < size; ++m) hash = (hash ^ bytes[m]) * 1099511628211ull;
  return hash;
}

}  // namespace quorvelan_test
