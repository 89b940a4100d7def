#include "PseudoTerminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

// `raw` without ESC sequences (CSI "ESC [ ... final", OSC "ESC ] ... BEL",
// and two-byte ones) and carriage returns; a cursor move to the right
// stands for as many blanks.
std::string WithoutControls(const std::string& raw) {
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r') continue;
    if (c != '\x1b') {
      text += c;
      continue;
    }
    if (i + 1 >= raw.size()) break;
    const char kind = raw[++i];
    if (kind == '[') {
      const std::size_t start = i + 1;
      while (i + 1 < raw.size() && !(raw[i + 1] >= 0x40 && raw[i + 1] <= 0x7e)) ++i;
      ++i;
      // A move to the right over blanks, as wine's console draws them.
      if (i < raw.size() && raw[i] == 'C') text.append(std::max(1, std::atoi(raw.c_str() + start)), ' ');
    } else if (kind == ']') {
      while (i + 1 < raw.size() && raw[i + 1] != '\a') ++i;
      ++i;
    }
  }
  return text;
}

}  // namespace

PseudoTerminal::PseudoTerminal(const std::vector<std::string>& command) {
  winsize size{};
  size.ws_row = 40;
  size.ws_col = 120;
  pid_ = ::forkpty(&terminal_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    std::vector<std::string> argv = command;
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
}

PseudoTerminal::~PseudoTerminal() {
  if (!status_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  ::close(terminal_);
}

bool PseudoTerminal::ReadSome(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  pollfd readable{terminal_, POLLIN, 0};
  if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) != 1) return false;
  char buffer[4096];
  const ssize_t got = ::read(terminal_, buffer, sizeof buffer);
  // A terminal whose last program has gone reads as an error (EIO).
  if (got <= 0) return false;
  raw_.append(buffer, static_cast<std::size_t>(got));
  text_ = WithoutControls(raw_);
  return true;
}

bool PseudoTerminal::WaitForText(const std::string& text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (text_.find(text) == std::string::npos)
    if (!ReadSome(deadline)) return false;
  return true;
}

void PseudoTerminal::Type(const std::string& keys) {
  if (::write(terminal_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
    throw std::runtime_error("could not type to the terminal");
}

std::optional<int> PseudoTerminal::Wait(std::chrono::milliseconds limit) {
  if (status_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (ReadSome(deadline)) {
  }
  int status = 0;
  // The output has ended with the program; its end is then at hand.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0 && ::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
  if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return status_;
}
