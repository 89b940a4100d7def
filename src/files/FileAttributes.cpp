#include "FileAttributes.h"

#include <sys/xattr.h>

#include <cerrno>

namespace {

// Long enough for any address or validator a reply brings; a longer value
// reads as absent, which only costs a download its resume.
constexpr std::size_t kLongestValue = 4096;

std::string Value(ssize_t length, const char* bytes) {
  return length > 0 ? std::string(bytes, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

TAttributeState AttributeState(int fd, const char* name) {
  if (::fgetxattr(fd, name, nullptr, 0) >= 0) return TAttributeState::Present;
  return errno == ENOTSUP ? TAttributeState::Unsupported : TAttributeState::Absent;
}

std::string FileAttribute(int fd, const char* name) {
  char value[kLongestValue];
  return Value(::fgetxattr(fd, name, value, sizeof value), value);
}

std::string FileAttribute(const std::filesystem::path& file, const char* name) {
  char value[kLongestValue];
  return Value(::lgetxattr(file.c_str(), name, value, sizeof value), value);
}

bool SetFileAttribute(int fd, const char* name, std::string_view value) {
  return ::fsetxattr(fd, name, value.data(), value.size(), 0) == 0;
}

void RemoveFileAttribute(int fd, const char* name) { ::fremovexattr(fd, name); }

bool MarkWorkingFile(int fd) { return SetFileAttribute(fd, WorkingFileAttribute, "chengye-textbooks"); }
