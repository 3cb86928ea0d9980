#include "plot/OutputFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// ".NAME.tmp-XXXXXXXX" beside the output: hidden, and on the same file
// system, so that the rename is atomic.
std::string temporaryName(const fs::path& path, std::mt19937_64& random) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string suffix;
  std::uint64_t bits = random();
  for (int i = 0; i < 12; ++i, bits >>= 4) suffix += kHex[bits & 15];
  return (path.parent_path() / ("." + path.filename().string() + ".tmp-" + suffix)).string();
}

}  // namespace

bool writeWholeFile(const std::string& path, std::string_view content, std::string& error) {
  const fs::path target(path);
  if (target.filename().empty()) {
    error = path + ": not a file name";
    return false;
  }
  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  std::string temporary;
  std::FILE* file = nullptr;
  // Exclusive creation, so that an existing file is never taken over.
  for (int attempt = 0; attempt < 100 && file == nullptr; ++attempt) {
    temporary = temporaryName(target, random);
    errno = 0;
    file = std::fopen(temporary.c_str(), "wx");
    if (file == nullptr && errno != EEXIST) break;
  }
  if (file == nullptr) {
    error = path + ": cannot create a file in its directory: " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  const int write_errno = errno;
  const bool closed = std::fclose(file) == 0;
  const int close_errno = errno;
  std::error_code ec;
  if (!written || !closed) {
    fs::remove(temporary, ec);
    error = path + ": cannot write: " + std::strerror(written ? close_errno : write_errno);
    return false;
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    error = path + ": cannot write: " + ec.message();
    return false;
  }
  return true;
}
