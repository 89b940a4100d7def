#pragma once
// A running sample service (tools/sample-service), read from the service.env
// in its work folder: the one CTest starts behind nginx before the tests that
// need it (fixture "sample_service"), or one a test starts itself.

#include <gtest/gtest.h>
#include <simdjson.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

struct SampleService {
  std::string host;                // 127.0.0.1:port, HTTPS
  std::string plainHost;           // 127.0.0.1:port, HTTP
  std::filesystem::path caBundle;  // the throw-away authority
  std::filesystem::path summary;   // catalogue-summary.json
  std::filesystem::path www;       // document root

  static SampleService Load(const std::filesystem::path& workDir) {
    const std::filesystem::path env = workDir / "service.env";
    std::ifstream in(env);
    if (!in) ADD_FAILURE() << "the sample service is not running: no " << env;
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(in, line);) {
      const auto eq = line.find('=');
      if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return {values["HOST"], "127.0.0.1:" + values["HTTP_PORT"], values["CA_BUNDLE"], values["SUMMARY"], values["WWW"]};
  }

  // Ids of catalogue books listed in the summary under `member`: the books
  // that lie only under /assets/ ("only_alternate_ids"), or that show an
  // HTML page in their usual place ("html_in_place_ids").
  std::vector<std::string> Ids(const char* member) const {
    simdjson::dom::parser parser;
    std::vector<std::string> ids;
    simdjson::dom::array list;
    if (parser.load(summary.string())[member].get_array().get(list) != simdjson::SUCCESS) {
      ADD_FAILURE() << "no " << member << " in " << summary;
      return ids;
    }
    for (auto id : list) ids.emplace_back(std::string_view(id.get_string().value_unsafe()));
    return ids;
  }
};
