// Reading the PV type file: "key:value" lines giving the version, the number
// of PVs and, for each PV, its name, type code and time points.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "statespace/BaseStateLevel.h"

namespace {

constexpr int kLineSize = 500;

// No PV has more time points than this; a larger count is a corrupt file,
// not a reason to allocate.
constexpr long long kMaxTimePoints = 10'000'000;

// "Start:x" and "Stop:x" take at least twelve bytes together.
constexpr long long kBytesPerTimePoint = 12;

// The whole value as an int: digits with an optional sign and nothing else
// (white space around it aside); empty when that is not what the line holds.
std::optional<int> wholeInt(const char* text) {
  char* stop = nullptr;
  errno = 0;
  const long value = std::strtol(text, &stop, 10);
  if (stop == text || errno != 0 || value > INT_MAX || value < INT_MIN) return std::nullopt;
  while (*stop == ' ' || *stop == '\t') ++stop;
  if (*stop != '\0') return std::nullopt;
  return static_cast<int>(value);
}

// The whole value as a finite double, in the same sense.
std::optional<double> wholeDouble(const char* text) {
  char* stop = nullptr;
  const double value = std::strtod(text, &stop);
  if (stop == text || !std::isfinite(value)) return std::nullopt;
  while (*stop == ' ' || *stop == '\t') ++stop;
  if (*stop != '\0') return std::nullopt;
  return value;
}

// A printable copy of a line for a message.
std::string shown(const char* text) {
  std::string out;
  for (const char* c = text; *c != '\0' && out.size() < 60; ++c) {
    const unsigned char u = static_cast<unsigned char>(*c);
    out += (u < 0x20 || u == 0x7f) ? '?' : *c;
  }
  return out;
}

void reportTimePointCount(const char* fileName, const char* pvName, const char* value) {
  std::fprintf(stderr, "Error reading %s.\n", fileName);
  std::fprintf(stderr, "PV %s has an invalid number of time points: %s\n", pvName, value);
  std::fflush(stderr);
}

}  // namespace

bool BaseStateLevel::readKeyValue(std::ifstream& in, const char* key, char* line, char* value) {
  line[0] = '\0';
  value[0] = '\0';
  in.getline(line, kLineSize);
  // A line written with a carriage return before its newline ends the same.
  if (const std::size_t length = std::strlen(line); length > 0 && line[length - 1] == '\r') {
    line[length - 1] = '\0';
  }
  if (in.fail()) {
    if (in.gcount() == 0) {
      // No line at all where one is expected: the file ended early.
      std::fputs("Error reading PV file.\n", stderr);
      std::fflush(stderr);
      std::fprintf(stderr, "  Expected key: %s\n", key);
      std::fflush(stderr);
      std::fputs("  but reached the end of the file\n", stderr);
      std::fflush(stderr);
      return false;
    }
    // A line longer than the buffer: keep its start, skip the rest of it.
    in.clear();
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  if (char* colon = std::strchr(line, ':')) {
    std::strcpy(value, colon + 1);
    *colon = '\0';
  }
  if (std::strcmp(line, key) == 0) return true;
  std::fputs("Error reading PV file.\n", stderr);
  std::fflush(stderr);
  std::fprintf(stderr, "  Expected key: %s\n", key);
  std::fflush(stderr);
  std::fprintf(stderr, "  but read key: %s\n", line);
  std::fflush(stderr);
  return false;
}

bool BaseStateLevel::readPVTypeFileIfPresent(const std::string& fileName) {
  struct stat info {};
  const bool missing = stat(fileName.c_str(), &info) != 0 && errno == ENOENT;
  return readPVTypeFile(fileName.c_str()) || missing;
}

bool BaseStateLevel::readPVTypeFile(const char* fileName) {
  pv_type_failure.clear();
  // Only a regular file is read: a pipe would block, a device never end.
  struct stat info {};
  if (stat(fileName, &info) == 0 && !S_ISREG(info.st_mode)) {
    std::fprintf(stderr, "Error opening file %s\n", fileName);
    pv_type_failure = std::string("  ") + fileName + " is not a regular file\n";
    return false;
  }
  std::ifstream in(fileName);
  if (!in) {
    std::fprintf(stderr, "Error opening file %s\n", fileName);
    pv_type_failure = std::string("  ") + fileName + " cannot be opened\n";
    return false;
  }
  char line[kLineSize];
  char value[kLineSize];
  int line_number = 0;
  // Where the read stopped, for the line that follows the message.
  auto where = [&](const std::string& expected) {
    pv_type_failure = std::string("  in ") + fileName + ", line " + std::to_string(line_number) +
                      ", at \"" + shown(line) + (value[0] != '\0' ? ":" : "") + shown(value) +
                      "\": expected " + expected + "\n";
    return false;
  };
  auto read = [&](const char* key) {
    ++line_number;
    const bool found = readKeyValue(in, key, line, value);
    if (in.fail()) {
      pv_type_failure = std::string("  in ") + fileName + ", line " +
                        std::to_string(line_number) + ", at the end of the file: expected " +
                        key + "\n";
      return false;
    }
    // A misspelt key is reported but its value is used all the same.
    (void)found;
    return true;
  };
  auto readInt = [&](const char* key, int& out) {
    if (!read(key)) return false;
    const std::optional<int> number = wholeInt(value);
    if (!number) {
      std::fprintf(stderr, "Error reading %s.\n", fileName);
      return where(std::string("a whole number after ") + key + ":");
    }
    out = *number;
    return true;
  };
  auto readTime = [&](const char* key, double& out) {
    if (!read(key)) return false;
    const std::optional<double> number = wholeDouble(value);
    if (!number) {
      std::fprintf(stderr, "Error reading %s.\n", fileName);
      return where(std::string("a finite number after ") + key + ":");
    }
    out = *number;
    return true;
  };

  if (!read("Version")) return false;
  if (std::strcmp(value, "1") != 0) {
    std::fprintf(stderr, "Error reading %s.\n", fileName);
    std::fputs("File is not a supported version.\n", stderr);
    return where("version 1");
  }

  int n = 0;
  if (!readInt("NumPV", n)) return false;
  const int m = getNumberOfPVs();
  if (n != m) {
    std::fprintf(stderr, "Error reading %s.\n", fileName);
    std::fputs("File contains the wrong number of PV variables.\n", stderr);
    std::fprintf(stderr, "Expected %d but file contains %d\n", m, n);
    return where(std::to_string(m) + " PVs, as the .var file names");
  }

  // The file's size bounds the number of time points it can hold.
  const long long max_points =
      std::min<long long>(kMaxTimePoints, static_cast<long long>(info.st_size) / kBytesPerTimePoint);

  for (int i = 0; i < n; ++i) {
    if (!read("Name")) return false;
    const char* expected = getPVName(i);
    if (std::strcmp(value, expected) != 0) {
      std::fprintf(stderr, "Error reading %s\n", fileName);
      std::fprintf(stderr, ". Expected PV named %s but found PV named %s\n", expected, value);
      return where(std::string("the PV named ") + expected);
    }

    int type = 0;
    if (!readInt("Type", type)) return false;
    setType(i, type);

    int k = 0;
    if (!readInt("NumTimes", k)) return false;
    if (k < 0 || k > max_points) {
      reportTimePointCount(fileName, expected, value);
      return where("a number of time points that the file can hold");
    }
    auto start = std::make_unique<double[]>(k);
    auto stop = std::make_unique<double[]>(k);
    for (int j = 0; j < k; ++j) {
      if (!readTime("Start", start[j])) return false;
      if (!readTime("Stop", stop[j])) return false;
    }
    setTimePoints(i, k, start.release(), stop.release());
  }
  return true;
}
