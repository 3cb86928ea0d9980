// Catching the RunEnd that ends a run, in-process: the stream, text and
// status it carries, and whatever the code wrote to the standard streams
// itself before it threw (nothing, when the library leaves all writing of
// its last message to the entry point).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

namespace testsupport {

// How a body ended: the RunEnd it threw, if any, and what it wrote to the
// standard streams.
struct RunEndOutcome {
  bool ended = false;  // a RunEnd was thrown
  std::FILE* stream = nullptr;
  std::string text;   // the message itself
  std::string where;  // the line(s) saying where in the file, if any
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `body` with the standard streams captured. Any other exception passes
// through, with the capture ended.
RunEndOutcome catchRunEnd(const std::function<void()>& body);

// Which standard stream a message belongs on, for tables of expected ends.
enum class To { Out, Err };

// The run ended with `text` on `to` and status 1, and nothing else was written.
void expectRunEnd(const RunEndOutcome& outcome, To to, const std::string& text);

// Runs `release` when the scope is left, also by a RunEnd: what a body
// allocated through the state level goes back to it.
class Release {
 public:
  explicit Release(std::function<void()> release) : release_(std::move(release)) {}
  ~Release() { release_(); }
  Release(const Release&) = delete;
  Release& operator=(const Release&) = delete;

 private:
  std::function<void()> release_;
};

}  // namespace testsupport
