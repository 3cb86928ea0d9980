// tarvex-genchain: writes a generated chain (.arm, .var, .pvtype) for
// trying the solver on large models and for timing whole runs.
//
//   tarvex-genchain FAMILY STATES DIRECTORY [EXPERIMENT]
//   tarvex-genchain kanban CARDS DIRECTORY [EXPERIMENT]
//
// FAMILY is tandem (two queues in series, about three entries a state near
// the diagonal) or random (five to eight scattered entries a state). kanban
// is a four-station manufacturing line sized by its cards per station
// (bench/KanbanChain.h). The experiment name defaults to the family name;
// the directory is created when missing. The same arguments always give the
// same files.
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "bench/ChainFamilies.h"
#include "bench/KanbanChain.h"

namespace {

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s tandem|random STATES DIRECTORY [EXPERIMENT]\n", program);
  std::fprintf(stderr, "       %s kanban CARDS DIRECTORY [EXPERIMENT]\n", program);
  return 2;
}

// The whole of `text` as a number from lo to hi.
bool parseCount(const std::string& text, std::int64_t lo, std::int64_t hi, std::int64_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= lo && value <= hi;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) return usage(argv[0]);
  const std::string family_name = argv[1];
  const bool kanban = family_name == "kanban";
  ChainFamily family = ChainFamily::Tandem;
  if (!kanban && !parseChainFamily(family_name, family)) {
    std::fprintf(stderr, "%s: unknown family '%s' (tandem, random or kanban)\n", argv[0], argv[1]);
    return usage(argv[0]);
  }
  std::int64_t size = 0;
  if (kanban && !parseCount(argv[2], 1, kMaxKanbanCards, size)) {
    std::fprintf(stderr, "%s: CARDS must be a whole number from 1 to %d, not '%s'\n", argv[0],
                 kMaxKanbanCards, argv[2]);
    return 2;
  }
  if (!kanban && !parseCount(argv[2], 2, kMaxGeneratedStates, size)) {
    std::fprintf(stderr, "%s: STATES must be a whole number from 2 to %lld, not '%s'\n", argv[0],
                 static_cast<long long>(kMaxGeneratedStates), argv[2]);
    return 2;
  }
  std::string directory(argv[3][0] != '\0' ? argv[3] : ".");
  if (directory.back() != '/') directory += '/';
  const std::string name = kanban ? family_name : chainFamilyName(family);
  const std::string experiment(argc == 5 ? argv[4] : name);
  if (experiment.empty() || experiment.find('/') != std::string::npos) {
    std::fprintf(stderr, "%s: the experiment name must be a plain file name\n", argv[0]);
    return 2;
  }
  try {
    std::filesystem::create_directories(directory);
    const ChainSummary summary =
        kanban ? writeKanbanChain(static_cast<int>(size), directory, experiment)
               : writeGeneratedChain(family, size, directory, experiment);
    std::printf("%s %lld states %lld entries %d pvs %d evaluated: %s%s.arm .var .pvtype\n",
                name.c_str(), static_cast<long long>(summary.states),
                static_cast<long long>(summary.entries), summary.pvs, summary.evaluated_pvs,
                directory.c_str(), experiment.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
