// The one way a run ends before its normal end. Every failure site inside the
// library throws a RunEnd carrying the exact text the user must see, the
// stream it goes to and the exit status; only the entry point writes it,
// flushes and closes every stream and exits. Tests catch it in-process and
// compare the text.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

struct RunEnd {
  FILE* stream;      // stdout, stderr or an output file the run had open
  std::string text;  // written as it stands, newlines included
  int status;        // the process's exit status
  // Written to standard error after `text`: where in an input file the
  // failure was found, when `text` itself goes elsewhere.
  std::string detail;

  RunEnd(FILE* stream_, std::string text_, int status_, std::string detail_ = {})
      : stream(stream_), text(std::move(text_)), status(status_), detail(std::move(detail_)) {}
};

// Writes the text to its stream and the detail to standard error, flushing
// each; then closes the stream unless it is standard error, which stays
// open for whatever the exit itself reports.
inline void writeRunEnd(const RunEnd& end) {
  std::fwrite(end.text.data(), 1, end.text.size(), end.stream);
  std::fflush(end.stream);
  if (!end.detail.empty()) {
    std::fwrite(end.detail.data(), 1, end.detail.size(), stderr);
    std::fflush(stderr);
  }
  if (end.stream != stderr) std::fclose(end.stream);
}
