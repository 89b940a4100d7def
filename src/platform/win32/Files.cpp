#include "platform/Files.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string>

#include "platform/win32/AttributeFile.h"
#include "platform/win32/ErrorNumber.h"

namespace platform {
namespace {

// What a file open here allows others: everything, so that it can be
// read, renamed and removed while open, as on Linux.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct TOpenFlags {
  DWORD Access;
  DWORD Disposition;
  DWORD Flags;
};

// A link is opened as itself, where it must not be followed, and then is
// no plain file. Windows has no pipes among files to wait on.
TOpenFlags FlagsOf(TOpen how) {
  constexpr DWORD readWrite = GENERIC_READ | GENERIC_WRITE;
  switch (how) {
    case TOpen::Read: return {GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL};
    case TOpen::Inspect: return {GENERIC_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT};
    case TOpen::AppendNew: return {readWrite, CREATE_NEW, FILE_ATTRIBUTE_NORMAL};
    case TOpen::AppendExisting: return {readWrite, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT};
    case TOpen::AppendAlways: return {readWrite, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT};
  }
  return {GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL};
}

// A handle is inherited only when its security attributes ask for it:
// none given, none inherited.
HANDLE OpenHandle(const std::filesystem::path& path, TOpen how) {
  const TOpenFlags flags = FlagsOf(how);
  const HANDLE handle =
      CreateFileW(path.c_str(), flags.Access, kShareAll, nullptr, flags.Disposition, flags.Flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) SetErrnoFromLastError();
  return handle;
}

// Fails with errno set from the system's error.
bool Check(BOOL result) {
  if (!result) SetErrnoFromLastError();
  return result != FALSE;
}

// Six letters and digits no other call of this process has used, nor, very
// likely, any other process.
std::wstring RandomPart() {
  static std::atomic<unsigned long long> calls{0};
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  unsigned long long seed = static_cast<unsigned long long>(now.QuadPart) ^
                            (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                            (calls.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  static constexpr wchar_t kAlphabet[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::wstring part;
  for (int i = 0; i < 6; ++i) {
    // splitmix64: every bit of the seed reaches every character.
    seed += 0x9E3779B97F4A7C15ull;
    unsigned long long z = seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    part += kAlphabet[z % (sizeof kAlphabet / sizeof kAlphabet[0] - 1)];
  }
  return part;
}

// What the system tells of the file or folder at `path`: opened for that
// alone, with no access to its bytes, so that no sharing mode or lock
// stands in the way.
std::optional<BY_HANDLE_FILE_INFORMATION> InformationOf(const std::filesystem::path& path) {
  const HANDLE handle = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = Check(GetFileInformationByHandle(handle, &information));
  CloseHandle(handle);
  if (!known) return std::nullopt;
  return information;
}

// Moves `from` to `to`, over a file there when `flags` say so. Windows
// lets nothing replace a file while any handle has it open, not even for a
// moment: another download's commit of the same book, an indexer or a
// virus scanner. Such a hold is waited out for a second; a lasting refusal
// fails.
bool Move(const std::filesystem::path& from, const std::filesystem::path& to, DWORD flags) {
  for (int tries = 0;; ++tries) {
    if (MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
    const DWORD error = GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || tries == 50) break;
    Sleep(20);
  }
  SetErrnoFromLastError();
  return false;
}

// The attributes beside a file follow it to its new name; the ones the
// name had before go, as with the file they belonged to. Where they cannot
// follow, they go too: a finished book without its address is better than
// attributes that stand beside no file.
void MoveAttributes(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int error = errno;
  if (!Move(AttributeFileOf(from), AttributeFileOf(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(AttributeFileOf(to).c_str());
    DeleteFileW(AttributeFileOf(from).c_str());
  }
  errno = error;
}

}  // namespace

TFile::TNative TFile::NoFile() { return INVALID_HANDLE_VALUE; }

TFile::TFile(TNative native, std::filesystem::path path) : native_(native), path_(std::move(path)) {}

TFile TFile::Open(const std::filesystem::path& path, TOpen how) {
  const HANDLE handle = OpenHandle(path, how);
  if (handle == INVALID_HANDLE_VALUE) return {};
  // A file made here has no attributes yet: any beside its name are those
  // of a file removed behind the program's back.
  const bool made = how == TOpen::AppendNew || (how == TOpen::AppendAlways && GetLastError() != ERROR_ALREADY_EXISTS);
  if (made) DeleteFileW(AttributeFileOf(path).c_str());
  return {handle, path};
}

TFile TFile::OpenUnique(const std::filesystem::path& folder, const std::filesystem::path& namePrefix) {
  // A name another file has already is tried again with new characters;
  // any other failure is final.
  for (int tries = 0; tries < 100; ++tries) {
    const std::filesystem::path path = folder / (namePrefix.wstring() + RandomPart());
    TFile file = Open(path, TOpen::AppendNew);
    if (file.IsOpen()) {
      file.TryLock();  // new, so nobody else holds it
      return file;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

TFile::~TFile() {
  if (native_ != INVALID_HANDLE_VALUE) CloseHandle(native_);
}

TFile::TFile(TFile&& other) noexcept : native_(other.native_), path_(std::move(other.path_)) {
  other.native_ = NoFile();
}

TFile& TFile::operator=(TFile&& other) noexcept {
  if (this != &other) {
    if (native_ != INVALID_HANDLE_VALUE) CloseHandle(native_);
    native_ = other.native_;
    path_ = std::move(other.path_);
    other.native_ = NoFile();
  }
  return *this;
}

bool TFile::IsOpen() const { return native_ != INVALID_HANDLE_VALUE; }

bool TFile::TryLock() {
  OVERLAPPED from{};
  return Check(LockFileEx(native_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &from));
}

bool TFile::Write(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // Both halves of the offset all ones: at the file's end, wherever
    // another write or a cut left it.
    OVERLAPPED atEnd{};
    atEnd.Offset = MAXDWORD;
    atEnd.OffsetHigh = MAXDWORD;
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!Check(WriteFile(native_, p, chunk, &written, &atEnd))) return false;
    p += written;
    size -= written;
  }
  return true;
}

std::optional<std::size_t> TFile::ReadAt(std::uint64_t offset, void* data, std::size_t size) const {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
  DWORD read = 0;
  // Reading past the end is an end, not a failure.
  if (!ReadFile(native_, data, chunk, &read, &at)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    SetErrnoFromLastError();
    return std::nullopt;
  }
  return read;
}

bool TFile::Truncate() {
  const LARGE_INTEGER start{};
  return Check(SetFilePointerEx(native_, start, nullptr, FILE_BEGIN)) && Check(SetEndOfFile(native_));
}

// The allocation size is the room the file system keeps for the file,
// whatever its end of file says.
bool TFile::Reserve(std::uint64_t length) {
  FILE_ALLOCATION_INFO room{};
  room.AllocationSize.QuadPart = static_cast<LONGLONG>(length);
  if (SetFileInformationByHandle(native_, FileAllocationInfo, &room, sizeof room)) return true;
  const DWORD error = GetLastError();
  SetErrnoFromLastError();
  if (error != ERROR_DISK_FULL && error != ERROR_HANDLE_DISK_FULL) errno = EOPNOTSUPP;
  return false;
}

bool TFile::ReleaseUnused() {
  const std::optional<std::uint64_t> size = Size();
  if (!size) return false;
  FILE_ALLOCATION_INFO room{};
  room.AllocationSize.QuadPart = static_cast<LONGLONG>(*size);
  return Check(SetFileInformationByHandle(native_, FileAllocationInfo, &room, sizeof room));
}

std::optional<std::uint64_t> TFile::Size() const {
  LARGE_INTEGER size{};
  if (!Check(GetFileSizeEx(native_, &size))) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool TFile::IsRegular() const {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileType(native_) == FILE_TYPE_DISK && Check(GetFileInformationByHandle(native_, &info)) &&
         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) ==
             0;
}

bool TFile::IsNamed(const std::filesystem::path& path) const {
  BY_HANDLE_FILE_INFORMATION open{};
  const std::optional<BY_HANDLE_FILE_INFORMATION> named = InformationOf(path);
  // The open file's volume is the one its folder lies on, since a rename
  // never leaves a volume (and wine tells no volume for a handle whose file
  // was renamed since).
  const std::filesystem::path folder = path_.has_parent_path() ? path_.parent_path() : std::filesystem::path(L".");
  const std::optional<BY_HANDLE_FILE_INFORMATION> volume = InformationOf(folder);
  return named && volume && Check(GetFileInformationByHandle(native_, &open)) &&
         volume->dwVolumeSerialNumber == named->dwVolumeSerialNumber && open.nFileIndexHigh == named->nFileIndexHigh &&
         open.nFileIndexLow == named->nFileIndexLow;
}

bool TFile::Flush() { return Check(FlushFileBuffers(native_)); }

void TFile::StartWriteBack(std::uint64_t, std::uint64_t) {}

bool TFile::Close() {
  const HANDLE handle = native_;
  native_ = NoFile();
  return Check(CloseHandle(handle));
}

bool TFile::RenameOver(const std::filesystem::path& to) {
  if (!platform::RenameOver(path_, to)) return false;
  path_ = to;
  return true;
}

TFolderLock TFolderLock::Take(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / L".chengye-lock";
  // A holder's save takes a fraction of a second; a file just closed is
  // refused for a moment as it goes; a folder that refuses the file for
  // good is an error soon.
  int deniedTries = 0;
  for (int tries = 0;; ++tries) {
    // Shared with nobody: a second open fails until the holder closes it,
    // which removes it.
    const HANDLE handle = CreateFileW(file.c_str(), DELETE, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return TFolderLock(handle);
    const DWORD error = GetLastError();
    const bool held = error == ERROR_SHARING_VIOLATION || (error == ERROR_ACCESS_DENIED && ++deniedTries < 100);
    if (!held || tries == 6000) {
      SetErrnoFromLastError();
      return TFolderLock(INVALID_HANDLE_VALUE);
    }
    Sleep(10);
  }
}

TFolderLock::TFolderLock(TFolderLock&& other) noexcept : native_(other.native_) {
  other.native_ = INVALID_HANDLE_VALUE;
}

TFolderLock::~TFolderLock() {
  if (native_ != INVALID_HANDLE_VALUE) CloseHandle(native_);
}

bool TFolderLock::Held() const { return native_ != INVALID_HANDLE_VALUE; }

bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Not MOVEFILE_COPY_ALLOWED: a rename, never a copy that could be cut
  // halfway. Through to the disk, so that the new name survives a crash.
  if (!Move(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return false;
  MoveAttributes(from, to);
  return true;
}

bool RenameNew(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING a taken name fails the move.
  if (!Move(from, to, MOVEFILE_WRITE_THROUGH)) return false;
  MoveAttributes(from, to);
  return true;
}

std::optional<std::uint64_t> FreeSpace(const std::filesystem::path& folder) {
  ULARGE_INTEGER available{};
  if (!Check(GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr))) return std::nullopt;
  return static_cast<std::uint64_t>(available.QuadPart);
}

bool RemoveFile(const std::filesystem::path& file) {
  if (!Check(DeleteFileW(file.c_str()))) return false;
  DeleteFileW(AttributeFileOf(file).c_str());
  return true;
}

std::filesystem::path PathOfName(std::string_view utf8Name) {
  std::wstring name;
  if (!utf8Name.empty()) {
    const int size = static_cast<int>(utf8Name.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8Name.data(), size, nullptr, 0);
    name.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_UTF8, 0, utf8Name.data(), size, name.data(), length);
  }
  for (wchar_t& c : name)
    if (c < 0x80 && ForbiddenInNames(static_cast<char>(c))) c = L'_';
  return name;
}

bool ForbiddenInNames(char c) { return c == '"' || c == '*' || c == '<' || c == '>' || c == '|' || c == '?'; }

TNameRule SystemNameRule() { return TNameRule::Windows; }

void ForEachFileIn(const std::filesystem::path& folder, const std::function<bool(const std::string& name)>& wanted,
                   const std::function<void(const std::string& name)>& each) {
  WIN32_FIND_DATAW entry{};
  // The basic information, without the short names Windows would look up.
  const HANDLE reading = FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                          nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (reading == INVALID_HANDLE_VALUE) return;
  std::string name;
  do {
    if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) continue;
    const int length = WideCharToMultiByte(CP_UTF8, 0, entry.cFileName, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) continue;
    name.resize(static_cast<std::size_t>(length));
    WideCharToMultiByte(CP_UTF8, 0, entry.cFileName, -1, name.data(), length, nullptr, nullptr);
    name.resize(static_cast<std::size_t>(length - 1));
    if (wanted(name)) each(name);
  } while (FindNextFileW(reading, &entry));
  FindClose(reading);
}

}  // namespace platform
