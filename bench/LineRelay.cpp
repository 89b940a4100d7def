#include "LineRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <string>
#include <system_error>

namespace {

using Clock = std::chrono::steady_clock;

// The line carries what it reads in pieces of at most this size: 6.5 ms of
// a 20 Mbit/s line.
constexpr std::size_t kPieceSize = 16 * 1024;
// A direction reads no further ahead of its line than this: what the line
// cannot carry yet waits in the sender's socket, as on a real line, and
// connections that share the line take turns on it rather than one
// queueing its whole reply before the next.
constexpr std::chrono::milliseconds kReadAhead{20};

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

[[noreturn]] void Fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// The handshakes' small messages must not wait for more to come.
void NoDelay(int socket) {
  const int on = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool SendAll(int socket, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a closed peer into
    // an error instead of a SIGPIPE that would end the process.
    const ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

TLineRelay::TLineRelay(int upstreamPort, std::chrono::microseconds oneWay, double bitsPerSecond, TLineShare share)
    : upstreamPort_(upstreamPort), oneWay_(oneWay), bytesPerSecond_(bitsPerSecond / 8), share_(share) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) Fail("relay socket");
  sockaddr_in address = Loopback(0);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Fail("relay bind");
  if (listen(listener_, 16) != 0) Fail("relay listen");
  socklen_t length = sizeof address;
  if (getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) Fail("relay getsockname");
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

// The acceptor is joined first, so threads_ can no longer grow. The lock is released before the
// relay threads are joined, since each takes it to remove its sockets.
TLineRelay::~TLineRelay() {
  stopping_ = true;
  shutdown(listener_, SHUT_RDWR);  // wakes the acceptor
  acceptor_.join();
  close(listener_);
  {
    std::lock_guard lock(mutex_);
    for (const int socket : sockets_) shutdown(socket, SHUT_RDWR);
  }
  for (std::thread& thread : threads_) thread.join();
}

void TLineRelay::Accept() {
  for (;;) {
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // stopping
    }
    std::lock_guard lock(mutex_);
    threads_.emplace_back([this, client] { Relay(client); });
  }
}

void TLineRelay::Relay(int client) {
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(upstreamPort_);
  if (server < 0 || connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (server >= 0) close(server);
    close(client);
    return;
  }
  NoDelay(client);
  NoDelay(server);
  {
    std::lock_guard lock(mutex_);
    if (stopping_) shutdown(client, SHUT_RDWR);
    sockets_.push_back(client);
    sockets_.push_back(server);
  }
  Direction ownUp, ownDown;
  const bool shared = share_ == TLineShare::Shared;
  std::thread upstream([&] { Carry(client, server, shared ? up_ : ownUp); });
  Carry(server, client, shared ? down_ : ownDown);
  upstream.join();
  {
    std::lock_guard lock(mutex_);
    std::erase(sockets_, client);
    std::erase(sockets_, server);
  }
  close(client);
  close(server);
}

// One direction. The reader stamps each piece with the time it leaves the
// far end of the line: after the pieces before it, at the line's rate, and
// then the delay. The writer hands it on at that time.
void TLineRelay::Carry(int from, int to, Direction& direction) {
  struct Piece {
    Clock::time_point due;
    std::string bytes;  // empty: the sender has finished
  };
  std::deque<Piece> queue;
  std::mutex mutex;
  std::condition_variable arrived;

  std::thread writer([&] {
    bool broken = false;
    for (;;) {
      Piece piece;
      {
        std::unique_lock lock(mutex);
        arrived.wait(lock, [&] { return !queue.empty(); });
        piece = std::move(queue.front());
        queue.pop_front();
      }
      std::this_thread::sleep_until(piece.due);
      if (piece.bytes.empty()) {
        if (!broken) shutdown(to, SHUT_WR);
        return;
      }
      if (!broken && !SendAll(to, piece.bytes)) {
        broken = true;
        shutdown(from, SHUT_RD);  // the reader ends, and with it this loop
      }
    }
  });

  std::string buffer(kPieceSize, '\0');
  for (;;) {
    Clock::time_point readable;
    {
      std::lock_guard line(direction.mutex);
      readable = direction.free - kReadAhead;
    }
    std::this_thread::sleep_until(readable);
    const ssize_t n = read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    const Clock::time_point now = Clock::now();
    Piece piece;
    {
      std::lock_guard line(direction.mutex);
      direction.free = std::max(direction.free, now);
      if (n > 0) {
        direction.free += std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(n) / bytesPerSecond_));
        piece = {direction.free + oneWay_, buffer.substr(0, static_cast<std::size_t>(n))};
      } else {
        piece = {direction.free + oneWay_, {}};
      }
    }
    {
      std::lock_guard lock(mutex);
      queue.push_back(std::move(piece));
    }
    arrived.notify_one();
    if (n <= 0) break;
  }
  writer.join();
}
