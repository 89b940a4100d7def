/*
 * Serves scripted replies over TLS on the loopback address. One thread accepts connections and
 * gives each a worker, which shakes hands, reads and records the request, and then runs the
 * script. `stopping_` is the flag that the accept loop, the pauses and the sends all check, so
 * that the destructor can join the threads. `mutex_` guards the recorded requests and protocols,
 * which tests may read while the workers still add to them.
 */
#include "ScriptedTlsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>

// Searches all the text gathered so far, so a blank line split between two reads is still found.
// The result may hold bytes past the blank line, or only part of a request when the client goes
// early.
std::string ScriptedTlsServer::Connection::ReadRequest() {
  char buffer[4096];
  while (request_.find("\r\n\r\n") == std::string::npos && !stopping_) {
    const int n = SSL_read(ssl_, buffer, sizeof buffer);
    if (n <= 0) break;
    request_.append(buffer, static_cast<std::size_t>(n));
  }
  return request_;
}

bool ScriptedTlsServer::Connection::Send(std::string_view bytes) {
  if (stopping_) return false;
  // An empty piece counts as sent without calling SSL_write, which has no defined result for zero
  // bytes; such a piece serves as a bare pause.
  return bytes.empty() || SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0;
}

// Sleeps in slices of 5 ms so that a stop is noticed soon.
void ScriptedTlsServer::Connection::Pause(std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (!stopping_ && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The last slice is cut to the time left: 12 ms ahead gives sleeps of about 5, 5 and 2 ms. A time
// already past returns at once.
void ScriptedTlsServer::Connection::PauseUntil(std::chrono::steady_clock::time_point until) {
  for (auto now = std::chrono::steady_clock::now(); !stopping_ && now < until; now = std::chrono::steady_clock::now())
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(5)));
}

void ScriptedTlsServer::Connection::CloseCleanly() { SSL_shutdown(ssl_); }

ScriptedTlsServer::TScript ScriptedTlsServer::Playing(const TReplyCase& reply) {
  // The reply is captured by value, as the script runs on worker threads after the caller's copy
  // may be gone.
  return [reply](Connection& c) {
    for (const TReplyPiece& piece : reply.Pieces)
      for (int sent = 0; piece.Times == 0 || sent < piece.Times; ++sent) {
        // A failed send is the only way out of a piece with `Times` 0, and it skips the clean
        // close as well.
        if (!c.Send(piece.Bytes)) return;
        if (piece.PauseAfter.count() > 0) c.Pause(piece.PauseAfter);
      }
    if (reply.CloseCleanly) c.CloseCleanly();
  };
}

ScriptedTlsServer::ScriptedTlsServer(const std::filesystem::path& caFile, TScript script) : script_(std::move(script)) {
  // A client that hangs up mid-reply must fail a write, not end the tests.
  std::signal(SIGPIPE, SIG_IGN);
  tls_.WriteCaPem(caFile);
  context_ = SSL_CTX_new(TLS_server_method());
  if (!context_ || SSL_CTX_use_certificate(context_, tls_.ServerCert()) != 1 ||
      SSL_CTX_use_PrivateKey(context_, tls_.ServerKey()) != 1)
    throw std::runtime_error("scripted server: no TLS context");
  SSL_CTX_set_alpn_select_cb(context_, &ScriptedTlsServer::NoteProtocols, this);
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the system picks a free one; getsockname then reads it back into
  // `address`.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("scripted server: cannot listen");
  port_ = ntohs(address.sin_port);
  // Started last, because the thread uses the listener and the TLS context at once.
  acceptor_ = std::thread([this] { Accept(); });
}

// The order matters: the acceptor adds to and removes from `workers_`, so it must have ended
// before the list is walked, and the workers must have ended before the context they use is freed.
ScriptedTlsServer::~ScriptedTlsServer() {
  stopping_ = true;
  acceptor_.join();
  for (Worker& worker : workers_) worker.thread.join();
  ::close(listener_);
  SSL_CTX_free(context_);
}

std::string ScriptedTlsServer::Url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> ScriptedTlsServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> ScriptedTlsServer::OfferedProtocols() const {
  std::lock_guard lock(mutex_);
  return offered_;
}

// Called by OpenSSL during SSL_accept, on the worker's thread. The bytes 2 "h2" 8 "http/1.1" are
// read at offsets 0 and 3, end at 12, and give "h2,http/1.1". NOACK lets the handshake go on with
// no protocol chosen.
int ScriptedTlsServer::NoteProtocols(SSL*, const unsigned char**, unsigned char*, const unsigned char* in,
                                     unsigned int inLength, void* self) {
  // The list is a length byte before each name.
  std::string names;
  for (unsigned int at = 0; at < inLength; at += 1u + in[at]) {
    if (!names.empty()) names += ',';
    names.append(reinterpret_cast<const char*>(in + at + 1), in[at]);
  }
  auto* server = static_cast<ScriptedTlsServer*>(self);
  std::lock_guard lock(server->mutex_);
  server->offered_.push_back(names);
  return SSL_TLSEXT_ERR_NOACK;
}

void ScriptedTlsServer::Accept() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    // Waits 20 ms at most, so the loop sees `stopping_` even when nobody connects.
    if (::poll(&waiting, 1, 20) <= 0) continue;
    const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) continue;
    ++connections_;
    // Finished threads are joined whenever a new connection arrives, which keeps the list from
    // growing with every connection served.
    workers_.remove_if([](Worker& worker) {
      if (!worker.done) return false;
      worker.thread.join();
      return true;
    });
    // The thread keeps this reference; a std::list leaves it valid while other workers come and
    // go.
    Worker& worker = workers_.emplace_back();
    worker.thread = std::thread([this, socket, &worker] {
      Serve(socket);
      worker.done = true;
    });
  }
}

void ScriptedTlsServer::Serve(int socket) {
  // As web servers do: a reply's head and its first piece go out at once,
  // not after the client's delayed acknowledgement of the head.
  const int on = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  SSL* ssl = SSL_new(context_);
  SSL_set_fd(ssl, socket);
  // A client that fails the handshake is counted in `connections_`, but adds no request and runs
  // no script.
  if (SSL_accept(ssl) == 1) {
    Connection connection(ssl, stopping_);
    const std::string request = connection.ReadRequest();
    {
      // Recorded before the script runs, so a test can see the request while its reply is still
      // going out. The lock is released first, or a long script would block the other workers.
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    script_(connection);
  }
  // Whatever the script did not close cleanly ends without close_notify.
  SSL_free(ssl);
  ::close(socket);
}
