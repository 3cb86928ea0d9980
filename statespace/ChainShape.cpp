#include "statespace/ChainShape.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Evenly spaced samples of this size are counted; a file of no more than
// all of them together is counted whole.
constexpr long long kSampleBytes = 64 * 1024;
constexpr int kSamples = 64;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

class File {
 public:
  // Without blocking: a named pipe in place of a file must not wait for a
  // writer (regularSize() then refuses it, and the loader says why).
  explicit File(const std::string& path)
      : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
  ~File() {
    if (fd >= 0) ::close(fd);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // The size of a regular file, otherwise -1.
  long long regularSize() const {
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return static_cast<long long>(info.st_size);
  }

  // Up to `bytes` bytes from `offset`; fewer at the end of the file.
  std::vector<char> readAt(long long offset, long long bytes) const {
    std::vector<char> data(static_cast<std::size_t>(bytes));
    std::size_t got = 0;
    while (got < data.size()) {
      const ssize_t n = ::pread(fd, data.data() + got, data.size() - got,
                                static_cast<off_t>(offset + static_cast<long long>(got)));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    return data;
  }

 private:
  int fd;
};

// Numbers that begin in [from, to) of `data`, a token beginning where the
// previous character is white space (or at `from` when `from` is 0).
double tokensIn(const std::vector<char>& data, std::size_t from, std::size_t to) {
  double tokens = 0;
  bool in_space = from == 0 || isSpace(data[from - 1]);
  for (std::size_t k = from; k < to; ++k) {
    const bool space = isSpace(data[k]);
    if (!space && in_space) ++tokens;
    in_space = space;
  }
  return tokens;
}

// The initial state and the number of states, the first two numbers.
bool readHeader(const File& arm, long long& states) {
  const std::vector<char> head = arm.readAt(0, 4096);
  std::string text(head.begin(), head.end());
  const char* p = text.c_str();
  char* end = nullptr;
  errno = 0;
  std::strtol(p, &end, 10);
  if (end == p || errno != 0) return false;
  p = end;
  states = std::strtoll(p, &end, 10);
  return end != p && errno == 0 && states >= 2;
}

// The numbers of the ".arm" file: counted whole when it is small, otherwise
// the density of its samples applied to its size.
double armTokens(const File& arm, long long size) {
  if (size <= kSampleBytes * kSamples) {
    const std::vector<char> all = arm.readAt(0, size);
    return tokensIn(all, 0, all.size());
  }
  double tokens = 0;
  double sampled = 0;
  for (int k = 0; k < kSamples; ++k) {
    const long long offset = (size - kSampleBytes) / (kSamples - 1) * k;
    const std::vector<char> data = arm.readAt(offset, kSampleBytes);
    // Only what lies between the first and the last white space is counted:
    // the tokens cut at either edge belong to their neighbours.
    std::size_t from = 0;
    while (from < data.size() && !isSpace(data[from])) ++from;
    std::size_t to = data.size();
    while (to > from && !isSpace(data[to - 1])) --to;
    if (to <= from) continue;
    tokens += tokensIn(data, from, to);
    sampled += static_cast<double>(to - from);
  }
  return sampled > 0 ? tokens / sampled * static_cast<double>(size) : 0;
}

// The PV names of the ".var" header: tokens that begin with a letter.
long long headerNames(const std::string& path, long long& bytes) {
  File var(path);
  bytes = var.regularSize();
  if (bytes < 0) {
    bytes = 0;
    return 0;
  }
  long long names = 0;
  long long offset = 0;
  bool in_space = true;
  for (;;) {
    const std::vector<char> data = var.readAt(offset, 64 * 1024);
    if (data.empty()) return names;
    for (char c : data) {
      const bool space = isSpace(c);
      if (!space && in_space) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return names;
        ++names;
      }
      in_space = space;
    }
    offset += static_cast<long long>(data.size());
  }
}

}  // namespace

std::optional<ChainShape> measureChainShape(const std::string& base) {
  const File arm(base + ".arm");
  const long long size = arm.regularSize();
  ChainShape shape;
  if (size < 0 || !readHeader(arm, shape.states)) return std::nullopt;
  shape.arm_bytes = size;
  // The loader allocates lines only for the rows the file can hold (the
  // smallest row record takes three bytes).
  shape.states = std::min(shape.states, size / 3 + 1);
  const double tokens = armTokens(arm, size);
  // Two header numbers, then per row its number and the closing 0.
  shape.entries = std::max(0.0, (tokens - 2.0 - 2.0 * static_cast<double>(shape.states)) / 2.0);
  shape.variables = headerNames(base + ".var", shape.var_bytes);
  return shape;
}
