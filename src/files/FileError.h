#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>

// A file the program could not create, open or write. The message names the
// file and gives the system's reason, since it goes to the user as it stands.
class TFileError : public std::runtime_error {
 public:
  enum class Action { Create, Open, Write };
  TFileError(Action action, const std::filesystem::path& file, int errorNumber);
  TFileError(Action action, const std::filesystem::path& file, const std::string& reason);
};
