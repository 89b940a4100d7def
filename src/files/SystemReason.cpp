/*
 * Maps error numbers to fixed wording, and codes that call for the same words share one return.
 */
#include "SystemReason.h"

#include <cerrno>
#include <cstring>

std::string SystemReason(int errorNumber) {
  // Windows' C library knows neither quotas (EDQUOT) nor busy program files
  // (ETXTBSY).
  switch (errorNumber) {
    case EACCES: return "没有权限";
    case EPERM: return "不允许这样操作";
    case EROFS: return "文件系统只读";
    case ENOSPC: return "磁盘空间不足";
#ifdef EDQUOT
    case EDQUOT: return "超出磁盘配额";
#endif
    case EFBIG: return "文件超出允许的大小";
    case ENOENT: return "文件或文件夹不存在";
    case ENOTDIR: return "路径中有一项不是文件夹";
    case EISDIR: return "这是一个文件夹";
    case EEXIST: return "已有同名的文件";
    case ENAMETOOLONG: return "文件名太长";
    case ELOOP: return "符号链接太多层";
    case EMFILE:
    case ENFILE: return "打开的文件太多";
#ifdef ETXTBSY
    // Falls through to EBUSY's text; where the macro is undefined, only this label disappears.
    case ETXTBSY:
#endif
    case EBUSY: return "文件正被占用";
    case EIO: return "读写出错";
    case ENOMEM: return "内存不足";
    // strerror may reuse its buffer, so the text is copied into the returned string at once.
    default: return std::strerror(errorNumber);
  }
}
