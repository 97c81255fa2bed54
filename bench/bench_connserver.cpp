/* The round trip of a forwarded call through a child of the connection
 * server beside the physical bound of one receive and one send:
 *   Forwarded: ZELVO_GET_SPEED (u32 1045 out, u32 0 and u16 back) from a
 *              client of a child server that ZelvoConnServer (started here
 *              as the master, on the simulated library) forked for the
 *              probe, with the probe open;
 *   Echo:      the same byte counts against a loopback TCP responder in this
 *              process that answers each 4-byte request with 6 bytes.
 * Repeated, with the median. Goal: Forwarded <= 2.0 x Echo.
 * And the bulk read, against its two parts measured in the same run:
 *   ForwardedReadMemEx: ZELVO_READ_MEM_EX of 64 KiB of the target's RAM
 *              through the same child;
 *   InProcessReadMemEx: ZELVO_ReadMemEx of the same 64 KiB, the library
 *              loaded into this process;
 *   Transfer64K: a 16-byte request and 64 KiB + 8 bytes back over loopback
 *              TCP.
 * Goal: ForwardedReadMemEx <= 1.3 x (InProcessReadMemEx + Transfer64K).
 * The master needs 127.0.0.1:19700: run the benchmark in a network
 * namespace of its own,
 *   tests/support/netns_run.sh build-bench/bin/bench_connserver
 */
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ZELVO_API.h"

namespace {

constexpr uint32_t RAM = 0x20000000u;
constexpr uint32_t BULK = 65536u;

std::string BinDir() {
  char ac[4096];
  ssize_t n = readlink("/proc/self/exe", ac, sizeof(ac) - 1);
  std::string s(ac, n > 0 ? (size_t)n : 0);
  return s.substr(0, s.find_last_of('/'));
}

int Connect(int Port) {
  for (int i = 0; i < 500; ++i) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)Port);
    a.sin_addr.s_addr = htonl(0x7F000001);
    if (connect(s, (sockaddr*)&a, sizeof(a)) == 0) {
      int On = 1;
      setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &On, sizeof(On));
      return s;
    }
    close(s);
    usleep(10000);
  }
  return -1;
}

bool ReadAll(int s, void* p, size_t n) {
  for (size_t Done = 0; Done < n;) {
    ssize_t r = recv(s, (char*)p + Done, n - Done, 0);
    if (r <= 0) {
      return false;
    }
    Done += (size_t)r;
  }
  return true;
}

bool WriteAll(int s, const void* p, size_t n) { return send(s, p, n, MSG_NOSIGNAL) == (ssize_t)n; }

/* Reads the server's connection-info string and sends a client's. */
bool Hello(int s) {
  for (char c = 1; c != 0;) {
    if (!ReadAll(s, &c, 1)) {
      return false;
    }
  }
  static const char acMine[] = "ConnType=1;Proc=bench_connserver;Ver=96400;AppType=5";
  return WriteAll(s, acMine, sizeof(acMine));
}

/* An API reply's leading 0 after the callback messages (output strings). */
bool ReplyStart(int s) {
  for (;;) {
    uint32_t Code = 0, Size = 0;
    if (!ReadAll(s, &Code, 4)) {
      return false;
    }
    if (Code == 0) {
      return true;
    }
    if (Code > 4 || !ReadAll(s, &Size, 4)) {
      return false;
    }
    std::string sSkip(Size, '\0');
    if (Size > 0 && !ReadAll(s, &sSkip[0], Size)) {
      return false;
    }
  }
}

struct MASTER {
  pid_t Pid = -1;
  int Child = -1;  /* a client of the child, with the probe open */
  bool Start() {
    std::string sExe = BinDir() + "/ZelvoConnServer";
    Pid = fork();
    if (Pid == 0) {
      unsetenv("SIMPROBE_TRACE");
      unsetenv("SIMPROBE_CONFIG");  /* the built-in probe 123456 */
      int Null = open("/dev/null", O_WRONLY);
      dup2(Null, 1);
      execl(sExe.c_str(), sExe.c_str(), (char*)nullptr);
      _exit(127);
    }
    int m = Connect(19700);
    if (m < 0 || !Hello(m)) {
      return false;
    }
    static const char acRequest[] = "\0\0\0\0USB=123456";
    uint32_t Status = 1, Port = 0;
    if (!WriteAll(m, acRequest, sizeof(acRequest)) || !ReadAll(m, &Status, 4) || !ReadAll(m, &Port, 4) || Status != 0) {
      return false;
    }
    close(m);
    Child = Connect((int)Port);
    uint32_t Open = 1000, Size = 1;
    return Child >= 0 && Hello(Child) && WriteAll(Child, &Open, 4) && ReplyStart(Child) && ReadAll(Child, &Size, 4) &&
           Size == 0;
  }
  /* ZELVO_CONNECT: the target, for memory calls */
  bool ConnectTarget() {
    uint32_t Cmd = 1006;
    int32_t Result = -1;
    return WriteAll(Child, &Cmd, 4) && ReplyStart(Child) && ReadAll(Child, &Result, 4) && Result == 0;
  }
  ~MASTER() {
    if (Child >= 0) {
      close(Child);
    }
    if (Pid > 0) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);  /* its child ends with its back channel */
    }
  }
};

/* A loopback TCP responder in this process that answers each request of
 * ReqSize bytes with Reply; c is the client's socket. */
struct LOOPBACK {
  int l = -1;
  int c = -1;
  std::thread Responder;
  LOOPBACK(size_t ReqSize, std::vector<uint8_t> Reply) {
    l = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F000001);
    socklen_t Len = sizeof(a);
    bind(l, (sockaddr*)&a, sizeof(a));
    listen(l, 1);
    getsockname(l, (sockaddr*)&a, &Len);
    Responder = std::thread([this, ReqSize, Reply] {
      int s = accept(l, nullptr, nullptr);
      int On = 1;
      setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &On, sizeof(On));
      std::vector<uint8_t> Req(ReqSize);
      while (ReadAll(s, Req.data(), ReqSize) && WriteAll(s, Reply.data(), Reply.size())) {
      }
      close(s);
    });
    c = Connect(ntohs(a.sin_port));
  }
  ~LOOPBACK() {
    close(c);
    Responder.join();
    close(l);
  }
};

void BM_Forwarded(benchmark::State& State) {
  MASTER m;
  if (!m.Start()) {
    State.SkipWithError("no connection server (is 127.0.0.1:19700 free? see the file's head)");
    return;
  }
  const uint32_t Cmd = 1045;
  for (auto _ : State) {
    uint16_t Speed = 0;
    if (!WriteAll(m.Child, &Cmd, 4) || !ReplyStart(m.Child) || !ReadAll(m.Child, &Speed, 2)) {
      State.SkipWithError("the call failed");
      return;
    }
    benchmark::DoNotOptimize(Speed);
  }
}
BENCHMARK(BM_Forwarded)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();

void BM_Echo(benchmark::State& State) {
  LOOPBACK Echo(4, {0, 0, 0, 0, 0xA0, 0x0F});
  const uint32_t Cmd = 1045;
  for (auto _ : State) {
    uint8_t ab[6];
    if (!WriteAll(Echo.c, &Cmd, 4) || !ReadAll(Echo.c, ab, 6)) {
      State.SkipWithError("the echo failed");
      break;
    }
  }
}
BENCHMARK(BM_Echo)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();

void BM_ForwardedReadMemEx(benchmark::State& State) {
  MASTER m;
  if (!m.Start() || !m.ConnectTarget()) {
    State.SkipWithError("no connection server (is 127.0.0.1:19700 free? see the file's head)");
    return;
  }
  const uint32_t aReq[4] = {1009, RAM, BULK, 0};
  std::vector<uint8_t> Buf(BULK);
  for (auto _ : State) {
    int32_t Result = 0;
    if (!WriteAll(m.Child, aReq, sizeof(aReq)) || !ReplyStart(m.Child) || !ReadAll(m.Child, &Result, 4) ||
        Result != (int32_t)BULK || !ReadAll(m.Child, Buf.data(), BULK)) {
      State.SkipWithError("the call failed");
      return;
    }
  }
  State.SetBytesProcessed((int64_t)State.iterations() * BULK);
}
BENCHMARK(BM_ForwardedReadMemEx)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();

void BM_InProcessReadMemEx(benchmark::State& State) {
  unsetenv("SIMPROBE_TRACE");
  unsetenv("SIMPROBE_CONFIG");
  void* h = dlopen((BinDir() + "/libZelvo_x64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  auto pfSelect = h ? reinterpret_cast<ZELVO_PF_EMU_SelectByUSBSN*>(dlsym(h, "ZELVO_EMU_SelectByUSBSN")) : nullptr;
  auto pfOpen = h ? reinterpret_cast<ZELVO_PF_Open*>(dlsym(h, "ZELVO_Open")) : nullptr;
  auto pfConnect = h ? reinterpret_cast<ZELVO_PF_Connect*>(dlsym(h, "ZELVO_Connect")) : nullptr;
  auto pfRead = h ? reinterpret_cast<ZELVO_PF_ReadMemEx*>(dlsym(h, "ZELVO_ReadMemEx")) : nullptr;
  auto pfClose = h ? reinterpret_cast<ZELVO_PF_Close*>(dlsym(h, "ZELVO_Close")) : nullptr;
  if (pfSelect == nullptr || pfOpen == nullptr || pfConnect == nullptr || pfRead == nullptr || pfClose == nullptr ||
      pfSelect(123456) != 0 || pfOpen() != nullptr || pfConnect() != 0) {
    State.SkipWithError("the library beside the benchmark does not open its probe");
    return;
  }
  std::vector<uint8_t> Buf(BULK);
  for (auto _ : State) {
    if (pfRead(RAM, BULK, Buf.data(), 0) != (int)BULK) {
      State.SkipWithError("the read failed");
      break;
    }
  }
  pfClose();
  State.SetBytesProcessed((int64_t)State.iterations() * BULK);
}
BENCHMARK(BM_InProcessReadMemEx)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();

void BM_Transfer64K(benchmark::State& State) {
  LOOPBACK Peer(16, std::vector<uint8_t>(8 + BULK, 0x5A));
  const uint32_t aReq[4] = {1009, RAM, BULK, 0};
  std::vector<uint8_t> Buf(8 + BULK);
  for (auto _ : State) {
    if (!WriteAll(Peer.c, aReq, sizeof(aReq)) || !ReadAll(Peer.c, Buf.data(), Buf.size())) {
      State.SkipWithError("the transfer failed");
      break;
    }
  }
  State.SetBytesProcessed((int64_t)State.iterations() * BULK);
}
BENCHMARK(BM_Transfer64K)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace
