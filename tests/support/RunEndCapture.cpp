/*
 * Runs a body while gtest captures stdout and stderr, turns a thrown RunEnd into a RunEndOutcome,
 * and checks that outcome against an expected end. The capture has to be ended on every path, so
 * any other exception ends it before being rethrown.
 */
#include "support/RunEndCapture.h"

#include <gtest/gtest.h>

#include "base/RunEnd.h"

namespace testsupport {

namespace {

std::string streamName(std::FILE* stream) {
  if (stream == stdout) return "stdout";
  if (stream == stderr) return "stderr";
  return stream == nullptr ? "none" : "another stream";
}

}  // namespace

RunEndOutcome catchRunEnd(const std::function<void()>& body) {
  RunEndOutcome outcome;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  try {
    body();
  } catch (const RunEnd& end) {
    outcome.ended = true;
    outcome.stream = end.stream;
    // A location line starts with two spaces; no message line does.
    const std::size_t cut = end.text.find("\n  ");
    outcome.text = cut == std::string::npos ? end.text : end.text.substr(0, cut + 1);
    outcome.where = cut == std::string::npos ? end.detail : end.text.substr(cut + 1);
    outcome.status = end.status;
  } catch (...) {
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    throw;
  }
  outcome.out = testing::internal::GetCapturedStdout();
  outcome.err = testing::internal::GetCapturedStderr();
  return outcome;
}

void expectRunEnd(const RunEndOutcome& outcome, To to, const std::string& text) {
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(streamName(outcome.stream), streamName(to == To::Out ? stdout : stderr));
  EXPECT_EQ(outcome.text, text);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
}

}  // namespace testsupport
