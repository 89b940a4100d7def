#pragma once
// The system's error of a failed Windows call, as the errno value the
// program's file errors are worded from (files/SystemReason): the failures
// a user can act on keep their meaning, the rest read as an input/output
// error.

namespace platform {

int ErrorNumberOf(unsigned long windowsError);
// errno = ErrorNumberOf(GetLastError()).
void SetErrnoFromLastError();

}  // namespace platform
