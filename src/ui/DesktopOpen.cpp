#include "DesktopOpen.h"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstring>
#include <string>
#include <thread>

#include "ErrorReport.h"
#include "files/FileError.h"

extern char** environ;

namespace {

const char* const kOpener = "xdg-open";

// Owns a spawn's settings for the length of the call.
struct SpawnSettings {
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

std::string Ending(int status) {
  if (WIFSIGNALED(status)) return std::string(kOpener) + " 被信号 " + std::to_string(WTERMSIG(status)) + " 终止";
  return std::string(kOpener) + " 以退出代码 " + std::to_string(WEXITSTATUS(status)) + " 结束";
}

// xdg-open waits for the viewer it starts, so its end may come long after.
// A pidfd tells the event loop when it has come.
void ReapWhenEnded(pid_t pid, const std::filesystem::path& file) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    // A kernel without pidfds: reaped all the same, its outcome unheard.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return;
  }
  auto* notifier = new QSocketNotifier(pidfd, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, pidfd, pid, file] {
    notifier->setEnabled(false);
    notifier->deleteLater();
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    ::close(pidfd);
    if (ended == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
      error_report::Show(TFileError(TFileError::Action::Open, file, Ending(status)));
  });
}

}  // namespace

void OpenWithDesktop(const std::filesystem::path& file) {
  // Absolute, so that no name can pass for one of the opener's options.
  const std::string path = std::filesystem::absolute(file).string();
  SpawnSettings spawn;
  posix_spawn_file_actions_addclosefrom_np(&spawn.actions, STDERR_FILENO + 1);
  // Signals as a freshly started program has them, whatever this one
  // blocks or ignores.
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&spawn.attributes, &none);
  posix_spawnattr_setsigdefault(&spawn.attributes, &all);
  posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  char* arguments[] = {const_cast<char*>(kOpener), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, kOpener, &spawn.actions, &spawn.attributes, arguments, environ);
  if (error != 0) throw TFileError(TFileError::Action::Open, file, std::string(kOpener) + ": " + std::strerror(error));
  ReapWhenEnded(pid, file);
}
