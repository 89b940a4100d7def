#pragma once
// A program run as a child process, the way a user or a script runs it: its
// output into files, signals sent to it, and its end waited for.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"

class ChildProcess {
 public:
  // Where its standard output goes: a file read by Out(), or a pipe the
  // test reads line by line and may close, as `| head -1` does.
  enum class Output { File, Pipe };

  // Starts `program` with `args`; standard input is /dev/null.
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
               Output output = Output::File);
  ~ChildProcess();  // kills it when it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void Signal(int signal);
  // Waits up to `limit` for the end: the exit status, or minus the signal
  // that ended it; nullopt while it still runs.
  std::optional<int> Wait(std::chrono::milliseconds limit);

  std::string Out() const { return ReadFileBytes(output_ / "stdout"); }
  std::string Err() const { return ReadFileBytes(output_ / "stderr"); }

  // With Output::Pipe: the next line of standard output, without its line
  // end; nullopt when none came within `limit`.
  std::optional<std::string> ReadLine(std::chrono::milliseconds limit);
  // Closes the pipe's reading end: nobody reads the program's output any
  // more.
  void CloseOutput();

 private:
  TempDir output_;
  pid_t pid_ = -1;
  int outputPipe_ = -1;
  std::optional<int> status_;
};

// Polls `condition` until it holds or `limit` has passed; whether it held.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
