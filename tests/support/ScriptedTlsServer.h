#pragma once
// A TLS server on 127.0.0.1 whose replies are scripts of raw bytes and
// pauses: what no well-behaved HTTP server sends. Headers that trickle in,
// bodies that never end, and connections dropped with or without TLS's
// close_notify. Each connection runs the script on a thread of its own.

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ReplyCases.h"
#include "TestTls.h"

class ScriptedTlsServer {
 public:
  // What a script can do with its connection.
  class Connection {
   public:
    Connection(SSL* ssl, const std::atomic<bool>& stopping) : ssl_(ssl), stopping_(stopping) {}
    // The request up to its blank line, read before the script runs.
    const std::string& Request() const { return request_; }
    // False once the client has gone or the server stops.
    bool Send(std::string_view bytes);
    // Returns early when the server stops.
    void Pause(std::chrono::milliseconds time);
    void PauseUntil(std::chrono::steady_clock::time_point until);
    // Ends the connection with close_notify, as a server that is done does.
    void CloseCleanly();
    bool Stopping() const { return stopping_; }

   private:
    friend class ScriptedTlsServer;
    std::string ReadRequest();

    SSL* ssl_;
    const std::atomic<bool>& stopping_;
    std::string request_;
  };
  using TScript = std::function<void(Connection&)>;
  // The script that sends `reply`.
  static TScript Playing(const TReplyCase& reply);

  // Writes the authority's certificate to `caFile` for the client to trust.
  ScriptedTlsServer(const std::filesystem::path& caFile, TScript script);
  ~ScriptedTlsServer();
  ScriptedTlsServer(const ScriptedTlsServer&) = delete;
  ScriptedTlsServer& operator=(const ScriptedTlsServer&) = delete;

  std::string Url(const std::string& path) const;
  int Connections() const { return connections_; }
  std::vector<std::string> Requests() const;
  // The application protocols each client offered in its TLS handshake
  // (ALPN), comma-separated, one entry a connection; none is chosen, so
  // every connection speaks HTTP/1.1.
  std::vector<std::string> OfferedProtocols() const;

 private:
  void Accept();
  void Serve(int socket);
  static int NoteProtocols(SSL* ssl, const unsigned char** out, unsigned char* outLength, const unsigned char* in,
                           unsigned int inLength, void* self);

  TestTls tls_;
  TScript script_;
  SSL_CTX* context_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<std::string> offered_;
  // A thread a connection, joined once its connection is over: a
  // benchmark's server serves thousands.
  struct Worker {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  std::list<Worker> workers_;
  std::thread acceptor_;
};
