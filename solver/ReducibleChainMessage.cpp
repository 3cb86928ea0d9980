#include "solver/ReducibleChainMessage.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kReducibleFormat =
    "ERROR: Iterative steady state solver does not support Markov chains with more than one "
    "closed class: this chain has %zu closed classes, of %s.\n";
// Sizes listed in the message before the rest is summed up.
constexpr std::size_t kListedClasses = 10;

}  // namespace

std::string reducibleChainMessage(const std::vector<int>& class_sizes) {
  const std::size_t count = class_sizes.size();
  const std::size_t listed = std::min(count, kListedClasses);
  std::string sizes;
  for (std::size_t c = 0; c < listed; ++c) {
    if (c > 0) sizes += c + 1 == count ? " and " : ", ";
    sizes += std::to_string(class_sizes[c]);
  }
  sizes += " states";
  if (count > listed) {
    long rest = 0;
    for (std::size_t c = listed; c < count; ++c) rest += class_sizes[c];
    sizes += " and " + std::to_string(count - listed) + " more with " + std::to_string(rest) +
             " states in all";
  }
  const int length = std::snprintf(nullptr, 0, kReducibleFormat, count, sizes.c_str());
  std::string message(static_cast<std::size_t>(length), '\0');
  std::snprintf(message.data(), message.size() + 1, kReducibleFormat, count, sizes.c_str());
  return message;
}
