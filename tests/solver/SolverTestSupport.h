// Writable argument vectors and flat state-space files for the solver tests.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/MemoryStateLevel.h"
#include "support/TempDir.h"

using testsupport::ChainEntry;
using testsupport::MemoryStateLevel;

// An argument vector whose words the option scanners may reorder.
class Argv {
 public:
  Argv(std::initializer_list<std::string> words) : words_(words) { rebuild(); }
  void add(const std::string& word) {
    words_.push_back(word);
    rebuild();
  }
  int argc() const { return static_cast<int>(words_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  void rebuild() {
    pointers_.clear();
    for (std::string& w : words_) pointers_.push_back(w.data());
    pointers_.push_back(nullptr);
  }
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// The ".arm" text of a chain given with 0-based entries: rows in order, each
// row's entries in the order listed, rates written so that they read back
// exactly.
inline std::string armText(int n, const std::vector<ChainEntry>& entries) {
  // Each row's entries in their given order, found in one pass.
  std::vector<std::vector<const ChainEntry*>> rows(static_cast<std::size_t>(n));
  for (const ChainEntry& e : entries) rows[static_cast<std::size_t>(e.row)].push_back(&e);
  std::ostringstream out;
  out << "1 " << n << "\n";
  for (int r = 0; r < n; ++r) {
    out << r + 1;
    for (const ChainEntry* entry : rows[static_cast<std::size_t>(r)]) {
      const ChainEntry& e = *entry;
      char rate[32];
      std::snprintf(rate, sizeof rate, "%.17g", e.rate);
      out << ' ' << e.col + 1 << ' ' << rate;
    }
    out << " 0\n";
  }
  return out.str();
}

// Writes `dir`/`experiment`.arm, an empty .var (no PVs) and a matching
// .pvtype.
inline void writeFlatStateSpace(const testsupport::TempDir& dir, const std::string& experiment, int n,
                                const std::vector<ChainEntry>& entries) {
  testsupport::writeFile(dir.file(experiment + ".arm"), armText(n, entries));
  testsupport::writeFile(dir.file(experiment + ".var"), "");
  testsupport::writeFile(dir.file(experiment + ".pvtype"), "Version:1\nNumPV:0\n");
}
