// The TLS server the Windows tests reach, run as a native process: nothing
// that serves TLS is cross-built.
//
//   tls-reply-server FOLDER COMMAND [ARGUMENT...]
//
// Writes the certificates below into FOLDER, starts the server on loopback,
// runs COMMAND with these in its environment, and ends with its exit status
// once the server has stopped.
//
//   REPLY_SERVER_PORT  /reply/NAME plays the reply case NAME
//                      (support/ReplyCases.h), with a certificate for
//                      localhost from the authority in FOLDER/ca.pem
//   TEST_CERTIFICATES  FOLDER, which also holds other-ca.pem, an authority
//                      that signed nothing the server shows, and
//                      no-certificate.pem, a bundle without any

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "support/ReplyCases.h"
#include "support/ScriptedTlsServer.h"
#include "support/TestTls.h"

namespace {

namespace fs = std::filesystem;

// The path of a request line such as "GET /reply/Chunked HTTP/1.1".
std::string RequestPath(const std::string& request) {
  const std::size_t start = request.find(' ');
  const std::size_t end = request.find(' ', start + 1);
  if (start == std::string::npos || end == std::string::npos) return "";
  return request.substr(start + 1, end - start - 1);
}

void PlayTheCaseAsked(ScriptedTlsServer::Connection& c) {
  const std::string path = RequestPath(c.Request());
  const std::string prefix = "/reply/";
  try {
    if (!path.starts_with(prefix)) throw std::out_of_range(path);
    ScriptedTlsServer::Playing(ReplyCase(path.substr(prefix.size())))(c);
  } catch (const std::out_of_range&) {
    c.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
  }
}

int Run(char** command) {
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("cannot start the command");
  if (child == 0) {
    execvp(command[0], command);
    std::perror(command[0]);
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: tls-reply-server FOLDER COMMAND [ARGUMENT...]\n";
    return 2;
  }
  const fs::path folder = fs::absolute(argv[1]);
  fs::create_directories(folder);
  ScriptedTlsServer replies(folder / "ca.pem", &PlayTheCaseAsked);
  TestTls().WriteCaPem(folder / "other-ca.pem");
  std::ofstream(folder / "no-certificate.pem") << "This bundle holds no certificate.\n";

  const std::string url = replies.Url("");
  setenv("REPLY_SERVER_PORT", url.substr(url.rfind(':') + 1).c_str(), 1);
  setenv("TEST_CERTIFICATES", folder.c_str(), 1);
  return Run(argv + 2);
}
