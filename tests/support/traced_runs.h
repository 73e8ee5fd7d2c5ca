// A built program run under strace: once to list the file calls it makes, then once per
// call with that call failing (strace's fault injection) or the program killed there. The
// program reads what it is told from a file on standard input, so that every run makes the
// same calls. Under `make test` a fault sweep tries each kind of call once each way;
// `make faults` (ZQ_FAULT_ROUNDS set) every call in turn.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/plain_user.h"

namespace zq::test {

struct Ran {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string errors;
};

// `program` with `arguments` run in `dir` under `wrapper` (none, or strace's), as `user`
// when given (run as root): standard input the file `input` in `dir`, standard output
// /dev/null, standard error kept.
inline Ran RunWrapped(const std::filesystem::path& dir, const std::vector<std::string>& wrapper,
                      const std::vector<std::string>& command, const std::string& input,
                      const PlainUser* user = nullptr) {
  const std::filesystem::path errorsFile = dir / "stderr.txt";
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    const int in = ::open(input.c_str(), O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    const int errors = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || errors < 0) ::_exit(122);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(errors, STDERR_FILENO);
    if (user != nullptr && ::geteuid() == 0 && !Become(*user)) ::_exit(123);
    // The leak check cannot run under a tracer, and would end a sanitized program with 1.
    if (!wrapper.empty()) {
      const char* options = std::getenv("ASAN_OPTIONS");
      const std::string more = std::string(options ? options : "") + ":detect_leaks=0";
      ::setenv("ASAN_OPTIONS", more.c_str(), 1);
    }
    std::vector<std::string> arguments = wrapper;
    arguments.insert(arguments.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(121);
  }
  int raw = 0;
  ::waitpid(child, &raw, 0);
  Ran ran;
  ran.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  std::ifstream in(errorsFile, std::ios::binary);
  ran.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  in.close();
  std::filesystem::remove(errorsFile);
  return ran;
}

// One file call of a run: its system call, which of that call's invocations it is, and
// the line strace wrote for it.
struct Call {
  std::string name;
  int number;
  std::string line;
};

// The calls a file's write, read, lock or rename makes.
inline const char* const kFileCalls =
    "openat,read,write,close,fstat,newfstatat,fcntl,fsync,rename,unlink,getdents64,"
    "ftruncate,fchmod,fchown,lseek";

// The faults each call is given in turn.
inline const std::vector<std::string> kCallFaults = {"error=EIO", "error=ENOSPC", "error=EDQUOT",
                                                     "error=EINTR", "signal=KILL"};

// The wrapper that writes every file call of the run into `trace`.
inline std::vector<std::string> ListingCalls(const std::filesystem::path& trace) {
  return {"strace", "-f", "-qq", "-o", trace.string(), "-e", std::string("trace=") + kFileCalls};
}

// The wrapper that makes `call` fail with `fault` (one of kCallFaults).
inline std::vector<std::string> FailingAt(const Call& call, const std::string& fault) {
  return {"strace",
          "-f",
          "-qq",
          "-o",
          "/dev/null",
          "-e",
          "trace=" + call.name,
          "-e",
          "inject=" + call.name + ":" + fault + ":when=" + std::to_string(call.number)};
}

// Every call in a trace ListingCalls wrote, numbered as strace's `when` counts them.
inline std::vector<Call> CallsIn(const std::filesystem::path& trace) {
  std::ifstream in(trace);
  const std::regex call(R"(^(?:\d+\s+)?([a-z0-9_]+)\()");
  std::map<std::string, int> seen;
  std::vector<Call> calls;
  for (std::string line; std::getline(in, line);) {
    std::smatch found;
    if (!std::regex_search(line, found, call)) continue;
    const std::string name = found[1];
    calls.push_back({name, ++seen[name], line});
  }
  return calls;
}

// Whether the whole sweep runs (make faults) or one failure of each kind of call.
inline bool WholeSweep() {
  return std::getenv("ZQ_FAULT_ROUNDS") != nullptr;
}

}  // namespace zq::test
