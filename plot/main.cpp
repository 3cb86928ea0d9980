// tarvex-plot: draws the solver's distribution plot files as SVG charts.
//
//   tarvex-plot [--log-y] [-o OUT.svg] FILE.splot...
//
// Without -o, each FILE.splot becomes FILE.svg beside it; with -o, all files
// are overlaid in one chart with a legend. --log-y: a logarithmic
// probability axis.
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/ProgramVersion.h"
#include "plot/Chart.h"
#include "plot/OutputFile.h"
#include "plot/PlotFile.h"
#include "plot/SvgWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage = "usage: tarvex-plot [--log-y] [-o OUT.svg] FILE.splot...\n";
constexpr const char* kHelp =
    "usage: tarvex-plot [--log-y] [-o OUT.svg] FILE.splot...\n"
    "Draws the distribution plot files (.splot) that tarvex-iss writes as SVG charts.\n"
    "\n"
    "  FILE.splot...     each file becomes FILE.svg beside it\n"
    "  -o <OUT.svg>      all files overlaid in one chart, with a legend\n"
    "  --log-y           a logarithmic probability axis (a probability of 0 on its\n"
    "                    bottom edge, said in a note under the chart)\n"
    "  --                every word after it is a file\n"
    "  -h, --help        this text\n"
    "  --version         the program's name and version\n"
    "\n"
    "Exit status: 0 when every chart was drawn, 1 otherwise.\n";
constexpr std::string_view kPlotSuffix = ".splot";

struct Options {
  std::string output;  // empty: one chart beside each input
  bool log_y = false;
  std::vector<std::string> inputs;
};

void complain(const std::string& message) {
  std::fprintf(stderr, "tarvex-plot: %s\n", message.c_str());
}

// Returns 0 to go on, or the exit status when the command line ends the run.
int readOptions(int argc, char** argv, Options& options) {
  bool only_files = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (only_files || arg.size() < 2 || arg.front() != '-') {
      options.inputs.emplace_back(arg);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kHelp, stdout);
      return -1;
    } else if (arg == "--version") {
      std::fputs("tarvex-plot " TARVEX_VERSION "\n", stdout);
      return -1;
    } else if (arg == "--log-y") {
      options.log_y = true;
    } else if (arg.substr(0, 2) == "-o") {
      if (!options.output.empty()) {
        complain("-o given more than once");
        return 1;
      }
      if (arg.size() > 2) {
        options.output = arg.substr(2);
      } else if (i + 1 < argc && argv[i + 1][0] != '\0') {
        options.output = argv[++i];
      } else {
        complain("-o needs a file name");
        return 1;
      }
    } else {
      complain("unknown option " + std::string(arg));
      std::fputs(kUsage, stderr);
      return 1;
    }
  }
  if (options.inputs.empty()) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  return 0;
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string withoutPlotSuffix(const std::string& path) {
  return endsWith(path, kPlotSuffix) ? path.substr(0, path.size() - kPlotSuffix.size()) : path;
}

// FILE.splot -> FILE.svg; any other name gets ".svg" added, so that the
// chart never takes the input's own name.
std::string chartPathFor(const std::string& input) { return withoutPlotSuffix(input) + ".svg"; }

// The legend names a file by its name without ".splot", or by the path as
// given when two files share a name.
std::vector<std::string> legendLabels(const std::vector<std::string>& inputs) {
  std::vector<std::string> names;
  for (const std::string& in : inputs) {
    names.push_back(withoutPlotSuffix(fs::path(in).filename().string()));
  }
  std::vector<std::string> labels = names;
  for (size_t i = 0; i < names.size(); ++i) {
    for (size_t j = 0; j < names.size(); ++j) {
      if (i != j && names[i] == names[j]) labels[i] = withoutPlotSuffix(inputs[i]);
    }
  }
  return labels;
}

// An input is never overwritten, under any of its names.
bool refuseInput(const std::string& output, const std::vector<std::string>& inputs) {
  for (const std::string& in : inputs) {
    std::error_code ec;
    if (fs::equivalent(output, in, ec)) {
      complain(output + ": is the input " + in + "; not overwritten");
      return true;
    }
  }
  return false;
}

// Two inputs whose charts would land in one file (FILE.splot and FILE, or
// one file under two names) are refused before any chart is drawn: the
// second chart would silently take the first one's place.
bool refuseSharedCharts(const std::vector<std::string>& inputs) {
  std::map<std::string, size_t> drawn_by;  // target of a chart -> its input
  for (size_t i = 0; i < inputs.size(); ++i) {
    const auto [first, fresh] = drawn_by.emplace(outputTarget(chartPathFor(inputs[i])), i);
    if (!fresh) {
      const std::string& other = inputs[first->second];
      complain(other + " and " + inputs[i] + " would both be drawn to " + chartPathFor(other) +
               "; nothing drawn");
      return true;
    }
  }
  return false;
}

bool render(std::vector<PlotFile> plots, const std::vector<std::string>& labels,
            const std::string& output, bool log_y) {
  const std::string svg = renderSvg(buildChart(std::move(plots), labels, log_y));
  std::string error;
  if (!writeWholeFile(output, svg, error)) {
    complain(error);
    return false;
  }
  return true;
}

int run(const Options& options) {
  if (!options.output.empty()) {
    std::vector<PlotFile> plots(options.inputs.size());
    bool ok = true;
    for (size_t i = 0; i < options.inputs.size(); ++i) {
      std::string error;
      if (!readPlotFile(options.inputs[i], plots[i], error)) {
        complain(error);
        ok = false;
      }
    }
    if (!ok || refuseInput(options.output, options.inputs)) return 1;
    return render(std::move(plots), legendLabels(options.inputs), options.output,
                  options.log_y)
               ? 0
               : 1;
  }
  // One chart per file; a bad file does not keep the others from being drawn.
  if (refuseSharedCharts(options.inputs)) return 1;
  int status = 0;
  for (const std::string& input : options.inputs) {
    std::vector<PlotFile> plot(1);
    std::string error;
    const std::string output = chartPathFor(input);
    if (!readPlotFile(input, plot[0], error)) {
      complain(error);
      status = 1;
    } else if (refuseInput(output, options.inputs) ||
               !render(std::move(plot), legendLabels({input}), output, options.log_y)) {
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A chart written to a pipe or FIFO whose reader has gone gets a message
  // and status 1 instead of ending the program silently.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    Options options;
    const int status = readOptions(argc, argv, options);
    if (status != 0) return status < 0 ? 0 : status;
    return run(options);
  } catch (const std::bad_alloc&) {
    complain("out of memory");
  } catch (const std::exception& e) {
    complain(e.what());
  }
  return 1;
}
