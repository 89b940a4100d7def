#pragma once
// A home line on loopback, for benchmarks: a TCP relay that passes every
// connection on to a port on 127.0.0.1, each direction delayed and limited
// in rate, for each connection on its own (a service that limits each
// connection) or for all of them together (one line that they share). The
// kernel here has no netem, so the line is made in user space.

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

enum class TLineShare { PerConnection, Shared };

class TLineRelay {
 public:
  // Listens on a free port of 127.0.0.1. Each direction holds every byte
  // back for `oneWay` after the line has carried it at `bitsPerSecond`
  // (payload bytes; TCP's own headers ride free), each connection's or
  // all connections' together as `share` says.
  TLineRelay(int upstreamPort, std::chrono::microseconds oneWay, double bitsPerSecond,
             TLineShare share = TLineShare::PerConnection);
  // Stops listening, cuts every connection and waits for its threads.
  ~TLineRelay();
  TLineRelay(const TLineRelay&) = delete;
  TLineRelay& operator=(const TLineRelay&) = delete;

  int Port() const { return port_; }

 private:
  // One direction of a line: when it is free to carry the next piece.
  struct Direction {
    std::mutex mutex;
    std::chrono::steady_clock::time_point free;
  };

  void Accept();
  void Relay(int client);
  void Carry(int from, int to, Direction& direction);

  int upstreamPort_;
  std::chrono::microseconds oneWay_;
  double bytesPerSecond_;
  TLineShare share_;
  Direction up_, down_;  // the shared line's
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<int> sockets_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};
