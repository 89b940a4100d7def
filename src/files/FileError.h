#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>

// A file the program could not create, open, write or remove, or a folder
// it could not create. The message names the file or folder and gives the system's
// reason, since it goes to the user as it stands.
class TFileError : public std::runtime_error {
 public:
  enum class Action { Create, Open, Write, CreateFolder, Remove };
  TFileError(Action action, const std::filesystem::path& file, int errorNumber);
  TFileError(Action action, const std::filesystem::path& file, const std::string& reason);
};
