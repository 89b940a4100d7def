#pragma once
// A program run on a terminal of its own, as a user at a console runs it:
// what it shows is read as it comes, keys are typed to it. A Windows
// program under wine on such a terminal is the only process on its
// console, as one double-clicked in Explorer is.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class PseudoTerminal {
 public:
  // Starts `command` (an absolute program and its arguments) on a new
  // terminal.
  explicit PseudoTerminal(const std::vector<std::string>& command);
  ~PseudoTerminal();  // kills it when it still runs
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Reads what the terminal shows until its text, without the terminal's
  // control sequences, holds `text`; whether it came within `limit`.
  bool WaitForText(const std::string& text, std::chrono::milliseconds limit);
  // Types `keys`.
  void Type(const std::string& keys);
  // Reads to the end of the output and waits for the program's end: its
  // exit status, or nullopt when it has not ended within `limit`.
  std::optional<int> Wait(std::chrono::milliseconds limit);

  // All the text shown so far, without control sequences.
  const std::string& Text() const { return text_; }

 private:
  // One read of what came, within `limit`; false at the output's end or
  // when nothing came.
  bool ReadSome(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int terminal_ = -1;
  std::string raw_;
  std::string text_;
  std::optional<int> status_;
};
