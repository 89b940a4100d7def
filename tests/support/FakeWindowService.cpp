/*
 * Keeps bodies in a map by exact URL, which ServeCatalogue fills with part files and the version
 * file listing them, and which the function from Fetch reads through `this`, so the service must
 * outlive that function.
 */
#include "FakeWindowService.h"

#include <algorithm>

#include "catalogue/Import.h"

void FakeWindowService::ServeCatalogue(const std::vector<std::string>& parts) {
  std::string urls;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const std::string url = Url("/p" + std::to_string(k + 1) + ".json");
    // Two parts give one comma-separated string, ".../p1.json,.../p2.json", not a JSON array.
    urls += (k ? "," : "") + url;
    Serve(url, parts[k]);
  }
  Serve(VersionFileUrl(host_), "{\"urls\":\"" + urls + "\"}");
}

bool FakeWindowService::Asked(const std::string& url) const {
  return std::find(requested.begin(), requested.end(), url) != requested.end();
}

TWindowSeams::TFetch FakeWindowService::Fetch() {
  return [this](const std::string& url, std::size_t padding, const net::TFetchSettings&,
                const net::TFetchHooks& hooks) -> std::optional<std::string> {
    // Recorded before the wait, so Asked already holds while the reply is held.
    requested.push_back(url);
    bool arrived = false;
    hooks.Waiter->Post([&arrived] { arrived = true; });
    hooks.Waiter->WaitUntil(
        [&] { return (arrived && !held_.contains(url)) || (hooks.Cancel && hooks.Cancel->Cancelled()); });
    if (hooks.Cancel && hooks.Cancel->Cancelled()) return std::nullopt;
    // Looked up after the wait, so a Serve or Remove during a hold still counts.
    const auto it = bodies_.find(url);
    if (it == bodies_.end()) return std::nullopt;
    if (hooks.Progress) hooks.Progress(it->second.size());
    std::string body;
    body.reserve(it->second.size() + padding);
    body = it->second;
    return body;
  };
}

std::string PartFile(const std::vector<std::pair<std::string, std::string>>& idsAndTitles) {
  std::string json = "[";
  for (const auto& [id, title] : idsAndTitles) {
    // Longer than "[" means an entry precedes; ids and titles go in unescaped.
    if (json.size() > 1) json += ",";
    json += R"({"id":")" + id + R"(","title":")" + title + R"("})";
  }
  return json + "]";
}
