#pragma once
// A home line on loopback, for benchmarks: a TCP relay that passes every
// connection on to a port on 127.0.0.1, each direction delayed and limited
// in rate. The kernel here has no netem, so the line is made in user space.

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

class TLineRelay {
 public:
  // Listens on a free port of 127.0.0.1. Each direction holds every byte
  // back for `oneWay` after the line has carried it at `bitsPerSecond`
  // (payload bytes; TCP's own headers ride free).
  TLineRelay(int upstreamPort, std::chrono::microseconds oneWay, double bitsPerSecond);
  // Stops listening, cuts every connection and waits for its threads.
  ~TLineRelay();
  TLineRelay(const TLineRelay&) = delete;
  TLineRelay& operator=(const TLineRelay&) = delete;

  int Port() const { return port_; }

 private:
  void Accept();
  void Relay(int client);
  void Carry(int from, int to);

  int upstreamPort_;
  std::chrono::microseconds oneWay_;
  double bytesPerSecond_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<int> sockets_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};
