/* Remote memory reads through the remote server's LAN protocol beside
 * direct library calls, all against the simulated probe library:
 *   Direct:  VEZOREVI_ReadMem through the suite's binding, in this process;
 *   Cmd3:    a client of its own (below) reading with command 3, a 245
 *            request of form 1 and its answer, from ZelvoRemoteServerCL
 *            started as a child on 127.0.0.1;
 *   Cmd7:    the same read through command 7 (the firmware-command parser);
 *   Bound:   the same client against a responder in this process that
 *            answers each request with as many pre-encoded bytes: the socket
 *            traffic without the server's work.
 * Block sizes 256 B, 4 KiB and 65534 B, repeated, with min and median. Goal:
 * at 65534 B Cmd3 reaches at least half of Bound.
 *
 * The tunnel's encrypted transport beside the plain one, over a loopback
 * connection whose other end sends back as many bytes as it received:
 *   Plain:     RSRV_Send of 64 KiB and RSRV_Recv of the 64 KiB answer;
 *   Encrypted: the same with RSRV_SendEncrypted and RSRV_RecvEncrypted;
 *   Keystream: CRYPTO_CIPHER_Encrypt per 16-byte block for those 128 KiB;
 *   StreamSetup: the set-up of one encrypted connection's stream (challenge
 *              answer and key, PBKDF2 with 10000 rounds, and the keystream).
 * Goal: Encrypted <= 1.25 x (Plain + Keystream). */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CRYPTO.h"
#include "CRYPTO_AES.h"
#include "PROBEDLL.h"
#include "RSRV_Session.h"
#include "RSRV_Tunnel.h"

namespace {

constexpr uint32_t kRAM = 0x20000000;
constexpr uint8_t kStart = 0x5A;  /* the protocol's scrambler start value */

std::string BinDir() {
  char ac[4096];
  ssize_t n = readlink("/proc/self/exe", ac, sizeof(ac) - 1);
  std::string s(ac, n > 0 ? (size_t)n : 0);
  return s.substr(0, s.find_last_of('/'));
}

/*********************************************************************
 * The client: its own scrambler, its own framing
 */
void Encode(uint8_t* p, size_t n) {
  uint8_t Prev = kStart;
  for (size_t i = 0; i < n; i++) {
    uint8_t In = p[i];
    p[i] = In ^ Prev;
    Prev = In;
  }
}

void Decode(uint8_t* p, size_t n) {
  uint8_t Prev = kStart;
  for (size_t i = 0; i < n; i++) {
    Prev = p[i] ^ Prev;
    p[i] = Prev;
  }
}

bool SendAll(int s, const void* p, size_t n) {
  const char* c = static_cast<const char*>(p);
  while (n > 0) {
    ssize_t r = send(s, c, n, MSG_NOSIGNAL);
    if (r <= 0) {
      return false;
    }
    c += r;
    n -= (size_t)r;
  }
  return true;
}

bool RecvAll(int s, void* p, size_t n) {
  char* c = static_cast<char*>(p);
  while (n > 0) {
    ssize_t r = recv(s, c, n, 0);
    if (r <= 0) {
      return false;
    }
    c += r;
    n -= (size_t)r;
  }
  return true;
}

int Connect(int Port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  int One = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &One, sizeof(One));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons((uint16_t)Port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    close(s);
    return -1;
  }
  uint8_t ab[4 + 256];
  if (!RecvAll(s, ab, 4) || !RecvAll(s, ab + 4, ab[3]) || ab[0] != 0) {
    close(s);
    return -1;
  }
  return s;
}

void ReadRequest(uint8_t* p, uint32_t Addr, uint32_t n) {
  p[0] = 245;
  p[1] = 1;
  std::memcpy(p + 2, &Addr, 4);
  std::memcpy(p + 6, &n, 4);
}

/* Command 3 with a 245 request for n bytes: the n bytes, decoded. */
bool ReadCmd3(int s, uint32_t Addr, uint32_t n, std::vector<uint8_t>& Buf) {
  uint8_t ab[15] = {3, 10, 0, (uint8_t)((n + 1) & 0xFF), (uint8_t)((n + 1) >> 8)};
  ReadRequest(ab + 5, Addr, n);
  Encode(ab + 5, 10);
  Buf.resize(2 + 1 + n);
  if (!SendAll(s, ab, sizeof(ab)) || !RecvAll(s, Buf.data(), Buf.size())) {
    return false;
  }
  Decode(Buf.data() + 2, n + 1);
  return Buf[2] == 0;
}

/* Command 7 with the same request: status and data come unscrambled. */
bool ReadCmd7(int s, uint32_t Addr, uint32_t n, std::vector<uint8_t>& Buf) {
  uint8_t ab[11] = {7};
  ReadRequest(ab + 1, Addr, n);
  Buf.resize(1 + n);
  return SendAll(s, ab, sizeof(ab)) && RecvAll(s, Buf.data(), Buf.size()) && Buf[0] == 0;
}

/*********************************************************************
 * Peers: the server program as a child, the trivial responder
 */
int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  socklen_t Len = sizeof(a);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &Len);
  close(s);
  return ntohs(a.sin_port);
}

struct SERVER {
  pid_t Pid = -1;
  int   StdinFd = -1;
  int   Port = 0;
  int   Keeper = -1;  /* a session kept open, so that the cycle (and the open probe) lasts */
  std::string sDir;

  bool Start() {
    char acDir[] = "/tmp/bench_remoteserver_XXXXXX";
    if (mkdtemp(acDir) == nullptr) {
      return false;
    }
    sDir = acDir;
    Port = FreePort();
    int aFd[2];
    if (pipe(aFd) != 0) {
      return false;
    }
    std::string sProgram = BinDir() + "/ZelvoRemoteServerCL";
    std::string sPort = std::to_string(Port);
    Pid = fork();
    if (Pid == 0) {
      dup2(aFd[0], 0);
      close(aFd[1]);
      int Null = open("/dev/null", O_WRONLY);
      dup2(Null, 1);
      if (chdir(sDir.c_str()) != 0) {
        _exit(127);
      }
      unsetenv("SIMPROBE_TRACE");
      unsetenv("SIMPROBE_CONFIG");
      execl(sProgram.c_str(), sProgram.c_str(), "-Port", sPort.c_str(), (char*)nullptr);
      _exit(127);
    }
    close(aFd[0]);
    StdinFd = aFd[1];
    for (int i = 0; i < 500 && Keeper < 0; i++) {  /* the listener is up within 5 s */
      Keeper = Connect(Port);
      usleep(10000);
    }
    return Keeper >= 0;
  }
  void Stop() {
    if (Pid > 0) {
      close(Keeper);
      if (write(StdinFd, "q", 1) != 1) {
        kill(Pid, SIGKILL);
      }
      waitpid(Pid, nullptr, 0);
      close(StdinFd);
      std::string sCmd = "rm -rf '" + sDir + "'";
      if (system(sCmd.c_str()) != 0) {
        fprintf(stderr, "cannot remove %s\n", sDir.c_str());
      }
      Pid = -1;
    }
  }
};

/* Answers each 15-byte command-3 request with 2 + 1 + n pre-encoded bytes. */
struct RESPONDER {
  int Listener = -1;
  int Port = 0;
  std::thread Thread;

  bool Start() {
    Listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Len = sizeof(a);
    if (bind(Listener, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(Listener, 4) != 0) {
      return false;
    }
    getsockname(Listener, reinterpret_cast<sockaddr*>(&a), &Len);
    Port = ntohs(a.sin_port);
    Thread = std::thread([this] { Serve(); });
    return true;
  }
  void Serve() {
    for (;;) {
      int c = accept(Listener, nullptr, nullptr);
      if (c < 0) {
        return;
      }
      int One = 1;
      setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &One, sizeof(One));
      uint8_t abGreeting[5] = {0, 0x29, 0xA0, 1, 0};
      SendAll(c, abGreeting, sizeof(abGreeting));
      std::vector<uint8_t> Reply;
      uint8_t ab[15];
      while (RecvAll(c, ab, sizeof(ab))) {
        uint32_t r = ab[3] | (uint32_t)ab[4] << 8;
        if (Reply.size() != 2 + r) {
          Reply.assign(2 + r, 0);
          Reply[0] = (uint8_t)(r & 0xFF);
          Reply[1] = (uint8_t)(r >> 8);
          Encode(Reply.data() + 2, r);
        }
        if (!SendAll(c, Reply.data(), Reply.size())) {
          break;
        }
      }
      close(c);
    }
  }
  void Stop() {
    shutdown(Listener, SHUT_RDWR);
    close(Listener);
    if (Thread.joinable()) {
      Thread.join();
    }
  }
};

SERVER _Server;
RESPONDER _Responder;
bool _Direct = false;

void Setup() {
  static bool Done = false;
  if (Done) {
    return;
  }
  Done = true;
  unsetenv("SIMPROBE_TRACE");
  unsetenv("SIMPROBE_CONFIG");
  _Direct = PROBEDLL_Load(0) != PROBEDLL_LOAD_NOT_FOUND && VEZOREVI_OpenEx(nullptr, nullptr) == nullptr &&
            VEZOREVI_Connect() == 0;
  if (!_Server.Start()) {
    fprintf(stderr, "cannot start %s/ZelvoRemoteServerCL\n", BinDir().c_str());
  }
  _Responder.Start();
  atexit([] {
    _Server.Stop();
    _Responder.Stop();
  });
}

void Direct(benchmark::State& State) {
  Setup();
  uint32_t n = (uint32_t)State.range(0);
  std::vector<uint8_t> Buf(n);
  if (!_Direct) {
    State.SkipWithError("cannot open the simulated library");
    return;
  }
  for (auto _ : State) {
    if (VEZOREVI_ReadMem(kRAM, n, Buf.data()) != 0) {
      State.SkipWithError("ReadMem failed");
      break;
    }
  }
  State.SetBytesProcessed((int64_t)State.iterations() * n);
}

template <bool (*Read)(int, uint32_t, uint32_t, std::vector<uint8_t>&)>
void Remote(benchmark::State& State, int Port) {
  uint32_t n = (uint32_t)State.range(0);
  int s = Connect(Port);
  if (s < 0) {
    State.SkipWithError("cannot connect");
    return;
  }
  std::vector<uint8_t> Buf;
  for (auto _ : State) {
    if (!Read(s, kRAM, n, Buf)) {
      State.SkipWithError("read failed");
      break;
    }
  }
  State.SetBytesProcessed((int64_t)State.iterations() * n);
  close(s);
}

void Cmd3(benchmark::State& State) {
  Setup();
  Remote<ReadCmd3>(State, _Server.Port);
}

void Cmd7(benchmark::State& State) {
  Setup();
  Remote<ReadCmd7>(State, _Server.Port);
}

void Bound(benchmark::State& State) {
  Setup();
  Remote<ReadCmd3>(State, _Responder.Port);
}

double Min(const std::vector<double>& v) {
  double m = v.empty() ? 0 : v[0];
  for (double x : v) {
    m = x < m ? x : m;
  }
  return m;
}

#define RSRV_BENCH(f)                                                                         \
  BENCHMARK(f)->Arg(256)->Arg(4096)->Arg(65534)->Repetitions(7)->ComputeStatistics("min", Min) \
      ->DisplayAggregatesOnly(true)->UseRealTime()
RSRV_BENCH(Direct);
RSRV_BENCH(Cmd3);
RSRV_BENCH(Cmd7);
RSRV_BENCH(Bound);

/*********************************************************************
 * The tunnel's transports
 */
constexpr uint32_t kTransfer = 65536;

/* A loopback connection: our end in a session, the other end on a thread
 * that answers every kTransfer bytes with kTransfer bytes. */
struct LOOP {
  RSRV_SESSION* pSession = nullptr;
  int           Peer     = -1;
  std::thread   Echo;
  LOOP() {
    int L = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Sa{};
    Sa.sin_family      = AF_INET;
    Sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(L, (sockaddr*)&Sa, sizeof(Sa));
    listen(L, 1);
    socklen_t n = sizeof(Sa);
    getsockname(L, (sockaddr*)&Sa, &n);
    int Ours = socket(AF_INET, SOCK_STREAM, 0);
    connect(Ours, (sockaddr*)&Sa, sizeof(Sa));
    Peer = accept(L, nullptr, nullptr);
    close(L);
    pSession = RSRV_NewSession(Ours, 0x7F000001);
    Echo     = std::thread([this] {
      std::vector<uint8_t> Buf(kTransfer);
      for (;;) {
        size_t Got = 0;
        while (Got < kTransfer) {
          ssize_t r = recv(Peer, Buf.data() + Got, kTransfer - Got, 0);
          if (r <= 0) {
            return;
          }
          Got += (size_t)r;
        }
        if (send(Peer, Buf.data(), kTransfer, MSG_NOSIGNAL) != (ssize_t)kTransfer) {
          return;
        }
      }
    });
  }
  ~LOOP() {
    shutdown(pSession->Socket, SHUT_RDWR);
    Echo.join();
    close(pSession->Socket);
    close(Peer);
    RSRV_FreeSession(pSession);
  }
};

void Transport(benchmark::State& State, RSRV_SEND_FUNC* pfSend, RSRV_RECV_FUNC* pfRecv) {
  uint8_t abKey[32] = {1, 2, 3};
  RSRV_StreamStart(abKey);
  LOOP                 Loop;
  std::vector<uint8_t> Out(kTransfer, 0x3C), In(kTransfer);
  for (auto _ : State) {
    if (pfSend(Loop.pSession, Out.data(), kTransfer) != (int)kTransfer ||
        pfRecv(Loop.pSession, In.data(), kTransfer) != 0) {
      State.SkipWithError("transfer failed");
      break;
    }
  }
  RSRV_StreamEnd();
  State.SetBytesProcessed((int64_t)State.iterations() * 2 * kTransfer);
}

void Plain(benchmark::State& State) {
  Transport(State, RSRV_Send, RSRV_Recv);
}

void Encrypted(benchmark::State& State) {
  Transport(State, RSRV_SendEncrypted, RSRV_RecvEncrypted);
}

void Keystream(benchmark::State& State) {
  uint8_t abKey[32] = {1, 2, 3};
  CRYPTO_Init();
  CRYPTO_AES_CONTEXT Aes;
  CRYPTO_AES_InitEncrypt(&Aes, abKey, 32);
  uint8_t ab[16] = {0};
  for (auto _ : State) {
    for (uint32_t i = 0; i < 2 * kTransfer / 16; i++) {
      CRYPTO_CIPHER_Encrypt(&Aes, ab, ab);
    }
    benchmark::DoNotOptimize(ab);
  }
  CRYPTO_AES_Kill(&Aes);
  State.SetBytesProcessed((int64_t)State.iterations() * 2 * kTransfer);
}

void StreamSetup(benchmark::State& State) {
  const uint8_t abChallenge[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (auto _ : State) {
    uint8_t abAnswer[32], abKey[32];
    RSRV_TunnelDerive(abChallenge, "a tunnel password", abAnswer, abKey);
    RSRV_StreamStart(abKey);
    RSRV_StreamEnd();
    benchmark::DoNotOptimize(abAnswer);
  }
}

#define RSRV_BENCH_ONE(f) \
  BENCHMARK(f)->Repetitions(7)->ComputeStatistics("min", Min)->DisplayAggregatesOnly(true)->UseRealTime()
RSRV_BENCH_ONE(Plain);
RSRV_BENCH_ONE(Encrypted);
RSRV_BENCH_ONE(Keystream);
RSRV_BENCH_ONE(StreamSetup)->Unit(benchmark::kMillisecond);

}  // namespace
