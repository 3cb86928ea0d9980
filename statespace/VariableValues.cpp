/*
 * Implements the widening storage of VariableValues. set codes each pair through table_, trying
 * last_code_ first, and writes it with setCode, which moves from byte to short codes once a code
 * reaches 256. When codeOf has no code left, widenToPairs expands every state's code into its pair
 * and drops the table. setUnlisted gives unlisted states the zero pair.
 */
#include "statespace/VariableValues.h"

VariableValues::VariableValues(int states)
    : states_(states),
      bytes_(std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(states > 0 ? states : 0))) {}

void VariableValues::set(int s, const PVPair& pair) {
  if (form_ == Form::Pairs) {
    pairs_[s] = pair;
    return;
  }
  // Neighbouring states often share their pair: the last code is tried
  // before the lookup.
  int code = last_code_;
  // Pairs are compared by their bits, so for example 0.0 and -0.0 count as different pairs.
  if (code < 0 || !CodeTable<PVPair>::sameBits(table_.values()[code], pair)) {
    code = table_.codeOf(pair);
    last_code_ = code;
  }
  if (code < 0) {
    // Every code is taken: from now on the pairs themselves.
    widenToPairs();
    pairs_[s] = pair;
    return;
  }
  setCode(s, code);
}

void VariableValues::widenToShorts() {
  const std::size_t n = static_cast<std::size_t>(states_);
  shorts_ = std::make_unique_for_overwrite<std::uint16_t[]>(n);
  // Each byte code is copied unchanged; only its width grows.
  for (std::size_t s = 0; s < n; ++s) shorts_[s] = bytes_[s];
  bytes_.reset();
  form_ = Form::Shorts;
}

void VariableValues::widenToPairs() {
  const std::size_t n = static_cast<std::size_t>(states_);
  pairs_ = std::make_unique_for_overwrite<PVPair[]>(n);
  const PVPair* table = table_.values().data();
  if (form_ == Form::Bytes) {
    // The codes are turned into pairs before table_ is cleared, since they index into it.
    for (std::size_t s = 0; s < n; ++s) pairs_[s] = table[bytes_[s]];
  } else {
    for (std::size_t s = 0; s < n; ++s) pairs_[s] = table[shorts_[s]];
  }
  bytes_.reset();
  shorts_.reset();
  table_.clear();
  form_ = Form::Pairs;
}

void VariableValues::setUnlisted(const std::vector<bool>& listed) {
  const std::size_t n = static_cast<std::size_t>(states_);
  std::size_t first = 0;
  while (first < n && listed[first]) ++first;
  if (first == n) return;
  // The first unlisted state settles the form; the others take the same.
  set(static_cast<int>(first), PVPair{0, 0});
  const int code = form_ == Form::Pairs ? -1 : table_.find(PVPair{0, 0});
  for (std::size_t s = first + 1; s < n; ++s) {
    if (listed[s]) continue;
    switch (form_) {
      case Form::Bytes:
        bytes_[s] = static_cast<std::uint8_t>(code);
        break;
      case Form::Shorts:
        shorts_[s] = static_cast<std::uint16_t>(code);
        break;
      case Form::Pairs:
        pairs_[s] = PVPair{0, 0};
        break;
    }
  }
}
