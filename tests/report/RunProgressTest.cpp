// The terminal line of a run: what it says in each phase, when it is drawn,
// that it fits the terminal's width, that it keeps moving while the run is
// busy, and how it ends when a signal ends the run.
#include "report/RunProgress.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "report/SweepsLeftEstimate.h"
#include "report/TerminalRow.h"

namespace {

// A clock the test moves by hand.
RunProgress::Clock::time_point fake_now{};
RunProgress::Clock::time_point fakeClock() { return fake_now; }

// A pseudo-terminal of a given width, raw (no newline translation): what the
// line writes arrives unchanged on the test's side.
class Terminal {
 public:
  explicit Terminal(int columns) {
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = 24;
    struct termios raw {};
    cfmakeraw(&raw);
    if (openpty(&master_, &slave_, nullptr, &raw, &size) != 0) ADD_FAILURE() << "openpty";
  }
  ~Terminal() {
    close(master_);
    close(slave_);
  }
  int fd() const { return slave_; }
  // Everything received since the last call.
  std::string take() {
    std::string received;
    char buffer[4096];
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 50) > 0) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
    }
    all_ += received;
    return received;
  }
  std::string all() {
    take();
    return all_;
  }
  // The texts of every drawing so far ("\r" text "\033[K").
  std::vector<std::string> drawings() {
    take();
    std::vector<std::string> found;
    for (std::size_t at = all_.find('\r'); at != std::string::npos; at = all_.find('\r', at + 1)) {
      const std::size_t end = all_.find("\033[K", at);
      if (end == std::string::npos) break;
      if (end > at + 1) found.push_back(all_.substr(at + 1, end - at - 1));
    }
    return found;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string all_;
};

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

TEST(RunProgressTest, TheLineSaysWhatEachPhaseHasDone) {
  struct Case {
    ProgressSnapshot s;
    const char* line;
  };
  auto snap = [](RunPhase phase, double elapsed) {
    ProgressSnapshot s;
    s.phase = phase;
    s.elapsed = elapsed;
    return s;
  };
  std::vector<Case> cases;
  {
    // 12.3 MB of 45.6 MB in 3 s: 27 %, 4.1 MB/s.
    ProgressSnapshot s = snap(RunPhase::Loading, 3.04);
    s.phase_seconds = 3;
    s.bytes_read = 12300000;
    s.bytes_total = 45600000;
    cases.push_back(
        {s, "tarvex-iss: loading the state space: 12.3 of 45.6 MB (27%), 4.1 MB/s, 3.0 s"});
    // Small files in kB; nothing read yet: rate 0.
    s.bytes_read = 0;
    s.bytes_total = 2500;
    s.phase_seconds = 0;
    s.elapsed = 0;
    cases.push_back(
        {s, "tarvex-iss: loading the state space: 0.0 of 2.5 kB (0%), 0.0 kB/s, 0.0 s"});
    // The distributed solver knows only its own bytes: no total. 2.5 GB in
    // 5 s is 500 MB/s.
    s.program = "tarvex-iss-mpi";
    s.bytes_read = 2500000000LL;
    s.bytes_total = 0;
    s.phase_seconds = 5;
    s.elapsed = 5.5;
    cases.push_back({s, "tarvex-iss-mpi: loading the state space: 2.5 GB read, 500.0 MB/s, 5.5 s"});
  }
  {
    ProgressSnapshot s = snap(RunPhase::Switching, 7.24);
    s.phase_seconds = 2;
    s.bytes_read = 3000000;
    s.bytes_total = 12000000;
    cases.push_back(
        {s, "tarvex-iss: switching the storage to columns: 3.0 of 12.0 MB (25%), 1.5 MB/s, 7.2 s"});
  }
  cases.push_back({snap(RunPhase::Checking, 9.0), "tarvex-iss: checking the chain, 9.0 s"});
  {
    ProgressSnapshot s = snap(RunPhase::Iterating, 9.5);
    cases.push_back({s, "tarvex-iss: iterating, 9.5 s"});
    s.sweep = 20;
    s.max_diff = 1e-5;
    s.target = 3e-9;
    s.sweeps_left = 18;
    cases.push_back({s,
                     "tarvex-iss: iterating: sweep 20, max difference 1.00e-05 (target 3e-09), "
                     "9.5 s, about 18 left"});
    s.sweeps_left = -1;
    cases.push_back(
        {s, "tarvex-iss: iterating: sweep 20, max difference 1.00e-05 (target 3e-09), 9.5 s"});
    s.residual = true;
    cases.push_back({s,
                     "tarvex-iss: iterating: iteration 20, relative residual 1.00e-05 (target "
                     "3e-09), 9.5 s"});
  }
  {
    ProgressSnapshot s = snap(RunPhase::Evaluating, 12.0);
    cases.push_back({s, "tarvex-iss: evaluating the reward variables, 12.0 s"});
    s.variable = 2;
    s.variables = 5;
    cases.push_back({s, "tarvex-iss: evaluating the reward variables: variable 2 of 5, 12.0 s"});
  }
  for (const Case& c : cases) EXPECT_EQ(RunProgress::lineText(c.s), c.line);
}

TEST(RunProgressTest, TheEstimateFollowsAFittedRateAndDoesNotSwing) {
  // Exactly geometric: a factor of 10 every 5 sweeps. From 1e-5 at sweep 20
  // to 3e-9 is log10(3333.3) = 3.523 decades: 17.61 sweeps, so 18.
  SweepsLeftEstimate exact;
  EXPECT_EQ(exact.left(3e-9), -1);  // no sample
  exact.add(10, 1e-3);
  EXPECT_EQ(exact.left(3e-9), -1);  // one sample gives no rate
  exact.add(20, 1e-5);
  EXPECT_EQ(exact.left(3e-9), 18);
  exact.add(25, 1e-6);
  EXPECT_EQ(exact.left(3e-9), 13);  // 2.523 decades: 12.61 sweeps

  // A change that grew, or one at the target: no estimate.
  SweepsLeftEstimate rising;
  rising.add(10, 1e-3);
  rising.add(20, 2e-3);
  EXPECT_EQ(rising.left(1e-9), -1);
  SweepsLeftEstimate reached;
  reached.add(10, 1e-8);
  reached.add(20, 1e-9);
  EXPECT_EQ(reached.left(1e-9), -1);

  // Samples 40 sweeps apart of a change that falls by 0.98 a sweep, each
  // multiplied by a jitter of 1.6 up or down. The true number left at
  // sample k is (log of the true change / target) / -log 0.98. A rate from
  // two neighbouring samples alone would be off by up to 2 log 1.6 / 40 =
  // 0.0235 a sweep, more than the true 0.0202: the estimate would swing
  // between less than half the truth and none at all. The fitted one stays
  // within a tenth of the truth.
  const double rate = std::log(0.98);
  const double target = 1e-12;
  const double jitter[] = {1.6, 1 / 1.6, 1 / 1.6, 1.6, 1.6, 1 / 1.6};
  SweepsLeftEstimate fitted;
  double largest_error = 0;
  for (int k = 0; k < 30; ++k) {
    const int done = 40 * (k + 1);
    const double truth = std::exp(rate * done);
    fitted.add(done, truth * jitter[k % 6]);
    if (k < 6) continue;
    const double true_left = (std::log(truth) - std::log(target)) / -rate;
    const double estimate = static_cast<double>(fitted.left(target));
    const double error = std::fabs(estimate - true_left) / true_left;
    largest_error = std::max(largest_error, error);
  }
  EXPECT_LT(largest_error, 0.1);
}

TEST(RunProgressTest, TheLineIsCutToTheTerminalsWidth) {
  struct Case {
    int columns;
    const char* text;
    const char* fitted;
  };
  const Case cases[] = {
      {10, "abcdefghijkl", "abcdefghi"},  // the last column stays free
      {10, "abcdefghi", "abcdefghi"},
      {1, "abc", "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(fitTerminalRow(c.text, c.columns), c.fitted);
  // Unknown width: 80 columns.
  EXPECT_EQ(fitTerminalRow(std::string(100, 'x'), 0), std::string(79, 'x'));
  Terminal narrow(40);
  EXPECT_EQ(terminalColumns(narrow.fd()), 40);
  EXPECT_EQ(terminalColumns(-1), 0);
}

// Drawn on a 40-column terminal, without the ticker: a phase at once, the
// first sweep at once and later ones when due, nothing after a clear until
// the run reports again, nothing at all in a phase whose results go to the
// terminal, and never wider than the terminal.
TEST(RunProgressTest, DrawingsFollowTheRunAndFitANarrowTerminal) {
  fake_now = RunProgress::Clock::time_point{} + std::chrono::hours(1);
  RunProgress progress;
  progress.useTimeSource(&fakeClock);
  Terminal terminal(40);
  progress.showOn(terminal.fd());

  progress.enter(RunPhase::Loading);
  fake_now += std::chrono::seconds(2);
  progress.enter(RunPhase::Iterating);
  for (int done = 1; done <= 1000; ++done) progress.iteration(done, 1.0 / done, 1e-9);
  fake_now += std::chrono::milliseconds(249);
  progress.iteration(1001, 1e-3, 1e-9);
  fake_now += std::chrono::milliseconds(1);
  progress.iteration(1002, 1e-3, 1e-9);
  progress.clear();
  fake_now += std::chrono::seconds(1);
  progress.redraw();  // as the ticker would: the line stays erased
  progress.iteration(1003, 1e-3, 1e-9);  // due, and shown again
  progress.enter(RunPhase::Evaluating, false);
  for (int k = 1; k <= 3; ++k) progress.variable(k, 3);
  progress.redraw();
  progress.finish();

  const std::vector<std::string> drawn = terminal.drawings();
  const std::vector<std::string> expected = {
      "tarvex-iss: loading the state space: 0.",  // cut at 39 columns
      "tarvex-iss: iterating, 2.0 s",
      "tarvex-iss: iterating: sweep 1, max dif",
      "tarvex-iss: iterating: sweep 1002, max ",
      "tarvex-iss: iterating: sweep 1003, max ",
  };
  EXPECT_EQ(drawn, expected);
  // Erased by the clear and at the start of the quiet phase; nothing after.
  const std::string erase = "\r\033[K";
  const std::string all = terminal.all();
  ASSERT_GE(all.size(), erase.size());
  EXPECT_EQ(all.substr(all.size() - erase.size()), erase);
  EXPECT_EQ(all.find("variable"), std::string::npos);
}

// The bytes that the readers add, from any thread, with their rate.
TEST(RunProgressTest, BytesAddedByTheReadersAreShownWithTheirRate) {
  fake_now = RunProgress::Clock::time_point{} + std::chrono::hours(2);
  RunProgress progress;
  progress.useTimeSource(&fakeClock);
  Terminal terminal(200);
  progress.showOn(terminal.fd());
  progress.enter(RunPhase::Loading);
  progress.expectBytes(8000000);
  std::thread other([&progress] { progress.addBytesRead(3000000); });  // the .var reader
  progress.addBytesRead(3000000);
  other.join();
  fake_now += std::chrono::seconds(4);
  progress.redraw();
  progress.enter(RunPhase::Checking);
  const std::vector<std::string> expected = {
      "tarvex-iss: loading the state space: 0.0 kB read, 0.0 kB/s, 0.0 s",
      // The rate in the unit that suits it.
      "tarvex-iss: loading the state space: 0.0 of 8.0 MB (0%), 0.0 kB/s, 0.0 s",
      "tarvex-iss: loading the state space: 6.0 of 8.0 MB (75%), 1.5 MB/s, 4.0 s",
      "tarvex-iss: checking the chain, 4.0 s",
  };
  EXPECT_EQ(terminal.drawings(), expected);
  EXPECT_NEAR(progress.seconds(RunPhase::Loading), 4.0, 1e-9);
  progress.finish();
}

// With the ticker the time moves while the run reports nothing at all, as
// in one long load or evaluation.
TEST(RunProgressTest, TheTickerKeepsTheTimeMovingWhileTheRunIsBusy) {
  RunProgress progress;
  Terminal terminal(120);
  progress.showOn(terminal.fd());
  progress.startTicker();
  progress.enter(RunPhase::Loading);
  progress.expectBytes(1000);
  progress.addBytesRead(400);
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  progress.finish();
  std::set<std::string> times;
  for (const std::string& d : terminal.drawings()) {
    EXPECT_TRUE(contains(d, "loading the state space")) << d;
    times.insert(d.substr(d.rfind(", ") + 2));
  }
  // At least twice a second: the times of 0.0 s and two later ones at least.
  EXPECT_GE(times.size(), 3u);
  const std::vector<std::string> drawn = terminal.drawings();
  EXPECT_TRUE(contains(drawn.back(), "0.4 of 1.0 kB (40%)")) << drawn.back();
}

// What the signal handler writes: the line as it was, cut to leave room for
// the word, then "interrupted" and a newline, never wider than the terminal.
TEST(RunProgressTest, ASignalEndsTheLineWithInterrupted) {
  for (const int columns : {40, 200}) {
    SCOPED_TRACE(columns);
    RunProgress progress;
    Terminal terminal(columns);
    progress.showOn(terminal.fd());
    progress.enter(RunPhase::Checking);
    terminal.take();
    progress.endOnSignal();
    const std::string ending = terminal.take();
    const std::string expected =
        columns == 40 ? "\r\033[Ktarvex-iss: checking the c, interrupted\n"
                      : "\r\033[Ktarvex-iss: checking the chain, 0.0 s, interrupted\n";
    EXPECT_EQ(ending, expected);
    EXPECT_LE(ending.size() - 4 - 1, static_cast<std::size_t>(columns - 1));
  }
  // No line kept (finished, or never on a terminal): nothing written.
  RunProgress done;
  Terminal terminal(80);
  done.showOn(terminal.fd());
  done.enter(RunPhase::Iterating);
  done.finish();
  terminal.take();
  done.endOnSignal();
  EXPECT_EQ(terminal.take(), "");
}

}  // namespace
