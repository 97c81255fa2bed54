/* ZelvoQuorlLogger's logging loop against its two bounds: the logger run as
 * a test rig runs it, writing the simulated library's counting stream (one
 * up channel, 1 MiB per read) to a file in the page cache (/dev/shm) until
 * the file holds 256 MiB; and, in this process, the library's raw
 * QUORLTERMINAL_Read rate of the same stream into memory. The logger's own
 * pace is 1 MiB per 2 ms (about 500 MiB/s); the goal is 0.8 of the lower of
 * that and the raw rate. Each run prints both figures; the end prints their
 * medians and the ratio.
 *
 *   build/bin/bench_quorllogger [runs]     (default 5)
 */
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PROBE.h"

namespace {

constexpr uint32_t kRead = 1u << 20;
constexpr uint64_t kTotal = 256ull << 20;
constexpr double kPaceMiBs = 1000.0 / 2.0;  /* 1 MiB every 2 ms */

using Clock = std::chrono::steady_clock;

double _Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double _Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

/* A device with room for a ring of 2 MiB; each read moves the probe clock
 * by one period, in which the stream brings 1 MiB. */
void _WriteConfig(const std::string& sPath) {
  std::ofstream(sPath) << R"({"library": {"mru_devices": ["BENCH-CM4F"]}, "probes": [{"serial": 123456}],
  "devices": [{"name": "BENCH-CM4F", "core_id": 234881279, "ram": ["0x20000000", 4194304]}],
  "targets": {"board": {"core": "virtual", "sampling": {"advance_per_read_us": 1000},
    "activities": [{"kind": "quorl_terminal", "ram": ["0x20000000", 3145728], "period_us": 1000,
      "up": [{"name": "Terminal", "size": 64},
             {"name": "Data", "size": 2097152, "stream": {"bytes_per_period": 1048576}}],
      "down": [{"name": "Terminal", "size": 16}]}]}}})";
}

/* The raw rate: 256 MiB through 1 MiB reads into one buffer, in MiB/s;
 * negative when the session does not come up. */
void _OnError(const char* sText) { fprintf(stderr, "library: %s\n", sText); }

double _RawRate() {
  if (ZELVO_OpenEx(nullptr, _OnError) != nullptr || VEZOREVI_ExecCommand("device = BENCH-CM4F", nullptr, 0) < 0 ||
      VEZOREVI_Connect() != 0 || ZELVO_QUORLTERMINAL_Control(0, nullptr) < 0) {
    VEZOREVI_Close();
    return -1;
  }
  int Count = -2;
  for (int i = 0; i < 100000 && Count == -2; ++i) {
    uint32_t Up = 0;
    Count = ZELVO_QUORLTERMINAL_Control(3, &Up);
  }
  std::vector<uint8_t> Buf(kRead);
  uint64_t Got = 0;
  double s = -1;
  if (Count >= 2) {
    auto t0 = Clock::now();
    while (Got < kTotal) {
      int r = ZELVO_QUORLTERMINAL_Read(1, Buf.data(), kRead);
      if (r < 0) {
        break;
      }
      Got += (uint64_t)r;
    }
    s = _Seconds(t0);
  }
  VEZOREVI_Close();
  return Got >= kTotal ? (double)Got / (1 << 20) / s : -1;
}

off_t _SizeOf(const std::string& sPath) {
  struct stat st;
  return stat(sPath.c_str(), &st) == 0 ? st.st_size : -1;
}

/* Checks a few bytes of the log: byte k is k & 0xFF. */
bool _Counts(const std::string& sPath, off_t Size) {
  FILE* pf = fopen(sPath.c_str(), "rb");
  if (pf == nullptr) {
    return false;
  }
  bool Ok = true;
  for (off_t At : {(off_t)0, (off_t)12345, Size / 2 + 77, Size - 1}) {
    uint8_t b = 0;
    Ok = Ok && fseeko(pf, At, SEEK_SET) == 0 && fread(&b, 1, 1, pf) == 1 && b == (uint8_t)At;
  }
  fclose(pf);
  return Ok;
}

/* The logger's rate in MiB/s from the first bytes in its file until it
 * holds 256 MiB; negative on failure. The last rate line it printed goes
 * to *psLine. */
double _LoggerRate(const std::string& sProgram, const std::string& sDir, std::string* psLine) {
  const std::string sLog = sDir + "/out.log", sOut = sDir + "/stdout.txt";
  unlink(sLog.c_str());
  int aIn[2];
  if (pipe(aIn) != 0) {
    return -1;
  }
  pid_t Pid = fork();
  if (Pid == 0) {
    int fd = open(sOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(aIn[0], 0);
    dup2(fd, 1);
    dup2(fd, 2);
    close(aIn[1]);
    execl(sProgram.c_str(), sProgram.c_str(), "-Device", "BENCH-CM4F", "-if", "SWD", "-Speed", "4000",
          "-QuorlChannel", "1", sLog.c_str(), (char*)nullptr);
    _exit(127);
  }
  close(aIn[0]);
  const timespec Nap = {0, 200000};
  off_t First = -1, Size = -1;
  Clock::time_point t0;
  auto Start = Clock::now();
  while (_Seconds(Start) < 120) {
    Size = _SizeOf(sLog);
    if (First < 0 && Size > 0) {
      First = Size;
      t0 = Clock::now();
    }
    if (Size >= (off_t)kTotal || waitpid(Pid, nullptr, WNOHANG) == Pid) {
      break;
    }
    nanosleep(&Nap, nullptr);
  }
  double s = First >= 0 ? _Seconds(t0) : 0;
  (void)!write(aIn[1], "q", 1);  /* the key that ends the logging */
  close(aIn[1]);
  int Status = -1;
  for (int i = 0; i < 3000 && waitpid(Pid, &Status, WNOHANG) == 0; ++i) {
    nanosleep(&Nap, nullptr);
    Status = -1;
  }
  if (Status == -1) {
    kill(Pid, SIGKILL);
    waitpid(Pid, &Status, 0);
  }
  std::ifstream In(sOut);
  std::stringstream ss;
  ss << In.rdbuf();
  std::string sText = ss.str();
  size_t At = sText.rfind("Transfer rate:");
  *psLine = At == std::string::npos ? "" : sText.substr(At, sText.find_first_of("\r\n", At) - At);
  off_t End = _SizeOf(sLog);
  bool Ok = WIFEXITED(Status) && WEXITSTATUS(Status) == 0 && Size >= (off_t)kTotal && _Counts(sLog, End);
  if (!Ok) {
    fprintf(stderr, "logger run failed (status %d, %lld bytes):\n%s\n", Status, (long long)Size, sText.c_str());
  }
  unlink(sLog.c_str());
  return Ok ? (double)(Size - First) / (1 << 20) / s : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int Runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  char acExe[4096];
  ssize_t n = readlink("/proc/self/exe", acExe, sizeof(acExe) - 1);
  if (n <= 0) {
    return 1;
  }
  acExe[n] = '\0';
  std::string sProgram = acExe;
  sProgram = sProgram.substr(0, sProgram.rfind('/')) + "/ZelvoQuorlLogger";
  char acDir[] = "/dev/shm/bench_quorllogger_XXXXXX";
  if (mkdtemp(acDir) == nullptr) {
    perror("mkdtemp");
    return 1;
  }
  const std::string sDir = acDir;
  _WriteConfig(sDir + "/simprobe.json");
  setenv("SIMPROBE_CONFIG", (sDir + "/simprobe.json").c_str(), 1);
  setenv("XDG_CONFIG_HOME", sDir.c_str(), 1);
  unsetenv("SIMPROBE_TRACE");
  std::vector<double> Raw, Logger;
  int Result = 0;
  printf("run  raw read MiB/s  logger MiB/s  logger's last rate line\n");
  for (int i = 0; i < Runs && Result == 0; ++i) {
    std::string sLine;
    double r = _RawRate();
    double l = r > 0 ? _LoggerRate(sProgram, sDir, &sLine) : -1;
    if (r <= 0 || l <= 0) {
      fprintf(stderr, "run %d failed\n", i + 1);
      Result = 1;
      break;
    }
    Raw.push_back(r);
    Logger.push_back(l);
    printf("%3d  %14.1f  %12.1f  %s\n", i + 1, r, l, sLine.c_str());
  }
  if (Result == 0) {
    double r = _Median(Raw), l = _Median(Logger), Bound = std::min(kPaceMiBs, r);
    printf("median: raw %.1f MiB/s, logger %.1f MiB/s; bound %.1f MiB/s; logger / bound %.2f (goal 0.80)\n", r, l,
           Bound, l / Bound);
  }
  std::string sRm = "rm -rf '" + sDir + "'";
  (void)!system(sRm.c_str());
  return Result;
}
