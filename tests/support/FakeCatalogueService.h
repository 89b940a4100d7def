#pragma once
// Stands in for the service in tests of the catalogue code: serves bodies as
// they would come over the network, with the room the import asks for
// behind them, and records what was asked for. An address it does not
// serve fails as a 404 would.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/Import.h"
#include "net/FailureReason.h"

class FakeCatalogueService {
 public:
  void Serve(const std::string& url, const std::string& body) { bodies_[url] = body; }
  void Remove(const std::string& url) { bodies_.erase(url); }
  TFetchBody Fetch() {
    return [this](const std::string& url, std::size_t padding) -> TFetchedFile {
      requested.push_back(url);
      auto it = bodies_.find(url);
      if (it == bodies_.end()) return {std::nullopt, net::FailureText(net::TFailure::Status, 404)};
      std::string body;
      body.reserve(it->second.size() + padding);
      body = it->second;
      return {std::move(body), {}};
    };
  }
  std::vector<std::string> requested;

 private:
  std::map<std::string, std::string> bodies_;
};
