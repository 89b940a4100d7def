/*
 * Builds the whole message before the runtime_error base is constructed: the action's phrase, the
 * quoted path, then the reason, which the error-number constructor first turns into words.
 */
#include "FileError.h"

#include "SystemReason.h"

namespace {

const char* Verb(TFileError::Action action) {
  switch (action) {
    case TFileError::Action::Create: return "无法创建文件";
    case TFileError::Action::CreateFolder: return "无法创建文件夹";
    case TFileError::Action::Open: return "无法打开文件";
    case TFileError::Action::Write: return "无法写入文件";
    case TFileError::Action::Remove: return "无法删除文件";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "";
}

std::string Message(TFileError::Action action, const std::filesystem::path& file, const std::string& reason) {
  return std::string(Verb(action)) + " \"" + file.string() + "\"。" + reason;
}

}  // namespace

TFileError::TFileError(Action action, const std::filesystem::path& file, int errorNumber)
    : std::runtime_error(Message(action, file, SystemReason(errorNumber))) {}

TFileError::TFileError(Action action, const std::filesystem::path& file, const std::string& reason)
    : std::runtime_error(Message(action, file, reason)) {}
