/*
 * Builds the texts that refuse a chain with more than one closed class, and the notes that name
 * its absorbing states and closed classes. reducibleChainMessage lists up to ten class sizes and
 * sums up the rest. absorbingStatesNote and closedClassesNote turn 0-based state lists into the
 * 1-based numbers of the .arm file through fileNumbers. Each function returns whole text ending in
 * a newline, and the caller decides where it goes.
 */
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
    // " and " goes only before the last of all classes. For sizes {3, 5, 2} the result is "3, 5
    // and 2 states". With twelve classes c + 1 never reaches 12, so all ten listed sizes are
    // joined by ", " and the summary clause below supplies the " and ".
    if (c > 0) sizes += c + 1 == count ? " and " : ", ";
    sizes += std::to_string(class_sizes[c]);
  }
  sizes += " states";
  if (count > listed) {
    // The sizes are summed in a long. For twelve classes this gives "... states and 2 more with N
    // states in all".
    long rest = 0;
    for (std::size_t c = listed; c < count; ++c) rest += class_sizes[c];
    sizes += " and " + std::to_string(count - listed) + " more with " + std::to_string(rest) +
             " states in all";
  }
  // A null buffer makes snprintf return the length it needs without the terminator. The second
  // call's size + 1 lets the terminator land just past the string's last character.
  const int length = std::snprintf(nullptr, 0, kReducibleFormat, count, sizes.c_str());
  std::string message(static_cast<std::size_t>(length), '\0');
  std::snprintf(message.data(), message.size() + 1, kReducibleFormat, count, sizes.c_str());
  return message;
}

// The notes are appended piece by piece: "literal" + std::string&& draws a
// false -Wrestrict warning from GCC 12 in optimised builds.
namespace {

// The same wording is used by both notes.
constexpr const char* kNumbering = "numbered from 1 as in the .arm file";

// 0-based states as the .arm file numbers them.
std::string fileNumbers(const std::vector<int>& states) {
  std::string list;
  for (const int state : states) {
    if (!list.empty()) list += ", ";
    // This converts to the file's 1-based numbering, so {2, 6} becomes "3, 7".
    list += std::to_string(state + 1);
  }
  return list;
}

}  // namespace

std::string absorbingStatesNote(const std::vector<int>& first_states, long long count) {
  std::string note = "The chain has ";
  note += std::to_string(count);
  note += count == 1 ? " absorbing state (" : " absorbing states (";
  note += kNumbering;
  note += "): ";
  // Fewer states than `count` mark a partial list. For example, 10 of 25 absorbing states gives
  // "the first are 1, 4, ...".
  if (static_cast<long long>(first_states.size()) < count) note += "the first are ";
  note += fileNumbers(first_states);
  note += ".\n";
  return note;
}

std::string closedClassesNote(const std::vector<ClosedClass>& classes) {
  std::string note = std::string("The closed classes (states ") + kNumbering + "): ";
  const std::size_t listed = std::min(classes.size(), kListedClasses);
  for (std::size_t c = 0; c < listed; ++c) {
    const ClosedClass& closed = classes[c];
    if (c > 0) note += ", ";
    note += '{';
    note += fileNumbers(closed.states);
    // A class larger than its listed states shows its full size. States {0, 1, 2} of a class of 40
    // give "{1, 2, 3, ... of 40}".
    if (static_cast<std::size_t>(closed.size) > closed.states.size()) {
      note += ", ... of ";
      note += std::to_string(closed.size);
    }
    note += '}';
  }
  // Classes beyond the tenth are only counted, never listed.
  if (classes.size() > listed) {
    note += " and ";
    note += std::to_string(classes.size() - listed);
    note += " more";
  }
  return note + ".\n";
}
