// The terminal line of a run: how often it is drawn, and what it says.
#include "report/RunProgress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A clock the test moves by hand.
RunProgress::Clock::time_point fake_now{};
RunProgress::Clock::time_point fakeClock() { return fake_now; }

// What a terminal would have received, kept in memory.
class Terminal {
 public:
  Terminal() : file_(open_memstream(&text_, &size_)) {}
  ~Terminal() {
    std::fclose(file_);
    std::free(text_);
  }
  FILE* file() const { return file_; }
  std::string text() {
    std::fflush(file_);
    return std::string(text_, size_);
  }
  // Each drawing starts with a carriage return.
  int drawingsOf(const std::string& what) {
    const std::string all = text();
    int count = 0;
    for (std::size_t at = all.find("\r" + what); at != std::string::npos;
         at = all.find("\r" + what, at + 1)) {
      ++count;
    }
    return count;
  }

 private:
  char* text_ = nullptr;
  std::size_t size_ = 0;
  FILE* file_;
};

TEST(RunProgressTest, TheLineIsRedrawnAtMostTwiceASecond) {
  fake_now = RunProgress::Clock::time_point{} + std::chrono::hours(1);
  RunProgress progress;
  progress.useTimeSource(&fakeClock);
  Terminal terminal;
  progress.showOn(terminal.file());
  progress.enter(RunPhase::Iterating);
  const std::string sweep_line = "tarvex-iss: iterating: sweep ";
  // A thousand fast sweeps within one tick of the clock: one drawing.
  for (int done = 1; done <= 1000; ++done) progress.iteration(done, 1.0 / done, 1e-9);
  EXPECT_EQ(terminal.drawingsOf(sweep_line), 1);
  EXPECT_EQ(terminal.drawingsOf(sweep_line + "1,"), 1);
  // Just under half a second later: still none.
  fake_now += std::chrono::milliseconds(499);
  progress.iteration(1001, 1e-3, 1e-9);
  EXPECT_EQ(terminal.drawingsOf(sweep_line), 1);
  // Half a second after the drawing: the next one, of the sweep then.
  fake_now += std::chrono::milliseconds(1);
  progress.iteration(1002, 1e-3, 1e-9);
  EXPECT_EQ(terminal.drawingsOf(sweep_line), 2);
  EXPECT_EQ(terminal.drawingsOf(sweep_line + "1002,"), 1);
  progress.iteration(1003, 1e-3, 1e-9);
  EXPECT_EQ(terminal.drawingsOf(sweep_line), 2);
}

TEST(RunProgressTest, TheIterationLineSaysWhereTheRunIsAndHowFarItHasToGo) {
  struct Case {
    int done;
    double max_diff, target;
    int earlier_done;  // at the drawing before (0: none)
    double earlier_diff;
    double elapsed;
    const char* line;
  };
  // The estimate: the differences fall geometrically at the rate since the
  // previous drawing; the sweeps left are rounded up. Sweep 20 after sweep
  // 10, 1e-3 to 1e-5: a factor of 10 every 5 sweeps; from 1e-5 to 3e-9 is a
  // factor of 3333.3, log10 3.523, so 17.61 sweeps: 18.
  const Case cases[] = {
      {20, 1e-5, 3e-9, 10, 1e-3, 2.04,
       "tarvex-iss: iterating: sweep 20, max difference 1.00e-05 (target 3e-09), 2.0 s, about "
       "18 left"},
      // A factor of 2 per sweep; 1.5e-7 to 1e-9 is a factor of 150: 7.23 sweeps, 8.
      {41, 1.5e-7, 1e-9, 40, 3e-7, 0.25,
       "tarvex-iss: iterating: sweep 41, max difference 1.50e-07 (target 1e-09), 0.2 s, about 8 "
       "left"},
      // No earlier drawing, a difference that grew, or one already at the
      // target: no estimate.
      {1, 8.1e-1, 1e-9, 0, 0, 0.0,
       "tarvex-iss: iterating: sweep 1, max difference 8.10e-01 (target 1e-09), 0.0 s"},
      {30, 2e-3, 1e-9, 20, 1e-3, 12.5,
       "tarvex-iss: iterating: sweep 30, max difference 2.00e-03 (target 1e-09), 12.5 s"},
      {50, 1e-9, 1e-9, 40, 1e-8, 3.0,
       "tarvex-iss: iterating: sweep 50, max difference 1.00e-09 (target 1e-09), 3.0 s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunProgress::iterationText(c.done, c.max_diff, c.target, c.earlier_done,
                                         c.earlier_diff, c.elapsed),
              c.line);
  }
}

}  // namespace
