#include "pv/PerfCDB.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "pv/DSort.h"
#include "pv/DistributionPoints.h"
#include "pv/PlotFiles.h"
#include "report/ReportHelpers.h"
#include "report/SolverDBInfo.h"
#include "base/WorkerThreads.h"
#include "solver/BaseStateLevelSolver.h"
#include "statespace/BaseStateLevel.h"

namespace {

constexpr double kTimeEpsilon = 1e-11;

constexpr const char* kSeparatorHalf = "***************************************";
constexpr const char* kSeparatorEnd = "***************************************\n";
constexpr const char* kPVNameLine = "Performance variable :  %s\n";
constexpr const char* kTimeLine = "Time                 :  %lf\n";
constexpr const char* kMeanLine = "Mean                 :  %e\n";
constexpr const char* kVarianceLine = "Variance             :  %e\n";
constexpr const char* kPdfNameLine = "Plot files    (pdf)  :  %s\n";
constexpr const char* kCdfNameLine = "              (cdf)  :  %s\n";
constexpr const char* kTimeFormat = "%3.3lf";
constexpr const char* kPdfSuffix = "pdf.splot";
constexpr const char* kCdfSuffix = "cdf.splot";

// Sized for any time, however large.
std::string timeText(double time) {
  const int length = std::snprintf(nullptr, 0, kTimeFormat, time);
  std::string text(length > 0 ? length : 0, '\0');
  std::snprintf(text.data(), text.size() + 1, kTimeFormat, time);
  return text;
}

// Experiment, solver and PV name; the time-bound solvers add their times.
std::string plotStem(const BaseStateLevelSolver& solver, const char* pvName, double startTime,
                     double stopTime) {
  const std::string start = timeText(startTime);
  const std::string stop = timeText(stopTime);
  const char* solverName = orEmpty(solver.solver_name);
  std::string stem = std::string(orEmpty(solver.experiment_name)) + "." + solverName + "." +
                     pvName + ".";
  if (std::strcmp(solverName, "trs") == 0 || std::strcmp(solverName, "ats") == 0) {
    stem += start + ".";
  } else if (std::strcmp(solverName, "ars") == 0) {
    stem += start + "." + stop + ".";
  }
  return stem;
}

// A PV without a type code (a missing or mismatching type file) is chosen
// only when every PV is.
bool isSelected(const BaseStateLevel& level, int pv, RewardType rewardType, double startTime) {
  if (rewardType == ALL_REWARDS) return true;
  const std::size_t index = static_cast<std::size_t>(pv);
  if (index >= level.types.size() || level.types[index] != rewardType) return false;
  if (rewardType == STEADY_STATE_REWARD) return true;
  if (index >= level.num_times.size() || index >= level.start_times.size()) return false;
  const double* starts = level.start_times[index].get();
  if (starts == nullptr) return false;
  for (int j = 0; j < level.num_times[index]; ++j) {
    if (starts[j] == startTime) return true;
  }
  return false;
}

// Hands the PV container and iterator back to the level that made them.
class PVTraversal {
 public:
  explicit PVTraversal(BaseStateLevel* level) : level_(level) {
    level_->allocatePVContainer(container);
    level_->allocatePVIterator(iterator);
  }
  PVTraversal(const PVTraversal&) = delete;
  PVTraversal& operator=(const PVTraversal&) = delete;
  ~PVTraversal() {
    level_->deallocatePVContainer(container);
    level_->deallocatePVIterator(iterator);
  }

  BaseStateLevel::PVBaseContainer* container = nullptr;
  BaseStateLevel::PVBaseIterator* iterator = nullptr;

 private:
  BaseStateLevel* level_;
};

// What one thread needs to evaluate a PV: its own traversal and sort space.
struct Workspace {
  Workspace(BaseStateLevel* level, std::size_t states) : traversal(level), pairs(states) {}
  PVTraversal traversal;
  SortPairBuffer pairs;
};

// Everything of one PV that goes into its files.
struct Evaluation {
  double mean = 0;
  double variance = 0;
  std::vector<double> cumulativeX, cumulativeY;
  std::vector<double> probabilityX, probabilityY;
  std::exception_ptr failure;
  bool ready = false;
};

// Mean and variance in state order, then the values sorted with their
// probabilities and the points of both plots.
void evaluate(BaseStateLevel* level, int pv, const double* probabilities, int n,
              bool complementary, Workspace& work, Evaluation& out) {
  SortPair* pairs = work.pairs.data();
  double mean = 0;
  double secondMoment = 0;
  PVBuffer buffer;
  level->getPV(work.traversal.container, pv);
  work.traversal.container->begin(work.traversal.iterator, buffer);
  for (int s = 0; !buffer.end && s < n; ++s) {
    const double value = buffer.first + buffer.second;
    const double weighted = probabilities[s] * value;
    pairs[s] = {value, probabilities[s]};
    mean += weighted;
    secondMoment += value * weighted;
    work.traversal.iterator->next(buffer);
  }
  out.mean = mean;
  out.variance = secondMoment - mean * mean;

  dsortPairs(static_cast<unsigned long>(n), pairs);
  if (complementary) {
    complementaryPoints(n, pairs, out.cumulativeX, out.cumulativeY);
  } else {
    cumulativePoints(n, pairs, out.cumulativeX, out.cumulativeY);
  }
  probabilityPoints(n, pairs, out.probabilityX, out.probabilityY);
}

// The text and files of the PVs, always in PV order and always from the
// calling thread, so that the results file reads as a sequential run's and a
// plot file that cannot be created ends the run exactly where it would.
class Writer {
 public:
  Writer(BaseStateLevel* level, BaseStateLevelSolver* solver, FILE* resultsFile, FILE* csvFile,
         double startTime, double stopTime, int dbExpIndex)
      : level_(level),
        solver_(solver),
        results_(resultsFile),
        csv_(csvFile),
        start_(startTime),
        stop_(stopTime),
        expIndex_(dbExpIndex),
        timed_(startTime >= kTimeEpsilon),
        directory_(orEmpty(solver->solver_path)) {}

  // The lines that come before the PV's numbers.
  void head(int pv) {
    std::fputs(kSeparatorHalf, results_);
    std::fputs(kSeparatorEnd, results_);
    std::fprintf(results_, kPVNameLine, level_->getPVName(pv));
    if (timed_) std::fprintf(results_, kTimeLine, start_);
  }

  // Mean, variance, plot names, both plot files and the CSV block.
  void rest(int pv, bool complementary, const Evaluation& e) {
    const char* pvName = level_->getPVName(pv);
    std::fprintf(results_, kMeanLine, e.mean);
    std::fprintf(results_, kVarianceLine, e.variance);

    const std::string stem = plotStem(*solver_, pvName, start_, stop_);
    const std::string pdfName = stem + kPdfSuffix;
    const std::string cdfName = stem + kCdfSuffix;
    std::fprintf(results_, kPdfNameLine, pdfName.c_str());
    std::fprintf(results_, kCdfNameLine, cdfName.c_str());
    const std::string pdfPath = directory_ + pdfName;
    const std::string cdfPath = directory_ + cdfName;

    writeCumulativePlot(solver_, pvName, cdfPath.c_str(), complementary, start_, e.mean,
                        e.variance, static_cast<int>(e.cumulativeX.size()), e.cumulativeX.data(),
                        e.cumulativeY.data(), results_);
    writeProbabilityPlot(solver_, pv, pvName, pdfPath.c_str(), start_, stop_, e.mean, e.variance,
                         expIndex_, static_cast<int>(e.probabilityX.size()),
                         e.probabilityX.data(), e.probabilityY.data(), results_, csv_);
  }

 private:
  BaseStateLevel* level_;
  BaseStateLevelSolver* solver_;
  FILE* results_;
  FILE* csv_;
  double start_;
  double stop_;
  int expIndex_;
  bool timed_;
  std::string directory_;
};

// Worker threads evaluate the PVs in any order while the calling thread
// writes them in PV order as they become ready. Workers run at most a few
// PVs ahead of the writer, which bounds the memory held by finished PVs.
// Destruction stops and joins the workers, also when writing ends early
// through an exception (a RunEnd from a plot file that cannot be created):
// no worker may outlive the data it reads, nor the run.
class ParallelEvaluation {
 public:
  ParallelEvaluation(BaseStateLevel* level, const std::vector<int>& pvs,
                     const double* probabilities, int n, bool complementary,
                     std::vector<std::unique_ptr<Workspace>>& workspaces)
      : level_(level),
        pvs_(pvs),
        probabilities_(probabilities),
        n_(n),
        complementary_(complementary),
        results_(pvs.size()),
        window_(2 * workspaces.size()) {
    // Reserved first: a failure to grow the list after a thread has started
    // would leave a joinable thread behind in an object never destroyed.
    threads_.reserve(workspaces.size());
    for (auto& work : workspaces) {
      try {
        threads_.emplace_back([this, w = work.get()] { run(*w); });
      } catch (const std::system_error&) {
        break;  // fewer threads than hoped for still do all the work
      }
    }
  }
  ParallelEvaluation(const ParallelEvaluation&) = delete;
  ParallelEvaluation& operator=(const ParallelEvaluation&) = delete;
  ~ParallelEvaluation() { stop(); }

  // Lets the workers finish the PV in hand and joins them.
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    room_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  bool started() const { return !threads_.empty(); }

  // Waits for PV k of the list; rethrows what its evaluation threw.
  Evaluation& wait(std::size_t k) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return results_[k].ready; });
    if (results_[k].failure) std::rethrow_exception(results_[k].failure);
    return results_[k];
  }

  // PV k is written: its points are released and a worker may go on.
  void written(std::size_t k) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      results_[k] = Evaluation{};
      written_ = k + 1;
    }
    room_.notify_all();
  }

 private:
  void run(Workspace& work) {
    for (;;) {
      std::size_t k;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] {
          return stopping_ || next_ >= pvs_.size() || next_ < written_ + window_;
        });
        if (stopping_ || next_ >= pvs_.size()) return;
        k = next_++;
      }
      Evaluation result;
      try {
        evaluate(level_, pvs_[k], probabilities_, n_, complementary_, work, result);
      } catch (...) {
        result.failure = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        result.ready = true;
        results_[k] = std::move(result);
      }
      ready_.notify_all();
    }
  }

  BaseStateLevel* level_;
  const std::vector<int>& pvs_;
  const double* probabilities_;
  int n_;
  bool complementary_;
  std::vector<Evaluation> results_;
  std::size_t window_;
  std::size_t next_ = 0;
  std::size_t written_ = 0;
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::vector<std::thread> threads_;
};

// Said in the results and on standard error when PVs exist but none can be
// chosen because their type codes were never read.
constexpr const char* kNoTypesNote =
    "No performance variable was evaluated: the PV type file %s could not be opened.\n";

}  // namespace

std::vector<std::string> plotFilePaths(const BaseStateLevel& level,
                                       const BaseStateLevelSolver& solver, RewardType rewardType,
                                       double startTime, double stopTime) {
  std::vector<std::string> paths;
  const std::string directory = orEmpty(solver.solver_path);
  // getPVName is not const in the interface; it reads only.
  BaseStateLevel& reader = const_cast<BaseStateLevel&>(level);
  for (int i = 0; i < reader.getNumberOfPVs(); ++i) {
    if (!isSelected(level, i, rewardType, startTime)) continue;
    const std::string stem = plotStem(solver, reader.getPVName(i), startTime, stopTime);
    paths.push_back(directory + stem + kPdfSuffix);
    paths.push_back(directory + stem + kCdfSuffix);
  }
  return paths;
}

void perfcdb(BaseStateLevel* level, BaseStateLevelSolver* solver, const double* probabilities,
             FILE* resultsFile, FILE* csvFile, int initArg1, int distArg, double startTime,
             double stopTime, int initArg2, bool complementary, RewardType rewardType,
             const char* dbEntity, int dbExpIndex, std::vector<VariableSummary>* summaries) {
  perfcdb(level, solver, probabilities, resultsFile, csvFile, initArg1, distArg, startTime,
          stopTime, initArg2, complementary, rewardType, dbEntity, dbExpIndex,
          workerThreadCount(), summaries);
}

void perfcdb(BaseStateLevel* level, BaseStateLevelSolver* solver, const double* probabilities,
             FILE* resultsFile, FILE* csvFile, int initArg1, int /*distArg*/, double startTime,
             double stopTime, int initArg2, bool complementary, RewardType rewardType,
             const char* dbEntity, int dbExpIndex, int threads,
             std::vector<VariableSummary>* summaries) {
  initPV(dbEntity, dbExpIndex, level, solver->experiment_name, initArg1, initArg2);

  const int n = level->getNumberOfStates();
  const std::size_t size = n > 0 ? static_cast<std::size_t>(n) : 1;
  if (level->getNumberOfPVs() > 0 && level->types.empty() && rewardType != ALL_REWARDS) {
    const std::string typeFile = std::string(orEmpty(solver->ssg_path)) +
                                 orEmpty(solver->experiment_name) + ".pvtype";
    std::fprintf(resultsFile, kNoTypesNote, typeFile.c_str());
    std::fprintf(stderr, kNoTypesNote, typeFile.c_str());
    std::fflush(stderr);
  }

  std::vector<int> pvs;
  for (int i = 0; i < level->getNumberOfPVs(); ++i) {
    if (isSelected(*level, i, rewardType, startTime)) pvs.push_back(i);
  }
  const std::size_t workers =
      std::min<std::size_t>(threads > 1 ? static_cast<std::size_t>(threads) : 1, pvs.size());
  // The working space of every thread is taken here, before any thread
  // starts, so that running out of memory ends the run as it always did.
  std::vector<std::unique_ptr<Workspace>> workspaces;
  for (std::size_t t = 0; t < std::max<std::size_t>(workers, 1); ++t) {
    workspaces.push_back(std::make_unique<Workspace>(level, size));
  }
  Writer writer(level, solver, resultsFile, csvFile, startTime, stopTime, dbExpIndex);
  // The export file takes the points of the CSV block, in PV order.
  auto summarise = [&](int pv, const Evaluation& e) {
    if (summaries == nullptr) return;
    VariableSummary summary{level->getPVName(pv), e.mean, e.variance, {}};
    summary.points.reserve(e.probabilityX.size());
    for (std::size_t k = 0; k < e.probabilityX.size(); ++k) {
      summary.points.emplace_back(e.probabilityX[k], e.probabilityY[k]);
    }
    summaries->push_back(std::move(summary));
  };

  if (workers > 1) {
    ParallelEvaluation parallel(level, pvs, probabilities, n, complementary, workspaces);
    if (parallel.started()) {
      for (std::size_t k = 0; k < pvs.size(); ++k) {
        writer.head(pvs[k]);
        const Evaluation& e = parallel.wait(k);
        writer.rest(pvs[k], complementary, e);
        summarise(pvs[k], e);
        parallel.written(k);
      }
      return;
    }
  }
  // One thread: each PV evaluated and written in turn.
  for (const int pv : pvs) {
    writer.head(pv);
    Evaluation e;
    evaluate(level, pv, probabilities, n, complementary, *workspaces.front(), e);
    writer.rest(pv, complementary, e);
    summarise(pv, e);
  }
}
