// Fixtures of the performance-variable tests: an in-memory state level that
// serves only PVs, a concrete solver whose names the tests set, and a text
// split into lines.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "report/ReportHelpers.h"
#include "solver/BaseStateLevelSolver.h"
#include "statespace/BaseStateLevel.h"
#include "support/FailingStateLevel.h"

namespace pvtest {

struct Variable {
  std::string name;
  std::vector<PVPair> pairs;  // one per state
};

// Serves PV values from memory; the matrix operations are never used by the
// code under test and fail if asked for. Counts the containers and iterators
// not yet handed back.
class PVListStateLevel final : public testsupport::FailingStateLevel {
 public:
  PVListStateLevel(int states, std::vector<Variable> variables)
      : n_(states), variables_(std::move(variables)) {}

  class ListIterator final : public PVBaseIterator {
   public:
    Iterator& operator++() override {
      ++pos;
      return *this;
    }
    bool end() override { return pos == last; }
    Iterator& operator=(const Iterator& other) override {
      const auto& o = static_cast<const ListIterator&>(other);
      pos = o.pos;
      last = o.last;
      return *this;
    }
    PVPair* operator->() override { return pos; }
    PVPair& operator*() override { return *pos; }
    void next(PVBuffer& buf) override {
      ++pos;
      fill(buf);
    }
    void fill(PVBuffer& buf) {
      buf.end = pos == last;
      if (!buf.end) {
        buf.first = pos->first;
        buf.second = pos->second;
      }
    }
    PVPair* pos = nullptr;
    PVPair* last = nullptr;
  };

  class ListContainer final : public PVBaseContainer {
   public:
    void begin(Iterator* it) override {
      auto* li = static_cast<ListIterator*>(it);
      li->pos = pairs->data();
      li->last = pairs->data() + pairs->size();
    }
    void begin(Iterator* it, PVBuffer& buf) override {
      begin(it);
      static_cast<ListIterator*>(it)->fill(buf);
    }
    void operator()(int state, PVBuffer& buf) override {
      buf.first = (*pairs)[state].first;
      buf.second = (*pairs)[state].second;
    }
    std::vector<PVPair>* pairs = nullptr;
  };

  int getNumberOfStates() override { return n_; }
  int getInitialState() override { return 0; }
  int getNumberOfPVs() override { return static_cast<int>(variables_.size()); }
  const char* getPVName(int pv) override { return variables_[pv].name.c_str(); }

  void getPV(PVBaseContainer* c, int pv) override {
    static_cast<ListContainer*>(c)->pairs = &variables_[pv].pairs;
  }
  void allocatePVContainer(PVBaseContainer*& c) override {
    c = new ListContainer;
    ++outstanding;
  }
  void deallocatePVContainer(PVBaseContainer* c) override {
    if (c != nullptr) --outstanding;
    delete c;
  }
  void allocatePVIterator(PVBaseIterator*& it) override {
    it = new ListIterator;
    ++outstanding;
  }
  void deallocatePVIterator(PVBaseIterator* it) override {
    if (it != nullptr) --outstanding;
    delete it;
  }

  int outstanding = 0;

 private:
  int n_;
  std::vector<Variable> variables_;
};

// A solver with nothing to solve: perfcdb and the plot writers only read its
// names. The results stream is a scratch file closed by the base.
class NamesOnlySolver final : public BaseStateLevelSolver {
 public:
  NamesOnlySolver(BaseStateLevel* level, const char* name, const std::string& directory)
      : BaseStateLevelSolver(level, name, 1, commandLine()) {
    project_name = strDup("Proj");
    study_name = strDup("Study");
    experiment_name = strDup("Exp1");
    solver_path = strDup(directory.c_str());
    output_enabled = true;
    output_file = std::tmpfile();
  }
  IterationOutcome solve() override { return IterationOutcome::Converged; }
  void ShowCmdLineOptions() override {}

 private:
  // The option scan may reorder the words in place, so they must be writable.
  static char** commandLine() {
    static char program[] = "pv_test";
    static char* argv[] = {program, nullptr};
    return argv;
  }
};

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

}  // namespace pvtest
