/*
 * Reads a running service's addresses and paths from its service.env, and lists of book ids from
 * its JSON summary. Problems are recorded as test failures without throwing, so the caller goes on
 * with empty values.
 */
#include "SampleService.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <fstream>
#include <map>

SampleService SampleService::Load(const std::filesystem::path& workDir) {
  const std::filesystem::path env = workDir / "service.env";
  std::ifstream in(env);
  if (!in) ADD_FAILURE() << "the sample service is not running: no " << env;
  std::map<std::string, std::string> values;
  for (std::string line; std::getline(in, line);) {
    // Splits at the first "=", so a value may contain more of them.
    const auto eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return {values["HOST"], "127.0.0.1:" + values["HTTP_PORT"], values["CA_BUNDLE"], values["SUMMARY"], values["WWW"]};
}

std::vector<std::string> SampleService::Ids(const char* member) const {
  simdjson::dom::parser parser;
  std::vector<std::string> ids;
  simdjson::dom::array list;
  // An error in loading, in finding the member or in its type carries through to this one check.
  if (parser.load(summary.string())[member].get_array().get(list) != simdjson::SUCCESS) {
    ADD_FAILURE() << "no " << member << " in " << summary;
    return ids;
  }
  for (auto id : list) ids.emplace_back(std::string_view(id.get_string().value_unsafe()));
  return ids;
}
