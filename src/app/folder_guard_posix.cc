#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "app/folder_guard.h"

namespace brimvale {

namespace {

// The child: deaf to the signals that end the program (Ctrl+C reaches the whole foreground
// process group), holding no descriptor of the parent's but the pipe, waiting for its end.
[[noreturn]] void Guard(const std::filesystem::path& folder, int pipe_read) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(signal_number, SIG_IGN);
  const int null = ::open("/dev/null", O_RDWR);
  for (int standard = 0; standard <= 2; ++standard) {
    if (null >= 0) ::dup2(null, standard);
  }
  const long highest = ::sysconf(_SC_OPEN_MAX);
  for (int fd = 3; fd < (highest > 0 && highest < 65536 ? highest : 1024); ++fd) {
    if (fd != pipe_read) ::close(fd);
  }
  char byte = 0;
  while (true) {
    const ssize_t got = ::read(pipe_read, &byte, 1);
    if (got == 0 || (got < 0 && errno != EINTR)) break;
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  ::_exit(0);
}

}  // namespace

FolderGuard::FolderGuard(const std::filesystem::path& folder) : folder_(folder) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[1]);
    Guard(folder_, fds[0]);
  }
  ::close(fds[0]);
  if (child < 0) {
    ::close(fds[1]);
    return;
  }
  pipe_write_ = fds[1];
  child_ = child;
}

FolderGuard::~FolderGuard() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  if (pipe_write_ >= 0) ::close(pipe_write_);
  if (child_ > 0) {
    while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace brimvale
