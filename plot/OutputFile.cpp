#include "plot/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "report/FileTakeOver.h"
#include "report/LinkTarget.h"

namespace fs = std::filesystem;

namespace {

// ".NAME.tmp-XXXXXXXX" beside the output: hidden, and on the same file
// system, so that the rename is atomic.
std::string temporaryName(const fs::path& path, std::mt19937_64& random) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string suffix;
  std::uint64_t bits = random();
  for (int i = 0; i < 12; ++i, bits >>= 4) suffix += kHex[bits & 15];
  // Appended piece by piece: `"." + std::string` trips a false -Wrestrict
  // warning of GCC 12 at -O3.
  std::string name = ".";
  name += path.filename().string();
  name += ".tmp-";
  name += suffix;
  return (path.parent_path() / name).string();
}

// The name a write through the links that `path` names lands on (that name
// need not exist yet); false with errno set on a loop of links.
bool followLinks(fs::path& path) {
  const std::string target = followOutputLinks(path.string());
  if (target.empty()) {
    errno = ELOOP;
    return false;
  }
  path = target;
  return true;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Standard output or error when it already goes to the file `st` describes
// (as with "-o /dev/stdout"), else -1. Writing through the stream keeps the
// place and append mode the shell gave it; opening the file again by name
// would start it anew, and renaming over it would cut it off from the shell.
int streamTo(const struct stat& st) {
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream;
    if (fstat(fd, &stream) == 0 && sameFile(stream, st)) return fd;
  }
  return -1;
}

bool writeAll(int fd, std::string_view content, const std::string& path, std::string& error) {
  while (!content.empty()) {
    const ssize_t n = write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = path + ": cannot write: " + std::strerror(n < 0 ? errno : EIO);
      return false;
    }
    content.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A device or a FIFO is not a file to replace: it is opened as it is, of
// kind `mode`. A FIFO that nobody reads is refused rather than waited for,
// as that wait could last for ever.
bool writeInPlace(const std::string& path, mode_t mode, std::string_view content,
                  std::string& error) {
  const int truncate = S_ISREG(mode) ? O_TRUNC : 0;
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | truncate);
  if (fd < 0) {
    error = S_ISFIFO(mode) && errno == ENXIO
                ? path + ": no process has this FIFO open for reading; not written"
                : path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  // Blocking again, so that a full pipe waits for its reader instead of failing.
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  bool ok = writeAll(fd, content, path, error);
  if (close(fd) != 0 && ok) {
    error = path + ": cannot write: " + std::strerror(errno);
    ok = false;
  }
  return ok;
}

// Writes a new file beside `target` and renames it to `target`; messages
// name the output as given, `path`. `previous` describes the file replaced
// (null for none): the new one keeps its mode, as the solver's outputs do.
bool replaceWhole(const fs::path& target, const std::string& path, std::string_view content,
                  const struct stat* previous, std::string& error) {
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
  takeOverFile(fileno(file), previous);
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

}  // namespace

std::string outputTarget(const std::string& path) {
  fs::path target(path);
  if (!followLinks(target)) return path;
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(fs::absolute(target, ec), ec);
  return ec ? path : resolved.string();
}

bool writeWholeFile(const std::string& path, std::string_view content, std::string& error) {
  if (fs::path(path).filename().empty()) {
    error = path + ": not a file name";
    return false;
  }
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT && errno != ENOTDIR) {
    error = path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  if (exists) {
    if (S_ISDIR(st.st_mode)) {
      error = path + ": cannot write: " + std::strerror(EISDIR);
      return false;
    }
    // A chart written over a disk would destroy what it holds.
    if (S_ISBLK(st.st_mode)) {
      error = path + ": is a block device; not written";
      return false;
    }
    if (S_ISSOCK(st.st_mode)) {
      error = path + ": is a socket; not written";
      return false;
    }
    if (const int stream = streamTo(st); stream >= 0) {
      return writeAll(stream, content, path, error);
    }
    if (!S_ISREG(st.st_mode)) return writeInPlace(path, st.st_mode, content, error);
  }
  // A file, or a name still free: replaced whole under the name the links
  // lead to, so that the links stay as the user made them.
  fs::path target(path);
  if (!followLinks(target)) {
    error = path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  struct stat found;
  if (exists && (stat(target.c_str(), &found) != 0 || !sameFile(found, st))) {
    // The link does not name its file (one under /proc whose file was
    // deleted): only writing through it reaches the file.
    return writeInPlace(path, st.st_mode, content, error);
  }
  return replaceWhole(target, path, content, exists ? &st : nullptr, error);
}
