// Test support: a seccomp filter that answers chosen system calls with an error, as an older
// kernel or a sandbox whose profile predates the calls does. A filter cannot be lifted again, so
// it is installed in a child process (support/child.h), which it then holds with all its children.
#pragma once

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace test_support {

struct Refusals {
  int openat2 = 0;    // the errno that openat2 answers (ENOSYS: before Linux 5.6; EPERM: a sandbox)
  int statx = 0;      // the errno that statx answers (ENOSYS: before Linux 4.11)
  int getrandom = 0;  // the errno that getrandom answers (ENOSYS: before Linux 3.17)
  int pidfd_open = 0;            // the errno that pidfd_open answers (ENOSYS: before Linux 5.3)
  bool rename_exchange = false;  // renameat2 with RENAME_EXCHANGE answers EINVAL (NFS, SMB, FUSE)
};

// The kernels and sandboxes without openat2 that the file work must meet as with it.
struct WithoutOpenat2 {
  const char* label;
  Refusals refusals;
};
inline constexpr WithoutOpenat2 kWithoutOpenat2[] = {
    {"openat2 answered ENOSYS", {.openat2 = ENOSYS}},
    {"openat2 answered EPERM", {.openat2 = EPERM}},
    {"openat2 and statx answered ENOSYS", {.openat2 = ENOSYS, .statx = ENOSYS}},
    {"openat2, statx and getrandom answered EPERM",
     {.openat2 = EPERM, .statx = EPERM, .getrandom = EPERM}},
};

// In a child: from now on the calls of `refusals` fail as it says; every other call runs. False
// when the system refuses the filter.
inline bool refuse_syscalls(const Refusals& refusals) {
  constexpr std::uint32_t kAllow = SECCOMP_RET_ALLOW;
  const auto answer = [](int error) {
    return SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA);
  };
  std::vector<sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, kAllow),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  const auto refuse = [&](long call, int error) {
    if (error == 0) return;
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, answer(error)));
  };
  refuse(SYS_openat2, refusals.openat2);
  refuse(SYS_statx, refusals.statx);
  refuse(SYS_getrandom, refusals.getrandom);
  refuse(SYS_pidfd_open, refusals.pidfd_open);
  if (refusals.rename_exchange) {
    // Last, as it loads the flags (the low half of the fifth argument) over the call's number.
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 3));
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                               offsetof(seccomp_data, args) + 4 * sizeof(std::uint64_t)));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, RENAME_EXCHANGE, 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, answer(EINVAL)));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, kAllow));
  const sock_fprog filter{.len = static_cast<unsigned short>(program.size()),
                          .filter = program.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

}  // namespace test_support
