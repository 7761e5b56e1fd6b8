// SPDX-License-Identifier: MIT
#pragma once

// A process that runs as on a file system without unnamed files (FUSE, network file systems):
// opening with O_TMPFILE fails there with EOPNOTSUPP, so the tool falls back to a named
// temporary file. A seccomp filter makes the kernel answer so, for this process and what it
// starts, on any file system.

#include <cerrno>
#include <cstddef>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace tool_tests {

#if defined(__x86_64__)
constexpr unsigned FilterArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned FilterArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned FilterArchitecture = 0;
#endif

// Whether RefuseUnnamedFiles can work here.
[[nodiscard]] constexpr bool CanRefuseUnnamedFiles()
{
  return FilterArchitecture != 0;
}

// From now on, openat() with O_TMPFILE (what open() calls) fails with EOPNOTSUPP in this
// process and the programs it runs; false when the filter could not be installed. Only system
// calls: safe between fork and exec.
inline bool RefuseUnnamedFiles()
{
  if (!CanRefuseUnnamedFiles())
    return false;
  // Of the flags, the bit only O_TMPFILE has (O_TMPFILE includes O_DIRECTORY).
  constexpr unsigned TmpFileBit = O_TMPFILE & ~O_DIRECTORY;
  // openat(folder, path, flags, mode): the low half of its third argument, on a little-endian
  // machine.
  constexpr unsigned Flags = offsetof(seccomp_data, args) + 2 * sizeof(__u64);
  sock_filter Program[] = {
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, FilterArchitecture, 0, 4),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 2),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, Flags),
    BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, TmpFileBit, 1, 0),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
  };
  const sock_fprog Filter{static_cast<unsigned short>(sizeof Program / sizeof Program[0]), Program};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
         && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &Filter) == 0;
}

} // namespace tool_tests
