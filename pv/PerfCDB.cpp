#include "pv/PerfCDB.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "pv/DistinctValues.h"
#include "pv/SkippedVariables.h"
#include "pv/VariableReport.h"
#include "report/RunProgress.h"
#include "report/SolverDBInfo.h"
#include "statespace/BaseStateLevel.h"
#include "statespace/FlatStateLevel.h"
#include "statespace/VariableValues.h"

namespace {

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

// What one thread needs to evaluate a PV: its own traversal and groups of
// distinct values.
struct Workspace {
  explicit Workspace(BaseStateLevel* level)
      : traversal(level), flat(dynamic_cast<FlatStateLevel*>(level)) {}
  PVTraversal traversal;
  FlatStateLevel* flat;  // null for any other state level
  DistinctValues distinct;
  std::vector<double> pair_sums;  // a coded PV's value per code
};

// One PV's result as a worker hands it to the writer.
struct Evaluation {
  VariableResult result;
  std::exception_ptr failure;
  bool ready = false;
};

// States per batch of the generic traversal: their values are taken first,
// so that the sums over them run in registers, with no call in between.
constexpr int kBatch = 256;

// The flat level's values directly, in the form they are stored in, with
// no call and no test of the form per state. A coded PV's value is the sum
// of its code's pair, added once per distinct pair: the same addition of the
// same two numbers as per state, so the same value to the bit.
template <class EachState>
void addFlatValues(const VariableValues& values, std::size_t states, const double* probabilities,
                   Workspace& work, EachState&& each) {
  DistinctValues& distinct = work.distinct;
  if (values.form() == VariableValues::Form::Pairs) {
    const PVPair* pairs = values.pairs();
    auto valueOf = [pairs](std::size_t s) { return pairs[s].first + pairs[s].second; };
    distinct.add(states, valueOf, probabilities, each);
    return;
  }
  const PVPair* table = values.distinctPairs();
  work.pair_sums.resize(values.distinctCount());
  for (std::size_t k = 0; k < work.pair_sums.size(); ++k) {
    work.pair_sums[k] = table[k].first + table[k].second;
  }
  const double* sums = work.pair_sums.data();
  if (values.form() == VariableValues::Form::Bytes) {
    const std::uint8_t* codes = values.byteCodes();
    distinct.add(states, [sums, codes](std::size_t s) { return sums[codes[s]]; }, probabilities,
                 each);
  } else {
    const std::uint16_t* codes = values.shortCodes();
    distinct.add(states, [sums, codes](std::size_t s) { return sums[codes[s]]; }, probabilities,
                 each);
  }
}

// One pass in state order gives the mean, the variance and each distinct
// value's probability; the points of both plots follow from the values in
// ascending order.
void evaluate(BaseStateLevel* level, int pv, const double* probabilities, int n,
              bool complementary, Workspace& work, VariableResult& out) {
  DistinctValues& distinct = work.distinct;
  distinct.reset();
  double mean = 0;
  double secondMoment = 0;
  auto moments = [&](double value, double probability) {
    const double weighted = probability * value;
    mean += weighted;
    secondMoment += value * weighted;
  };
  if (work.flat != nullptr) {
    // The flat level's pairs directly, without a call per state.
    const int states = std::min(n, work.flat->state_count);
    addFlatValues(work.flat->pv_values[static_cast<std::size_t>(pv)],
                  static_cast<std::size_t>(states), probabilities, work, moments);
  } else {
    PVBuffer buffer;
    level->getPV(work.traversal.container, pv);
    work.traversal.container->begin(work.traversal.iterator, buffer);
    double values[kBatch];
    auto valueOf = [&values](std::size_t i) { return values[i]; };
    for (int first = 0; first < n && !buffer.end; first += kBatch) {
      int count = 0;
      for (; count < kBatch && first + count < n && !buffer.end; ++count) {
        values[count] = buffer.first + buffer.second;
        work.traversal.iterator->next(buffer);
      }
      distinct.add(static_cast<std::size_t>(count), valueOf, probabilities + first, moments);
    }
  }
  out.mean = mean;
  out.variance = secondMoment - mean * mean;

  const std::vector<ValueProbability>& sorted = distinct.sorted();
  distributionPoints(static_cast<int>(sorted.size()), sorted.data(), complementary, out);
}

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
  const VariableResult& wait(std::size_t k) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return results_[k].ready; });
    if (results_[k].failure) std::rethrow_exception(results_[k].failure);
    return results_[k].result;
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
        evaluate(level_, pvs_[k], probabilities_, n_, complementary_, work, result.result);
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

std::vector<std::string> plotFilePaths(const BaseStateLevel& level, const RunNames& names,
                                       RewardType rewardType, double startTime, double stopTime) {
  std::vector<std::string> paths;
  // getPVName is not const in the interface; it reads only.
  BaseStateLevel& reader = const_cast<BaseStateLevel&>(level);
  for (int i = 0; i < reader.getNumberOfPVs(); ++i) {
    if (!isSelected(level, i, rewardType, startTime)) continue;
    const std::string stem = plotStem(names, reader.getPVName(i), startTime, stopTime);
    paths.push_back(names.solver_directory + stem + kPdfSuffix);
    paths.push_back(names.solver_directory + stem + kCdfSuffix);
  }
  return paths;
}

void perfcdb(BaseStateLevel* level, const RunNames& names, const double* probabilities,
             FILE* resultsFile, FILE* csvFile, int initArg1, int /*distArg*/, double startTime,
             double stopTime, int initArg2, bool complementary, RewardType rewardType,
             const char* dbEntity, int dbExpIndex, int threads,
             std::vector<VariableSummary>* summaries) {
  initPV(dbEntity, dbExpIndex, level, names.experiment.c_str(), initArg1, initArg2);

  const int n = level->getNumberOfStates();
  const bool notes = rewardType == STEADY_STATE_REWARD ||
                     (level->getNumberOfPVs() > 0 && level->types.empty() &&
                      rewardType != ALL_REWARDS);
  // The notes below would otherwise be glued to the terminal's status line.
  if (notes) runProgress().clear();
  if (level->getNumberOfPVs() > 0 && level->types.empty() && rewardType != ALL_REWARDS) {
    const std::string typeFile = names.state_space_directory + names.experiment + ".pvtype";
    std::fprintf(resultsFile, kNoTypesNote, typeFile.c_str());
    std::fprintf(stderr, kNoTypesNote, typeFile.c_str());
    std::fflush(stderr);
  }
  if (rewardType == STEADY_STATE_REWARD) noteSkippedVariables(*level, stderr);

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
    workspaces.push_back(std::make_unique<Workspace>(level));
  }
  // The text and files of the PVs, always in PV order and always from the
  // calling thread, so that the results file reads as a sequential run's and
  // a plot file that cannot be created ends the run exactly where it would.
  const VariableReport report(names, resultsFile, csvFile, startTime, stopTime, dbExpIndex);
  auto write = [&](int pv, const VariableResult& r) {
    const char* name = level->getPVName(pv);
    report.numbers(name, r.mean, r.variance);
    report.files(pv, name, complementary, r);
    // The export file takes the points of the CSV block, in PV order.
    if (summaries != nullptr) summaries->push_back(exportSummary(name, r));
  };

  if (workers > 1) {
    ParallelEvaluation parallel(level, pvs, probabilities, n, complementary, workspaces);
    if (parallel.started()) {
      for (std::size_t k = 0; k < pvs.size(); ++k) {
        runProgress().variable(static_cast<int>(k) + 1, static_cast<int>(pvs.size()));
        report.head(level->getPVName(pvs[k]));
        write(pvs[k], parallel.wait(k));
        parallel.written(k);
      }
      return;
    }
  }
  // One thread: each PV evaluated and written in turn.
  for (std::size_t k = 0; k < pvs.size(); ++k) {
    const int pv = pvs[k];
    runProgress().variable(static_cast<int>(k) + 1, static_cast<int>(pvs.size()));
    report.head(level->getPVName(pv));
    VariableResult r;
    evaluate(level, pv, probabilities, n, complementary, *workspaces.front(), r);
    write(pv, r);
  }
}
