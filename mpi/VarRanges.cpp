/*
 * Parses the PV value file within byte ranges, with no communication. readVarHeader scans from the
 * start and collects names until the first token that does not begin with a letter, recording
 * where that token starts. parseVarRange then reads records, each a 1-based state followed by
 * pv_count pairs of numbers, and keeps each pair's sum. It hands each record to
 * VarPlacement::place, which writes states of this rank's band in place and queues the rest per
 * owning rank. Every fault comes back as a returned RunEnd.
 */
#include "mpi/VarRanges.h"

#include <algorithm>
#include <cctype>

#include "mpi/LineCursor.h"
#include "statespace/LoadFailure.h"
#include "statespace/VarRecordRules.h"

RunEnd varCorrupt(const std::string& where) {
  return loadFailureEnd(LoadFailure::VarCorrupt, {}, where);
}

std::optional<RunEnd> readVarHeader(RangeLines& lines, VarHeader& header,
                                    std::vector<std::string>& names) {
  header.file_size = lines.size();
  lines.setRange(0, header.file_size);
  std::string_view line;
  while (lines.next(line)) {
    LineCursor cursor(line, lines.lineOffset());
    std::string_view token;
    while (cursor.readToken(token)) {
      if (!std::isalpha(static_cast<unsigned char>(token[0]))) {
        // cursor.offset() is past the token here, so subtracting its length gives the offset of
        // its first byte, where the records begin.
        header.records_from = cursor.offset() - static_cast<long long>(token.size());
        header.pv_count = static_cast<long long>(names.size());
        return std::nullopt;
      }
      // Names become plot file names: each must be usable, and once only.
      const bool repeated = std::find(names.begin(), names.end(), token) != names.end();
      const std::string fault = var_rules::nameFaultLine(token, repeated);
      if (!fault.empty()) return varCorrupt(fault);
      names.emplace_back(token);
    }
  }
  // Reached when the lines run out with only names read: records_from keeps its -1, so no record
  // is parsed. lines.next also stops on a read error, which readFailed tells apart from the end of
  // the file.
  header.pv_count = static_cast<long long>(names.size());
  if (lines.readFailed()) return varCorrupt(lines.describeEnd(var_rules::kUnreadable));
  return std::nullopt;
}

void VarPlacement::place(const std::vector<double>& record) {
  // record[0] holds the 0-based state as a double. Owned states are stored PV by PV, with PV j's
  // value at j * rows + local: with rows 10, first_row 20 and state 23, PV 2 lands at 2 * 10 + 3 =
  // 23. set_here lets the exchange keep this value against records from lower ranks.
  const int state = static_cast<int>(record[0]);
  const int owner = ownerOf(arm.band_starts, state);
  if (owner != rank) {
    auto& to = outgoing[static_cast<std::size_t>(owner)];
    to.insert(to.end(), record.begin(), record.end());
    return;
  }
  const int local = state - arm.first_row;
  for (int j = 0; j < pv_count; ++j) {
    share.values[static_cast<std::size_t>(j) * arm.rows + local] =
        record[static_cast<std::size_t>(j) + 1];
  }
  set_here[static_cast<std::size_t>(local)] = true;
}

std::optional<RunEnd> parseVarRange(RangeLines& lines, long long first, long long stop,
                                    bool header_token, int n, const std::string& path,
                                    VarPlacement& placement) {
  lines.setRange(first, stop);
  std::vector<double> record(static_cast<std::size_t>(placement.pv_count) + 1);
  std::string_view line;
  while (lines.next(line)) {
    LineCursor cursor(line, lines.lineOffset());
    for (;;) {
      int state = 0;
      if (header_token) {
        std::string_view token;
        // The header reader already read this token as a word, so it is taken as a string and
        // converted by firstRecordState. Clearing the flag limits this to the range's first
        // record.
        cursor.readToken(token);
        state = var_rules::firstRecordState(token);
        header_token = false;
      } else {
        const ReadStatus status = cursor.readInt(state);
        // Several records may share a line: a line end between records only moves on to the next
        // line.
        if (status == ReadStatus::LineEnd) break;
        if (status == ReadStatus::Failed) {
          return varCorrupt(cursor.describePosition(path, var_rules::kStateNumber));
        }
      }
      if (!var_rules::stateAccepted(state, n)) {
        return varCorrupt(cursor.describePosition(path, var_rules::stateExpected(n)));
      }
      // The file counts states from 1, and the placement uses 0-based states.
      record[0] = state - 1;
      for (int j = 0; j < placement.pv_count; ++j) {
        double second = 0;
        double first_value = 0;
        ReadStatus status = cursor.readDouble(second);
        if (status == ReadStatus::Ok) status = cursor.readDouble(first_value);
        // A record cut off by its line end is refused. When text follows, it is the split-record
        // failure; otherwise the file ended mid-record.
        if (status == ReadStatus::LineEnd) {
          return lines.moreTextAfter() ? loadFailureEnd(LoadFailure::VarRecordSplit, path)
                                       : varCorrupt(lines.describeEnd(var_rules::kRewardValue));
        }
        if (status == ReadStatus::Failed) {
          return varCorrupt(cursor.describePosition(path, var_rules::kRewardValue));
        }
        if (!var_rules::rewardsAccepted(first_value, second)) {
          return varCorrupt(cursor.describePosition(path, var_rules::kFiniteSum));
        }
        record[static_cast<std::size_t>(j) + 1] = first_value + second;
      }
      // record is reused for the next record, and place copies its values out.
      placement.place(record);
    }
  }
  // A read error cut the scan short: records after it would silently be 0.
  if (lines.readFailed()) return varCorrupt(lines.describeEnd(var_rules::kUnreadable));
  return std::nullopt;
}
