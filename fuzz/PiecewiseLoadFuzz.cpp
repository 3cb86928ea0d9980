// Loading in pieces on several workers against the single reader, on
// arbitrary bytes: the input's first byte chooses the piece size (1 to 16
// bytes) and the workers (2 to 4), then come an ".arm" text, a NUL byte and
// a ".var" text. Whatever the input, both loads end alike: the same RunEnd
// (message, stream, status and position line), or the same stored rows,
// rate codes and PV values, bit for bit.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "base/RunEnd.h"
#include "statespace/FlatStateLevel.h"
#include "statespace/LoadPieces.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

std::uint64_t bitsOf(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// How one load ended: its RunEnd, or everything it stored as numbers.
struct Outcome {
  std::optional<RunEnd> end;
  bool out_of_memory = false;
  std::vector<std::uint64_t> stored;
};

Outcome load(const std::string& base) {
  Outcome outcome;
  try {
    FlatStateLevel level(base);
    std::vector<std::uint64_t>& s = outcome.stored;
    s.push_back(static_cast<std::uint64_t>(level.state_count));
    s.push_back(static_cast<std::uint64_t>(level.start_state));
    const bool coded = level.rates.coded();
    s.push_back(coded);
    if (coded) {
      for (double r : level.rates.table().values()) s.push_back(bitsOf(r));
    }
    for (int i = 0; i < level.state_count; ++i) {
      s.push_back(static_cast<std::uint64_t>(level.major_size[i]));
      for (int k = 0; k < level.major_size[i]; ++k) {
        s.push_back(static_cast<std::uint64_t>(level.minorIndex(i)[k]));
        s.push_back(coded ? level.line_storage.codes(i)[k] : bitsOf(level.line_storage.values(i)[k]));
      }
    }
    for (const VariableValues& v : level.pv_values) {
      s.push_back(static_cast<std::uint64_t>(v.form()));
      for (std::size_t c = 0; c < v.distinctCount(); ++c) {
        s.push_back(bitsOf(v.distinctPairs()[c].first));
        s.push_back(bitsOf(v.distinctPairs()[c].second));
      }
      for (int st = 0; st < v.stateCount(); ++st) {
        s.push_back(bitsOf(v.pair(st).first));
        s.push_back(bitsOf(v.pair(st).second));
      }
    }
  } catch (const RunEnd& end) {
    outcome.end = end;
  } catch (const std::bad_alloc&) {
    // A header that asks for more than the machine has.
    outcome.out_of_memory = true;
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned choice = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view arm = fuzzsupport::splitAtNul(rest);
  const std::string base = fuzzsupport::scratchDir() + "m";
  fuzzsupport::writeFile(base + ".arm", arm);
  fuzzsupport::writeFile(base + ".var", rest);
  // No type file: its check comes after the load and is not what is tested.
  std::remove((base + ".pvtype").c_str());

  load_pieces::setForTesting(0, 1);
  const Outcome single = load(base);
  load_pieces::setForTesting(1 + choice % 16, 2 + static_cast<int>(choice / 16 % 3));
  const Outcome pieces = load(base);
  load_pieces::setForTesting(0, 0);

  check(single.out_of_memory == pieces.out_of_memory);
  check(single.end.has_value() == pieces.end.has_value());
  if (single.end) {
    check(single.end->stream == pieces.end->stream);
    check(single.end->text == pieces.end->text);
    check(single.end->detail == pieces.end->detail);
    check(single.end->status == pieces.end->status);
  }
  check(single.stored == pieces.stored);
  return 0;
}
