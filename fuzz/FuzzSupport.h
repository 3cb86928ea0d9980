// Helpers shared by the fuzz targets: one scratch directory per process and
// whole-file writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzzsupport {

// A directory made once per fuzzing process, with a trailing slash.
inline const std::string& scratchDir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/tarvex-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    return std::string(pattern) + "/";
  }();
  return dir;
}

inline void writeFile(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  if (std::fclose(f) != 0) std::abort();
}

// The input cut at its first NUL byte: the part before, and the rest after
// it (empty when there is no NUL).
inline std::string_view splitAtNul(std::string_view& rest) {
  const std::size_t cut = rest.find('\0');
  const std::string_view head = rest.substr(0, cut);
  rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  return head;
}

inline std::string_view asText(const uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzzsupport
