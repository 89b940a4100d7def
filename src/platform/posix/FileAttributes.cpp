/*
 * Keeps each value as an extended attribute of the file, read and written in single system calls.
 * Calls on a TFile go through its descriptor and reach the open file even after a rename; calls on
 * a path act on a link itself, not on its target.
 */
#include "platform/FileAttributes.h"

#include <sys/xattr.h>

#include <cerrno>

namespace platform {
namespace {

// Long enough for any address or validator a reply brings; a longer value
// reads as absent, which only costs a download its resume.
constexpr std::size_t kLongestValue = 4096;

// A failed call gives -1 and an empty value 0; both become the empty string.
std::string Value(ssize_t length, const char* bytes) {
  return length > 0 ? std::string(bytes, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

TAttributeState AttributeState(const TFile& file, const char* name) {
  // Size 0 asks only for the value's length, so an empty value, or one too long for FileAttribute
  // to read, still counts as present.
  if (::fgetxattr(file.Native(), name, nullptr, 0) >= 0) return TAttributeState::Present;
  return errno == ENOTSUP ? TAttributeState::Unsupported : TAttributeState::Absent;
}

std::string FileAttribute(const TFile& file, const char* name) {
  char value[kLongestValue];
  return Value(::fgetxattr(file.Native(), name, value, sizeof value), value);
}

std::string FileAttribute(const std::filesystem::path& file, const char* name) {
  char value[kLongestValue];
  return Value(::lgetxattr(file.c_str(), name, value, sizeof value), value);
}

bool SetFileAttribute(const TFile& file, const char* name, std::string_view value) {
  // Flags of 0 create the attribute or replace the one there.
  return ::fsetxattr(file.Native(), name, value.data(), value.size(), 0) == 0;
}

void RemoveFileAttribute(const TFile& file, const char* name) { ::fremovexattr(file.Native(), name); }

void RemoveFileAttribute(const std::filesystem::path& file, const char* name) { ::lremovexattr(file.c_str(), name); }

}  // namespace platform
