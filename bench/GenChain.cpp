// tarvex-genchain: writes a generated chain (.arm, .var, .pvtype) for
// trying the solver on large models and for timing whole runs.
//
//   tarvex-genchain FAMILY STATES DIRECTORY [EXPERIMENT]
//
// FAMILY is tandem (two queues in series, about three entries a state near
// the diagonal) or random (five to eight scattered entries a state). The
// experiment name defaults to the family name; the directory is created when
// missing. The same arguments always give the same files.
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "bench/ChainFamilies.h"

namespace {

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s tandem|random STATES DIRECTORY [EXPERIMENT]\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) return usage(argv[0]);
  ChainFamily family;
  if (!parseChainFamily(argv[1], family)) {
    std::fprintf(stderr, "%s: unknown family '%s' (tandem or random)\n", argv[0], argv[1]);
    return usage(argv[0]);
  }
  const std::string count = argv[2];
  std::int64_t states = 0;
  const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), states);
  if (error != std::errc() || end != count.data() + count.size() || states < 2 ||
      states > kMaxGeneratedStates) {
    std::fprintf(stderr, "%s: STATES must be a whole number from 2 to %lld, not '%s'\n", argv[0],
                 static_cast<long long>(kMaxGeneratedStates), argv[2]);
    return 2;
  }
  std::string directory(argv[3][0] != '\0' ? argv[3] : ".");
  if (directory.back() != '/') directory += '/';
  const std::string experiment(argc == 5 ? argv[4] : chainFamilyName(family));
  if (experiment.empty() || experiment.find('/') != std::string::npos) {
    std::fprintf(stderr, "%s: the experiment name must be a plain file name\n", argv[0]);
    return 2;
  }
  try {
    std::filesystem::create_directories(directory);
    const ChainSummary summary = writeGeneratedChain(family, states, directory, experiment);
    std::printf("%s %lld states %lld entries %d pvs %d evaluated: %s%s.arm .var .pvtype\n",
                chainFamilyName(family), static_cast<long long>(summary.states),
                static_cast<long long>(summary.entries), summary.pvs, summary.evaluated_pvs,
                directory.c_str(), experiment.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
