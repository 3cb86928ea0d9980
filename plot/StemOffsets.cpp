/*
 * Groups stems by column once, keeping only columns that two or more series share, each with its
 * series in ascending order; the call operator then finds a series' rank in that list and turns it
 * into an offset centred on the column.
 */
#include "plot/StemOffsets.h"

#include <algorithm>
#include <utility>

StemOffsets::StemOffsets(const std::vector<std::vector<long long>>& columns, long long gap)
    : gap_(gap) {
  std::vector<std::pair<long long, std::size_t>> stems;  // (column, series)
  for (std::size_t i = 0; i < columns.size(); ++i) {
    for (long long c : columns[i]) stems.emplace_back(c, i);
  }
  // Sorting pairs brings equal columns together with series ascending, and unique then counts a
  // series once per column.
  std::sort(stems.begin(), stems.end());
  stems.erase(std::unique(stems.begin(), stems.end()), stems.end());
  for (std::size_t k = 0; k < stems.size();) {
    std::size_t end = k;
    while (end < stems.size() && stems[end].first == stems[k].first) ++end;
    if (end - k > 1) {
      std::vector<std::size_t>& series = shared_[stems[k].first];
      for (std::size_t j = k; j < end; ++j) series.push_back(stems[j].second);
    }
    k = end;
  }
}

long long StemOffsets::operator()(std::size_t series, long long column) const {
  const auto found = shared_.find(column);
  if (found == shared_.end()) return 0;
  const std::vector<std::size_t>& sharing = found->second;
  const auto place = std::find(sharing.begin(), sharing.end(), series);
  if (place == sharing.end()) return 0;
  // For example, with three sharing series and gap 600, places 0, 1 and 2 move by -600, 0 and 600.
  const long long k = place - sharing.begin();
  const long long m = static_cast<long long>(sharing.size());
  // Places k = 0 .. m-1 at (2k - (m - 1)) half gaps from the column.
  return (2 * k - (m - 1)) * gap_ / 2;
}
