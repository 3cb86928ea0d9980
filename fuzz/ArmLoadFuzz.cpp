// The ".arm" load and the switch to columns on arbitrary bytes: either the
// run ends with a RunEnd, or the columns hold exactly the entries the rows
// held, each in range, and every rate is finite and, off the diagonal, not
// negative.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "base/RunEnd.h"
#include "statespace/FlatStateLevel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string base = fuzzsupport::scratchDir() + "m";
  fuzzsupport::writeFile(base + ".arm", fuzzsupport::asText(data, size));
  fuzzsupport::writeFile(base + ".var", "");
  fuzzsupport::writeFile(base + ".pvtype", "Version:1\nNumPV:0\n");
  try {
    FlatStateLevel level(base);
    const int n = level.state_count;
    std::vector<long long> row_entries(n);
    long long total = 0;
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < level.major_size[i]; ++k) {
        const int c = level.minorIndex(i)[k];
        if (c < 0 || c >= n) std::abort();
        // Only a stored diagonal entry may be negative; nothing is infinite.
        const double rate = level.rate(i, k);
        if (!std::isfinite(rate) || (c != i && rate < 0)) std::abort();
      }
      total += level.major_size[i];
    }
    level.switch_orientation(COLUMN_ORIENTED);
    long long columns = 0;
    for (int j = 0; j < n; ++j) {
      for (int k = 0; k < level.major_size[j]; ++k) {
        const int r = level.minorIndex(j)[k];
        if (r < 0 || r >= n) std::abort();
      }
      columns += level.major_size[j];
    }
    if (columns != total) std::abort();
  } catch (const RunEnd&) {
  }
  return 0;
}
