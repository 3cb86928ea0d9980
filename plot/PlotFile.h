// Reading a distribution plot file (".splot"), as the solver writes it for
// every reward variable: the graph title, the text boxes with the variable,
// its mean and variance and the run's names, one curve of points and the
// axis settings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the points of a plot file stand for, told apart by the graph title.
enum class PlotKind {
  Probability,    // P(X = x), one point per distinct value
  Cumulative,     // P(X <= x)
  Complementary,  // P(X > x)
};

struct PlotPoint {
  double x;
  double y;
};

struct PlotFile {
  PlotKind kind = PlotKind::Probability;
  std::string title;
  std::string variable;
  std::string project;
  std::string study;
  std::string experiment;
  std::string time;  // the "Time:" text, empty when the file has none
  // The mean as the file writes it, and its value (which may be NaN or infinite).
  std::string mean_text;
  double mean = 0;
  std::vector<PlotPoint> points;  // in file order; coordinates may be NaN or infinite
  std::string x_label;
  double x_minimum = 0;
  double x_maximum = 0;
  double x_interval = 1;
  std::string y_label;
  double y_minimum = 0;
  double y_maximum = 1;
  double y_interval = 0.1;
  int y_decimals = 2;
};

// Parses the text of a plot file. On failure returns false and sets `error`
// to "NAME:LINE: what is wrong", NAME being `name`.
bool parsePlotFile(std::string_view text, const std::string& name, PlotFile& plot,
                   std::string& error);

// Reads and parses the plot file at `path`; messages name the file as given.
bool readPlotFile(const std::string& path, PlotFile& plot, std::string& error);
