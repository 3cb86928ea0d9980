// The ".var" and ".pvtype" readers over a fixed three-state ".arm": the
// input is the ".var" text, a NUL byte, then the ".pvtype" text. A load
// either ends with a RunEnd or gives names and finite values for every PV.
#include <cmath>
#include <cstdlib>

#include "FuzzSupport.h"
#include "base/RunEnd.h"
#include "statespace/FlatStateLevel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string base = fuzzsupport::scratchDir() + "v";
  std::string_view rest = fuzzsupport::asText(data, size);
  const std::string_view var = fuzzsupport::splitAtNul(rest);
  static bool arm_written = false;
  if (!arm_written) {
    fuzzsupport::writeFile(base + ".arm", "1 3\n1 2 0.5 3 1.25 0\n2 1 2.0 0\n3 1 4.0 2 1.0 0\n");
    arm_written = true;
  }
  fuzzsupport::writeFile(base + ".var", var);
  fuzzsupport::writeFile(base + ".pvtype", rest);
  // Stderr carries the type file's own messages; keep the fuzzer's log readable.
  try {
    FlatStateLevel level(base);
    if (static_cast<int>(level.pv_names.size()) != level.pv_count) std::abort();
    for (int j = 0; j < level.pv_count; ++j) {
      if (level.pv_names[j].find('/') != std::string::npos) std::abort();
      for (int s = 0; s < level.state_count; ++s) {
        const PVPair& p = level.pv_values[j].pair(s);
        if (!std::isfinite(p.first + p.second)) std::abort();
      }
    }
    if (level.types.size() > static_cast<std::size_t>(level.pv_count)) std::abort();
  } catch (const RunEnd&) {
  }
  return 0;
}
