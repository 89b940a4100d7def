#pragma once
// Stands in for the service's catalogue files and page images in tests of
// the window's logic: each reply comes through the window's events, as a
// transfer's would, so a test's commands can run while a fetch is under
// way; a held reply waits for the test to release it, and a close's
// cancel ends the fetch as it ends a transfer.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "window/WindowSettings.h"

class FakeWindowService {
 public:
  explicit FakeWindowService(std::string host = "catalogue.test") : host_(std::move(host)) {}

  const std::string& Host() const { return host_; }
  std::string Url(const std::string& path) const { return "https://" + host_ + path; }
  // The version file naming `parts`, each at "/p<k>.json".
  void ServeCatalogue(const std::vector<std::string>& parts);
  void Serve(const std::string& url, std::string body) { bodies_[url] = std::move(body); }
  void Remove(const std::string& url) { bodies_.erase(url); }
  void Hold(const std::string& url) { held_.insert(url); }
  void Release(const std::string& url) { held_.erase(url); }
  bool Asked(const std::string& url) const;

  TWindowSeams::TFetch Fetch();

  std::vector<std::string> requested;

 private:
  std::string host_;
  std::map<std::string, std::string> bodies_;
  std::set<std::string> held_;
};

// A part file's JSON of entries with these ids and titles.
std::string PartFile(const std::vector<std::pair<std::string, std::string>>& idsAndTitles);
