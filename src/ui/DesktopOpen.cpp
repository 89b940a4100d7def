#include "DesktopOpen.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSocketNotifier>
#include <QUrl>
#include <string>
#include <thread>

#include "files/FileError.h"
#include "files/SystemReason.h"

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

// xdg-open waits for the program it starts, so its end may come long after.
// A pidfd tells the event loop when it has come.
void ReapWhenEnded(pid_t pid, const TOpenEnded& ended) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    // A kernel without pidfds: reaped all the same, its outcome unheard.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return;
  }
  auto* notifier = new QSocketNotifier(pidfd, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, pidfd, pid, ended] {
    notifier->setEnabled(false);
    notifier->deleteLater();
    int status = 0;
    const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    ::close(pidfd);
    if (reaped == pid && ended) ended(OpenerOutcome(status));
  });
}

}  // namespace

TOpenOutcome OpenerOutcome(int waitStatus) {
  if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0) return {TOpenEnd::Opened, {}};
  if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 3) return {TOpenEnd::NoProgram, {}};
  if (WIFSIGNALED(waitStatus))
    return {TOpenEnd::Failed, std::string(kOpener) + " 被信号 " + std::to_string(WTERMSIG(waitStatus)) + " 终止"};
  return {TOpenEnd::Failed, std::string(kOpener) + " 以退出代码 " + std::to_string(WEXITSTATUS(waitStatus)) + " 结束"};
}

void OpenWithDesktop(const std::filesystem::path& path, const TOpenEnded& ended) {
  // Absolute, so that no name can pass for one of the opener's options.
  const std::string absolute = std::filesystem::absolute(path).string();
  SpawnSettings spawn;
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(&spawn.actions, stream, "/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY,
                                     0);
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

  char* arguments[] = {const_cast<char*>(kOpener), const_cast<char*>(absolute.c_str()), nullptr};
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, kOpener, &spawn.actions, &spawn.attributes, arguments, environ);
  if (error != 0) throw TFileError(TFileError::Action::Open, path, std::string(kOpener) + ": " + SystemReason(error));
  ReapWhenEnded(pid, ended);
}

bool ShowInFileManager(const std::filesystem::path& file) {
  static const QString service = QStringLiteral("org.freedesktop.FileManager1");
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  const bool running = bus.interface()->isServiceRegistered(service).value();
  if (!running && !bus.interface()->activatableServiceNames().value().contains(service)) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"), service,
                                                     QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(QString::fromStdString(std::filesystem::absolute(file).string())).toString()}
       << QString();
  // Not waited for: a file manager that starts takes its time, and the
  // window goes on meanwhile.
  return bus.send(call);
}
