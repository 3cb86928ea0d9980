#include "report/StagedOutput.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "report/ReportHelpers.h"

namespace {

struct Staged {
  std::string final_path;
  std::string temp_path;  // empty when the final path is written directly
  FILE* file = nullptr;   // null once finished
};

// Read by the signal handler: changed only while SIGINT and SIGTERM are
// blocked, so the handler never sees a half-made entry.
std::vector<Staged>* staged = new std::vector<Staged>;
bool commits_held = false;

class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

extern "C" void removeTemporariesAndEnd(int sig) {
  for (const Staged& s : *staged) {
    if (!s.temp_path.empty()) unlink(s.temp_path.c_str());
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

// True when the stream wrote everything it was given; closes it.
bool closeWritten(FILE* file, int& error) {
  const bool wrote = std::ferror(file) == 0 && std::fflush(file) == 0;
  error = errno;
  const bool closed = std::fclose(file) == 0;
  if (wrote && !closed) error = errno;
  return wrote && closed;
}

// The cause (errno) is not named: after a buffered write failed, errno may
// belong to a later call.
[[noreturn]] void failWrite(const std::string& name, int /*error*/) {
  const std::string message = "can't write file " + name;
  fatal_error(stderr, message.c_str());
}

std::vector<Staged>::iterator find(FILE* file) {
  for (auto it = staged->begin(); it != staged->end(); ++it) {
    if (it->file == file) return it;
  }
  return staged->end();
}

mode_t creationMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Renames one finished file; false (errno set) when the rename fails.
bool rename(const Staged& s) {
  return s.temp_path.empty() || std::rename(s.temp_path.c_str(), s.final_path.c_str()) == 0;
}

}  // namespace

FILE* openStagedOutput(const std::string& final_path) {
  struct stat info;
  if (stat(final_path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    FILE* direct = std::fopen(final_path.c_str(), "w");
    if (direct == nullptr) return nullptr;
    SignalsBlocked blocked;
    staged->push_back({final_path, std::string(), direct});
    return direct;
  }
  std::string temp = final_path + ".tmpXXXXXX";
  SignalsBlocked blocked;
  const int fd = mkstemp(temp.data());
  if (fd < 0) return nullptr;
  // mkstemp makes the file private; the final file gets the usual mode.
  fchmod(fd, creationMode());
  FILE* file = fdopen(fd, "w");
  if (file == nullptr) {
    close(fd);
    unlink(temp.c_str());
    return nullptr;
  }
  staged->push_back({final_path, temp, file});
  return file;
}

void finishStagedOutput(FILE* file) {
  auto it = find(file);
  if (it == staged->end()) return;
  int error = 0;
  const bool written = closeWritten(file, error);
  it->file = nullptr;
  if (!written) {
    const std::string name = it->final_path;
    discardStagedOutputs();
    failWrite(name, error);
  }
  if (commits_held) return;
  const bool renamed = rename(*it);
  error = errno;
  const std::string name = it->final_path;
  if (!renamed) unlink(it->temp_path.c_str());
  {
    SignalsBlocked blocked;
    staged->erase(it);
  }
  if (!renamed) failWrite(name, error);
}

void holdStagedCommits() { commits_held = true; }

void commitStagedOutputs() {
  for (Staged& s : *staged) {
    if (s.file == nullptr) continue;
    int error = 0;
    const bool written = closeWritten(s.file, error);
    s.file = nullptr;
    if (!written) {
      const std::string name = s.final_path;
      discardStagedOutputs();
      failWrite(name, error);
    }
  }
  while (!staged->empty()) {
    const Staged s = staged->front();
    const bool renamed = rename(s);
    const int error = errno;
    {
      SignalsBlocked blocked;
      staged->erase(staged->begin());
    }
    if (!renamed) {
      unlink(s.temp_path.c_str());
      discardStagedOutputs();
      failWrite(s.final_path, error);
    }
  }
  commits_held = false;
}

void discardStagedOutputs() {
  SignalsBlocked blocked;
  for (Staged& s : *staged) {
    if (s.file != nullptr) std::fclose(s.file);
    if (!s.temp_path.empty()) unlink(s.temp_path.c_str());
  }
  staged->clear();
  commits_held = false;
}

void closeCheckedOutput(FILE* file, const std::string& name) {
  if (file == nullptr) return;
  int error = 0;
  if (file == stdout) {
    if (std::ferror(file) != 0 || std::fflush(file) != 0) {
      error = errno;
      discardStagedOutputs();
      failWrite(name, error);
    }
    return;
  }
  if (!closeWritten(file, error)) {
    discardStagedOutputs();
    failWrite(name, error);
  }
}

void installOutputSignalCleanup() {
  struct sigaction action {};
  action.sa_handler = removeTemporariesAndEnd;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}
