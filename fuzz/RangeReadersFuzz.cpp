// The distributed solver's range readers in one process: the input is an
// ".arm" text, a NUL byte, then a ".var" text. Both files are read as 1, 2
// and 3 ranks would read them, each rank's byte range on its own, with what
// the ranks then agree on worked out here in file order. Whatever the input:
// - every refusal is one of the load-failure messages;
// - the outcome (the refusal, or the rows and PV values) is the same for 1,
//   2 and 3 ranks: a file split at other places reads the same;
// - when the ranges are accepted, the sequential loader accepts the files
//   too and reads the same rows and values; when they are refused for
//   anything but a record that goes on past its line (which only the
//   distributed reader refuses), the sequential loader refuses them with
//   the same message (see checkSequential for the one token it may show
//   shorter);
// - RangeLines hands out every line of the file exactly once over the
//   ranges, at its own offset, and LineCursor's tokens are the line's
//   white-space separated words.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "base/RunEnd.h"
#include "mpi/ArmRanges.h"
#include "mpi/LineCursor.h"
#include "mpi/RangeLines.h"
#include "mpi/VarRanges.h"
#include "statespace/ArmRecordRules.h"
#include "statespace/FlatStateLevel.h"
#include "statespace/InputPosition.h"
#include "statespace/LoadFailure.h"

namespace {

constexpr int kMostRanks = 3;

// One input file, opened once: every simulated rank reads it through the
// same reader in turn (each range starts afresh), which spares a block
// buffer per rank and keeps the fuzzer fast.
struct InputFile {
  std::string path;
  RangeLines lines;
};

void check(bool holds) {
  if (!holds) std::abort();
}

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A refusal must be one of the table's messages for that file, on its
// stream, followed (on standard error) by nothing or by whole lines.
void checkIsLoadFailure(const RunEnd& end, const std::string& path) {
  check(end.status == 1);
  const LoadFailure kinds[] = {LoadFailure::OneState,       LoadFailure::ArmCorrupt,
                               LoadFailure::MissingRow,     LoadFailure::VarCorrupt,
                               LoadFailure::ArmRecordSplit, LoadFailure::VarRecordSplit};
  for (const LoadFailure kind : kinds) {
    const RunEnd known = loadFailureEnd(kind, path);
    if (known.stream != end.stream) continue;
    if (end.text.compare(0, known.text.size(), known.text) != 0) continue;
    const std::string where =
        end.stream == stderr ? end.text.substr(known.text.size()) : end.detail;
    if (end.stream != stderr) check(end.text == known.text);
    check(where.empty() || where.back() == '\n');
    return;
  }
  std::abort();
}

bool sameEnd(const RunEnd& a, const RunEnd& b) {
  return a.stream == b.stream && a.text == b.text && a.detail == b.detail && a.status == b.status;
}

// RangeLines over `ranks` ranges: each line of the file exactly once, in
// order, at its offset; LineCursor's tokens are the line's words.
void checkLines(InputFile& file, std::string_view text, int ranks) {
  // The file's lines, without newlines; text after the last newline is a
  // line only when there is some.
  std::vector<std::string_view> expected;
  std::vector<long long> expected_at;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t nl = text.find('\n', at);
    const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    expected.push_back(text.substr(at, end - at));
    expected_at.push_back(static_cast<long long>(at));
    at = end + 1;
  }
  const long long size = static_cast<long long>(text.size());
  std::size_t seen = 0;
  long long previous_first = 0;
  for (int rank = 0; rank < ranks; ++rank) {
    RangeLines& lines = file.lines;
    check(lines.size() == size);
    const long long from = size * rank / ranks;
    const long long stop = size * (rank + 1) / ranks;
    const long long first = rank == 0 ? 0 : lines.lineStartFrom(from);
    check(first >= from && first <= size && first >= previous_first);
    check(first == 0 || first == size || text[static_cast<std::size_t>(first - 1)] == '\n');
    // No line start lies between `from` and the one found.
    for (long long at = from; at < first; ++at) {
      check(at == 0 || text[static_cast<std::size_t>(at - 1)] != '\n');
    }
    previous_first = first;
    if (first >= stop) continue;
    lines.setRange(first, stop);
    std::string_view line;
    while (lines.next(line)) {
      check(seen < expected.size());
      check(lines.lineOffset() == expected_at[seen]);
      check(lines.lineOffset() >= first && lines.lineOffset() < stop);
      check(line == expected[seen]);
      // The words of the line, as the cursor reads them.
      LineCursor cursor(line, lines.lineOffset());
      std::string_view token;
      std::size_t at = 0;
      while (cursor.readToken(token)) {
        while (at < line.size() && isSpace(line[at])) ++at;
        std::size_t end = at;
        while (end < line.size() && !isSpace(line[end])) ++end;
        check(token == line.substr(at, end - at));
        check(cursor.offset() == lines.lineOffset() + static_cast<long long>(end));
        at = end;
      }
      while (at < line.size() && isSpace(line[at])) ++at;
      check(at == line.size());
      check(cursor.atLineEnd());
      ++seen;
    }
  }
  check(seen == expected.size());
}

// Numbers read from each line in an order the line itself picks: a read
// never moves back nor past the line, and a line end is reported exactly
// when only white space is left.
void checkNumberReads(InputFile& file, long long size) {
  const std::string& path = file.path;
  RangeLines& lines = file.lines;
  lines.setRange(0, size);
  std::string_view line;
  while (lines.next(line)) {
    LineCursor cursor(line, lines.lineOffset());
    const long long line_end = lines.lineOffset() + static_cast<long long>(line.size());
    for (std::size_t step = 0;; ++step) {
      const long long before = cursor.offset();
      std::size_t rest = static_cast<std::size_t>(before - lines.lineOffset());
      bool blank = true;
      for (; rest < line.size(); ++rest) blank = blank && isSpace(line[rest]);
      int whole = 0;
      double real = 0;
      const ReadStatus status =
          step % 2 == 0 ? cursor.readInt(whole) : cursor.readDouble(real);
      check((status == ReadStatus::LineEnd) == blank);
      check(cursor.offset() >= before && cursor.offset() <= line_end);
      if (status != ReadStatus::Ok) {
        // The readers stop at a failed read too, and say where.
        if (status == ReadStatus::Failed) cursor.describePosition(path, "a number");
        break;
      }
      check(cursor.offset() > before);
    }
  }
}

// What the ranks agree on about the ".arm" file: the refusal that ends the
// run, or the rows and every rank's band.
struct ArmOutcome {
  std::optional<RunEnd> refusal;
  bool split = false;  // refused for a record that goes on past its line
  std::vector<int> band_starts;
  std::vector<ArmShare> shares;  // per rank, rows as the rank keeps them
};

ArmOutcome readArm(InputFile& file, const ArmHeader& header, int ranks) {
  const std::string& path = file.path;
  const int n = header.states;
  ArmOutcome outcome;
  std::vector<ArmRangeScan> scans(static_cast<std::size_t>(ranks));
  outcome.shares.resize(static_cast<std::size_t>(ranks));
  for (int rank = 0; rank < ranks; ++rank) {
    RangeLines& lines = file.lines;
    ArmShare& share = outcome.shares[static_cast<std::size_t>(rank)];
    share.state_count = n;
    share.row_start.push_back(0);
    const RecordRange range =
        recordRangeOf(lines, header.records_line, header.records_from, header.file_size, rank,
                      ranks);
    if (range.first < range.stop) {
      scans[static_cast<std::size_t>(rank)] = parseArmRange(lines, range, n, path, share);
    }
    const ArmRangeScan& scan = scans[static_cast<std::size_t>(rank)];
    check(share.row_start.size() == static_cast<std::size_t>(scan.records) + 1);
    check(share.columns.size() == share.rates.size());
    // A scan that failed inside a record has read part of its entries.
    check(scan.failure ||
          share.row_start.back() == static_cast<std::int64_t>(share.columns.size()));
    for (std::size_t i = 0; i < share.columns.size(); ++i) {
      check(share.columns[i] >= 0 && share.columns[i] < n);
    }
    if (scan.failure) checkIsLoadFailure(*scan.failure, path);
  }
  // The ranks' findings in file order: each rank's first row follows the
  // previous rank's last, and a rank's failure counts while rows are missing.
  outcome.band_starts.assign(static_cast<std::size_t>(ranks) + 1, n);
  long long expected = 1;
  for (int rank = 0; rank < ranks && !outcome.refusal; ++rank) {
    const ArmRangeScan& scan = scans[static_cast<std::size_t>(rank)];
    outcome.band_starts[static_cast<std::size_t>(rank)] =
        static_cast<int>(std::min<long long>(expected - 1, n));
    if (expected > n) continue;
    if (scan.has_first && scan.first_row != expected) {
      outcome.refusal = loadFailureEnd(
          LoadFailure::MissingRow, {},
          positionLine(path, scan.first_row_place.offset, scan.first_row_place.token,
                       arm_rules::rowNumber(static_cast<int>(expected))));
      break;
    }
    expected += scan.records;
    if (expected > n) continue;
    if (scan.failure) {
      outcome.refusal = scan.failure;
      outcome.split = sameEnd(*scan.failure, loadFailureEnd(LoadFailure::ArmRecordSplit, path));
    }
  }
  if (!outcome.refusal && expected <= n) {
    outcome.refusal =
        armCorrupt(positionLine(path, header.file_size, kAtFileEnd, arm_rules::kRowNumber));
  }
  if (outcome.refusal) return outcome;
  for (int rank = 0; rank < ranks; ++rank) {
    ArmShare& share = outcome.shares[static_cast<std::size_t>(rank)];
    share.band_starts = outcome.band_starts;
    share.first_row = outcome.band_starts[static_cast<std::size_t>(rank)];
    share.rows = outcome.band_starts[static_cast<std::size_t>(rank) + 1] - share.first_row;
    // Rows past the last one are never kept.
    check(share.row_start.size() >= static_cast<std::size_t>(share.rows) + 1);
    share.row_start.resize(static_cast<std::size_t>(share.rows) + 1);
    share.columns.resize(static_cast<std::size_t>(share.row_start.back()));
    share.rates.resize(share.columns.size());
  }
  return outcome;
}

// The ".var" file read by `ranks` ranks over the agreed bands: the refusal,
// or every state's values (values[j * n + s]) after the records travelled to
// their owners, a later record in the file replacing an earlier one.
struct VarOutcome {
  std::optional<RunEnd> refusal;
  bool split = false;
  std::vector<std::string> names;
  int pv_count = 0;
  std::vector<double> values;
};

VarOutcome readVar(InputFile& file, const ArmOutcome& arm, int n, int ranks) {
  const std::string& path = file.path;
  VarOutcome outcome;
  VarHeader header;
  outcome.refusal = readVarHeader(file.lines, header, outcome.names);
  if (outcome.refusal) {
    checkIsLoadFailure(*outcome.refusal, path);
    return outcome;
  }
  const int k = static_cast<int>(header.pv_count);
  check(static_cast<std::size_t>(k) == outcome.names.size());
  outcome.pv_count = k;
  std::vector<VarShare> shares(static_cast<std::size_t>(ranks));
  std::vector<VarPlacement> placements;
  placements.reserve(static_cast<std::size_t>(ranks));
  for (int rank = 0; rank < ranks; ++rank) {
    const ArmShare& band = arm.shares[static_cast<std::size_t>(rank)];
    VarShare& share = shares[static_cast<std::size_t>(rank)];
    share.pv_count = k;
    share.values.assign(static_cast<std::size_t>(k) * static_cast<std::size_t>(band.rows), 0.0);
    placements.push_back(VarPlacement{
        band, rank, k, share, std::vector<std::vector<double>>(static_cast<std::size_t>(ranks)),
        std::vector<bool>(static_cast<std::size_t>(band.rows), false)});
  }
  for (int rank = 0; rank < ranks && header.records_from >= 0; ++rank) {
    RangeLines& lines = file.lines;
    const RecordRange range =
        recordRangeOf(lines, header.records_from, header.records_from, header.file_size, rank,
                      ranks);
    if (range.first >= range.stop) continue;
    std::optional<RunEnd> failure =
        parseVarRange(lines, range.first, range.stop, rank == 0, n, path,
                      placements[static_cast<std::size_t>(rank)]);
    if (!failure) continue;
    checkIsLoadFailure(*failure, path);
    // The lowest rank's failure ends the run.
    if (!outcome.refusal) {
      outcome.split = sameEnd(*failure, loadFailureEnd(LoadFailure::VarRecordSplit, path));
      outcome.refusal = std::move(failure);
    }
  }
  if (outcome.refusal) return outcome;
  // The records of other ranks' states, applied at their owners: a lower
  // rank's record gives way to one the owner read itself, a higher rank's
  // replaces it.
  for (int owner = 0; owner < ranks; ++owner) {
    const VarPlacement& at = placements[static_cast<std::size_t>(owner)];
    for (int from = 0; from < ranks; ++from) {
      if (from == owner) continue;
      const std::vector<double>& records =
          placements[static_cast<std::size_t>(from)].outgoing[static_cast<std::size_t>(owner)];
      check(records.size() % (static_cast<std::size_t>(k) + 1) == 0);
      for (std::size_t r = 0; r < records.size(); r += static_cast<std::size_t>(k) + 1) {
        const int local = static_cast<int>(records[r]) - at.arm.first_row;
        check(local >= 0 && local < at.arm.rows);
        if (from < owner && at.set_here[static_cast<std::size_t>(local)]) continue;
        for (int j = 0; j < k; ++j) {
          at.share.values[static_cast<std::size_t>(j) * at.arm.rows + local] =
              records[r + 1 + static_cast<std::size_t>(j)];
        }
      }
    }
  }
  outcome.values.assign(static_cast<std::size_t>(k) * static_cast<std::size_t>(n), 0.0);
  for (int rank = 0; rank < ranks; ++rank) {
    const ArmShare& band = arm.shares[static_cast<std::size_t>(rank)];
    for (int j = 0; j < k; ++j) {
      for (int i = 0; i < band.rows; ++i) {
        outcome.values[static_cast<std::size_t>(j) * n + band.first_row + i] =
            shares[static_cast<std::size_t>(rank)]
                .values[static_cast<std::size_t>(j) * band.rows + i];
      }
    }
  }
  return outcome;
}

// All rows in order, as (row, column, rate) triples flattened.
struct Rows {
  std::vector<std::int64_t> row_sizes;
  std::vector<int> columns;
  std::vector<double> rates;
};

Rows allRows(const ArmOutcome& arm) {
  Rows rows;
  for (const ArmShare& share : arm.shares) {
    for (int i = 0; i < share.rows; ++i) {
      rows.row_sizes.push_back(share.row_start[static_cast<std::size_t>(i) + 1] -
                               share.row_start[static_cast<std::size_t>(i)]);
    }
    rows.columns.insert(rows.columns.end(), share.columns.begin(), share.columns.end());
    rows.rates.insert(rows.rates.end(), share.rates.begin(), share.rates.end());
  }
  return rows;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

// The whole distributed read at `ranks` ranks: a refusal, or rows and values.
struct Outcome {
  std::optional<RunEnd> refusal;
  bool split = false;
  int initial = 0;
  Rows rows;
  VarOutcome var;
};

Outcome readBoth(InputFile& arm_file, InputFile& var_file, int ranks) {
  const std::string& arm_path = arm_file.path;
  Outcome outcome;
  ArmHeader header;
  outcome.refusal = readArmHeader(arm_file.lines, arm_path, header);
  if (outcome.refusal) {
    checkIsLoadFailure(*outcome.refusal, arm_path);
    return outcome;
  }
  check(header.states > 1);
  check(header.records_from >= 0 && header.records_from <= header.file_size);
  check(header.records_line >= 0 && header.records_line <= header.records_from);
  ArmOutcome arm = readArm(arm_file, header, ranks);
  if (arm.refusal) {
    checkIsLoadFailure(*arm.refusal, arm_path);
    outcome.refusal = arm.refusal;
    outcome.split = arm.split;
    return outcome;
  }
  outcome.initial = header.initial;
  outcome.rows = allRows(arm);
  check(outcome.rows.row_sizes.size() == static_cast<std::size_t>(header.states));
  outcome.var = readVar(var_file, arm, header.states, ranks);
  outcome.refusal = outcome.var.refusal;
  outcome.split = outcome.var.split;
  return outcome;
}

void checkSame(const Outcome& a, const Outcome& b) {
  check(a.refusal.has_value() == b.refusal.has_value());
  if (a.refusal) {
    check(sameEnd(*a.refusal, *b.refusal));
    return;
  }
  check(a.initial == b.initial);
  check(a.rows.row_sizes == b.rows.row_sizes);
  check(a.rows.columns == b.rows.columns);
  check(sameBits(a.rows.rates, b.rows.rates));
  check(a.var.names == b.var.names);
  check(sameBits(a.var.values, b.var.values));
}

// A position line without the token it shows: `, at "..."` left out.
std::string withoutToken(std::string text) {
  const std::size_t at = text.find(", at ");
  const std::size_t expected = text.find(": expected ", at);
  if (at != std::string::npos && expected != std::string::npos) text.erase(at, expected - at);
  return text;
}

// The sequential loader over the same two files. `ends_in_number`: a file
// ends right after a number, with no white space. The sequential reader
// then shows the token only from where the number starts, as it keeps no
// text before a number that it gathers across the end of its block; a
// position line must otherwise agree.
void checkSequential(const std::string& base, const Outcome& distributed, bool ends_in_number) {
  std::optional<RunEnd> refusal;
  try {
    FlatStateLevel level(base);
    if (distributed.refusal) {
      // Only the distributed reader refuses a record that goes on past its line.
      check(distributed.split);
      return;
    }
    const int n = level.state_count;
    check(static_cast<std::size_t>(n) == distributed.rows.row_sizes.size());
    check(level.start_state == static_cast<int>(static_cast<unsigned>(distributed.initial) - 1u));
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) {
      check(level.major_size[i] == distributed.rows.row_sizes[static_cast<std::size_t>(i)]);
      for (int e = 0; e < level.major_size[i]; ++e, ++at) {
        check(level.minorIndex(i)[e] == distributed.rows.columns[at]);
        check(level.rate(i, e) == distributed.rows.rates[at]);
      }
    }
    check(level.pv_count == distributed.var.pv_count);
    check(level.pv_names == distributed.var.names);
    for (int j = 0; j < level.pv_count; ++j) {
      for (int s = 0; s < n; ++s) {
        const PVPair& pair = level.pv_values[static_cast<std::size_t>(j)].pair(s);
        check(pair.first + pair.second ==
              distributed.var.values[static_cast<std::size_t>(j) * n + s]);
      }
    }
  } catch (const RunEnd& end) {
    check(distributed.refusal.has_value());
    if (distributed.split || sameEnd(end, *distributed.refusal)) return;
    const RunEnd& other = *distributed.refusal;
    check(ends_in_number && end.stream == other.stream && end.status == other.status &&
          withoutToken(end.text) == withoutToken(other.text) &&
          withoutToken(end.detail) == withoutToken(other.detail));
  } catch (const std::bad_alloc&) {
    // A header too large for the machine; the distributed reader sizes
    // nothing by it before the rows are all there.
    check(distributed.refusal.has_value());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string base = fuzzsupport::scratchDir() + "r";
  std::string_view rest = fuzzsupport::asText(data, size);
  const std::string_view arm_text = fuzzsupport::splitAtNul(rest);
  InputFile arm{base + ".arm", {}};
  InputFile var{base + ".var", {}};
  fuzzsupport::writeFile(arm.path, arm_text);
  fuzzsupport::writeFile(var.path, rest);
  check(arm.lines.open(arm.path.c_str()) && var.lines.open(var.path.c_str()));

  for (int ranks = 1; ranks <= kMostRanks; ++ranks) {
    checkLines(arm, arm_text, ranks);
    checkLines(var, rest, ranks);
  }
  checkNumberReads(arm, static_cast<long long>(arm_text.size()));
  checkNumberReads(var, static_cast<long long>(rest.size()));

  const Outcome one = readBoth(arm, var, 1);
  for (int ranks = 2; ranks <= kMostRanks; ++ranks) {
    checkSame(one, readBoth(arm, var, ranks));
  }
  auto endsInText = [](std::string_view text) { return !text.empty() && !isSpace(text.back()); };
  checkSequential(base, one, endsInText(arm_text) || endsInText(rest));
  return 0;
}
