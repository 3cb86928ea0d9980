#include "report/LinkTarget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// The kernel gives up after 40 links in one lookup; so do we.
constexpr int kMaxLinks = 40;

}  // namespace

std::string followOutputLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0;; ++hops) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    if (hops == kMaxLinks) return std::string();
    std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    ssize_t length = 0;
    // The link may change between lstat and readlink; a result that fills
    // the buffer may be cut, so read again with more room.
    for (;;) {
      length = readlink(current.c_str(), target.data(), target.size());
      if (length < 0) return current;
      if (static_cast<std::size_t>(length) < target.size()) break;
      target.resize(target.size() * 2);
    }
    const std::string link(target.data(), static_cast<std::size_t>(length));
    if (!link.empty() && link.front() == '/') {
      current = link;
    } else {
      // Relative to the link's own directory, taken physically (no lexical
      // "..": the kernel resolves it below a linked directory as it must).
      const std::size_t slash = current.rfind('/');
      current = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + link;
    }
  }
}
