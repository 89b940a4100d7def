#pragma once
// Lets the transfers made while it lives reuse each other's connections and
// TLS sessions, one after another or from different threads. Made for a
// piece of work such as one catalogue import and dropped with it, so no
// connection outlives the work.

#include <memory>

namespace net {

class TConnectionShare {
 public:
  TConnectionShare();
  ~TConnectionShare();
  TConnectionShare(const TConnectionShare&) = delete;
  TConnectionShare& operator=(const TConnectionShare&) = delete;

  void* Handle() const { return share_; }  // CURLSH*

  struct Locks;

 private:
  std::unique_ptr<Locks> locks_;
  void* share_;
};

}  // namespace net
