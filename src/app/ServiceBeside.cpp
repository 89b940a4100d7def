/*
 * Reads the file line by line, picks out two keys and ignores every other line; when a key is
 * repeated, its last line wins.
 */
#include "ServiceBeside.h"

#include <cerrno>
#include <fstream>
#include <stdexcept>

#include "files/FileError.h"

TServiceAddress ReadServiceBeside(const std::filesystem::path& programFolder) {
  const std::filesystem::path file = programFolder / ServiceFileName;
  std::ifstream in(file);
  if (!in) throw TFileError(TFileError::Action::Open, file, errno);
  TServiceAddress address;
  for (std::string line; std::getline(in, line);) {
    // "HOST=" is five characters long, so the value starts at index 5.
    if (line.starts_with("HOST=")) address.Host = line.substr(5);
    if (line.starts_with("CA_BUNDLE=")) address.CaBundle = line.substr(10);
  }
  if (address.Host.empty()) throw std::runtime_error("文件 \"" + file.string() + "\" 中没有服务地址（HOST=）");
  return address;
}
