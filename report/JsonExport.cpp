/*
 * Builds the run's JSON record from a RunExport: renderJsonExport fills an ordered_json object key
 * by key, so keys come out in the order they are set here. Every double passes through number, so
 * a non-finite value becomes null, and every optional passes through optionalNumber.
 * writeJsonExport renders the whole document first, then writes it with one fwrite and flushes.
 */
#include "report/JsonExport.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::ordered_json;

// JSON has no NaN or infinity; null says "no number" without a made-up one.
ordered_json number(double x) { return std::isfinite(x) ? ordered_json(x) : ordered_json(nullptr); }

// An absent value and a non-finite one both become null, so a reader of the document cannot tell
// these two cases apart.
ordered_json optionalNumber(const std::optional<double>& x) {
  return x ? number(*x) : ordered_json(nullptr);
}

}  // namespace

std::string renderJsonExport(const RunExport& run) {
  ordered_json doc;
  doc["program"] = run.program;
  doc["input"] = {{"project", run.project},
                  {"study", run.study},
                  {"experiment", run.experiment},
                  {"state_space_directory", run.state_space_directory},
                  {"solver_directory", run.solver_directory}};
  doc["method"] = run.method;
  doc["weight"] = number(run.weight);
  doc["accuracy"] = number(run.accuracy);
  doc["max_iterations"] = run.max_iterations;
  doc["states"] = run.states;
  doc["nonzero"] = run.nonzero;
  doc["iterations"] = run.iterations;
  doc["outcome"] = run.outcome;
  doc["max_difference"] = number(run.max_difference);
  doc["residual"] = number(run.residual);
  doc["error_estimate"] = optionalNumber(run.error_estimate);
  doc["convergence_factor"] = optionalNumber(run.convergence_factor);
  doc["cpu_seconds"] = number(run.cpu_seconds);
  // An empty object is set first, so a run with no phases gives {} rather than null. With a
  // repeated phase name, the key keeps its first position and takes the last seconds.
  ordered_json times = ordered_json::object();
  for (const PhaseTime& t : run.times) times[t.phase] = number(t.seconds);
  doc["times"] = times;
  ordered_json variables = ordered_json::array();
  for (const VariableSummary& v : run.variables) {
    ordered_json points = ordered_json::array();
    // Each point becomes a two-element array; for example, (2, 0.25) is written as [2.0,0.25].
    for (const auto& [x, p] : v.points) points.push_back({number(x), number(p)});
    variables.push_back({{"name", v.name},
                         {"mean", number(v.mean)},
                         {"variance", number(v.variance)},
                         {"distribution", points}});
  }
  doc["variables"] = variables;
  // Names come from files and the command line and need not be UTF-8;
  // replacing bad bytes keeps the document valid instead of failing the run.
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool writeJsonExport(FILE* file, const RunExport& run) {
  const std::string text = renderJsonExport(run);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // The result is true only if every byte was accepted, the flush succeeded and the stream's error
  // flag is clear, so an error left by an earlier write also gives false.
  return std::fflush(file) == 0 && written && std::ferror(file) == 0;
}
