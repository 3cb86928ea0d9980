// One PV's per-state reward pairs. A variable usually has few distinct
// pairs, so each state keeps the code of its pair in the table of the
// variable's distinct pairs: one byte while there are at most 256, two bytes
// up to 65,536; past that, the pairs themselves (16 bytes per state). The
// form widens as new pairs arrive while the file is read, so the full array
// of pairs is never held for a variable that ends up coded. Pairs are told
// apart by their bits: every pair comes back exactly as it was read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "statespace/BaseStateLevel.h"
#include "statespace/CodeTable.h"

class VariableValues {
 public:
  enum class Form : unsigned char { Bytes, Shorts, Pairs };

  // `states` states, none of them set yet.
  explicit VariableValues(int states);

  // Gives state s (0-based) the pair `pair`; a later call for the same state
  // replaces it.
  void set(int s, const PVPair& pair);

  // Storing by code, for a reader that has gathered the distinct pairs of a
  // run of states first: codeFor gives `pair` the code that set() would
  // (a new pair the next one), or -1 when the pairs themselves are stored
  // now or every code is taken, when set() must be used (it widens the
  // form). setCode gives state s the pair of a code from codeFor, as set()
  // would.
  int codeFor(const PVPair& pair) { return form_ == Form::Pairs ? -1 : table_.codeOf(pair); }
  void setCode(int s, int code) {
    if (form_ == Form::Bytes) {
      if (static_cast<std::size_t>(code) < kByteCodes) {
        bytes_[s] = static_cast<std::uint8_t>(code);
        return;
      }
      widenToShorts();
    }
    shorts_[s] = static_cast<std::uint16_t>(code);
  }

  // Gives every state that `listed` does not mark the plain zero pair
  // (0, 0), in one pass.
  void setUnlisted(const std::vector<bool>& listed);

  // State s's pair. `pairRef` is the same as a reference into the storage,
  // for the traversal's pointer style; nothing writes through it.
  const PVPair& pair(int s) const {
    switch (form_) {
      case Form::Bytes:
        return table_.values()[bytes_[s]];
      case Form::Shorts:
        return table_.values()[shorts_[s]];
      case Form::Pairs:
        break;
    }
    return pairs_[s];
  }
  PVPair& pairRef(int s) { return const_cast<PVPair&>(pair(s)); }

  // Ends the load: drops the table's lookup, which only new pairs need.
  void finishLoading() {
    table_.releaseLookup();
    last_code_ = -1;
  }

  Form form() const { return form_; }
  int stateCount() const { return states_; }
  // Distinct pairs in the table; 0 in the pair form.
  std::size_t distinctCount() const { return table_.size(); }
  // The distinct pairs by code; empty in the pair form.
  const PVPair* distinctPairs() const { return table_.values().data(); }
  // Every state's code or pair, in the form of the moment, for a pass over
  // all states without a test per state: state s's pair is
  // distinctPairs()[byteCodes()[s]] in the byte form,
  // distinctPairs()[shortCodes()[s]] in the short form, pairs()[s] in the
  // pair form. Null in the other forms.
  const std::uint8_t* byteCodes() const { return bytes_.get(); }
  const std::uint16_t* shortCodes() const { return shorts_.get(); }
  const PVPair* pairs() const { return pairs_.get(); }

 private:
  static constexpr std::size_t kByteCodes = 256;

  void widenToShorts();
  void widenToPairs();

  int states_;
  Form form_ = Form::Bytes;
  CodeTable<PVPair> table_;
  int last_code_ = -1;  // the code that set() gave last
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::unique_ptr<std::uint16_t[]> shorts_;
  std::unique_ptr<PVPair[]> pairs_;
};
