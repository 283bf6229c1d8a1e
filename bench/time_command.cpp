// Runs one command and reports how long it took and its peak memory, with
// as little of its own cost in the figure as a fork and an exec: what
// bench/peers.sh times every command with.
//
//   tessark_time_command RESULT SECONDS MEMORY_KB COMMAND [ARG...]
//
// Runs COMMAND with its address space capped at MEMORY_KB (0: no cap),
// kills it after SECONDS, and writes "MICROSECONDS PEAK_KB STATUS" to the
// file RESULT: STATUS is the exit status, 124 for a command that ran out of
// time (as timeout(1) says), 128 + N for one ended by signal N. Its own
// exit status is COMMAND's.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

volatile sig_atomic_t g_timed_out = 0;
pid_t g_child = -1;

extern "C" void OnAlarm(int) {
  g_timed_out = 1;
  if (g_child > 0) ::kill(g_child, SIGKILL);
}

double Now() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: tessark_time_command RESULT SECONDS MEMORY_KB COMMAND [ARG...]\n");
    return 2;
  }
  const char* result_path = argv[1];
  const long seconds = std::strtol(argv[2], nullptr, 10);
  const long long memory_kb = std::strtoll(argv[3], nullptr, 10);

  const double start = Now();
  g_child = ::fork();
  if (g_child < 0) {
    std::perror("fork");
    return 2;
  }
  if (g_child == 0) {
    if (memory_kb > 0) {
      const rlimit cap{static_cast<rlim_t>(memory_kb) * 1024,
                       static_cast<rlim_t>(memory_kb) * 1024};
      ::setrlimit(RLIMIT_AS, &cap);
    }
    ::execvp(argv[4], argv + 4);
    std::perror(argv[4]);
    ::_exit(127);
  }
  struct sigaction action {};
  action.sa_handler = &OnAlarm;
  ::sigaction(SIGALRM, &action, nullptr);
  if (seconds > 0) ::alarm(static_cast<unsigned>(seconds));
  int status = 0;
  rusage usage{};
  while (::wait4(g_child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("wait4");
      return 2;
    }
  }
  const double elapsed = Now() - start;
  ::alarm(0);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (g_timed_out) code = 124;
  std::FILE* result = std::fopen(result_path, "w");
  if (result == nullptr) {
    std::perror(result_path);
    return 2;
  }
  std::fprintf(result, "%.0f %ld %d\n", elapsed, usage.ru_maxrss, code);
  std::fclose(result);
  return code;
}
