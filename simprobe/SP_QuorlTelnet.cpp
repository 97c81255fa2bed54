/* SP_QuorlTelnet: the Quorl telnet server, through which a program that
 * holds no probe of its own (a terminal viewer attaching to a debugger's
 * session) reaches terminal 0 of the target.
 *
 * It listens on 127.0.0.1 at library.quorl_telnet_port (or the port of
 * "SetQuorlTelnetPort") from a successful Connect until Close, in a thread
 * of its own. Every 5 ms that thread takes the API lock for one pass: the
 * pass counts as one sampling read (the probe clock moves as with
 * QUORLTERMINAL_Read, so the target of a process that makes no calls
 * still runs), accepts or refuses clients and relays up channel 0 to the
 * client and the client's bytes into down channel 0. It calls no handler.
 *
 * One client at a time: it gets the welcome text first. When its first
 * bytes begin with the configuration prefix, exactly 256 bytes are the
 * configuration block ("SetQuorlAddr;<hex>" or "SetQuorlSearchRanges;..."
 * before the closing "$$"); anything else is relayed from its first byte.
 * Bytes that the down ring cannot take wait for later passes, at most
 * 64 KiB; a client that sends more is closed as too slow. */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "SP.h"

namespace {

constexpr char kWelcome[] = "Quorl telnet server of the simulated probe\r\n";
constexpr char kBusy[] = "Only one connection at a time.";
constexpr char kPrefix[] = "$$KOVREN_TELNET_ConfigStr=";
constexpr size_t kPrefixLen = sizeof(kPrefix) - 1;
constexpr size_t kConfigSize = 256;
constexpr size_t kMaxPending = 64 * 1024;
constexpr auto kPassPeriod = std::chrono::milliseconds(5);

enum CLIENT_MODE { DECIDE, CONFIG, RELAY };

struct SERVER {
  std::mutex StartStop;        /* Start and Stop, from any thread */
  std::thread Thread;
  std::mutex WaitLock;
  std::condition_variable Wake;
  bool Stop = false;           /* under WaitLock */
  int Listen = -1;
  int Client = -1;
  bool Silent = false;         /* the client in hand gets nothing */
  CLIENT_MODE Mode = DECIDE;
  std::vector<uint8_t> Head;   /* the first bytes, while it is open whether they are a configuration */
  std::vector<uint8_t> Down;   /* for down channel 0, not taken yet */
  std::vector<uint8_t> Up;     /* from up channel 0, not sent yet */
};

SERVER& _Server() {
  static SERVER* p = new SERVER;  /* never destroyed: the thread may outlive static destructors */
  return *p;
}

std::string _Hex(const uint8_t* p, size_t n) {
  static const char acHex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += acHex[p[i] >> 4];
    s += acHex[p[i] & 15];
  }
  return s;
}

void _Trace(const std::string& sMembers) { SP_TraceLine("{\"telnet\":" + sMembers + SP_TracePid() + "}"); }

void _SendAll(int fd, const std::string& s) {
  size_t Done = 0;
  for (int Tries = 0; Done < s.size() && Tries < 100; ++Tries) {
    ssize_t n = send(fd, s.data() + Done, s.size() - Done, MSG_NOSIGNAL);
    if (n > 0) {
      Done += (size_t)n;
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

void _CloseClient(SERVER& Sv, const char* sWhy) {
  if (Sv.Client < 0) {
    return;
  }
  std::string s = "\"close\"";
  if (sWhy != nullptr) {
    s += ",\"why\":";
    SP_JsonString(s, sWhy);
  }
  _Trace(s);  /* before the client can see the end */
  close(Sv.Client);
  Sv.Client = -1;
  Sv.Head.clear();
  Sv.Down.clear();
  Sv.Up.clear();
}

void _Refuse(int fd, const std::string& sText) {
  std::string s = "\"refuse\",\"text\":";
  SP_JsonString(s, sText.c_str());
  _Trace(s);
  _SendAll(fd, "ERROR: " + sText);
  close(fd);
}

void _Accept(SERVER& Sv) {
  const SP_CONFIG& C = SP_Session().Config;
  for (;;) {
    int fd = accept4(Sv.Listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      return;
    }
    if (!C.sQuorlTelnetRefuse.empty()) {
      _Refuse(fd, C.sQuorlTelnetRefuse);
    } else if (Sv.Client >= 0) {
      _Refuse(fd, std::string(kBusy) + "\r\n");
    } else {
      Sv.Client = fd;
      Sv.Silent = C.QuorlTelnetSilent;
      Sv.Mode = DECIDE;
      _Trace("\"accept\"");
      if (!Sv.Silent) {
        _SendAll(fd, kWelcome);
      }
    }
  }
}

/* The block's command before its closing "$$", applied; false when the
 * block says nothing this server understands. */
bool _ApplyConfig(const uint8_t* pBlock) {
  std::string s(reinterpret_cast<const char*>(pBlock) + kPrefixLen,
                strnlen(reinterpret_cast<const char*>(pBlock) + kPrefixLen, kConfigSize - kPrefixLen));
  size_t End = s.find("$$");
  if (End == std::string::npos) {
    return false;
  }
  s.resize(End);
  static const char sAddr[] = "SetQuorlAddr;", sRanges[] = "SetQuorlSearchRanges;";
  if (s.compare(0, sizeof(sAddr) - 1, sAddr) == 0) {
    std::string v = s.substr(sizeof(sAddr) - 1);
    char* pEnd = nullptr;
    errno = 0;
    unsigned long long a = v.empty() || v[0] == '-' || v[0] == '+' ? 0 : std::strtoull(v.c_str(), &pEnd, 16);
    if (v.empty() || pEnd == nullptr || *pEnd != '\0' || errno != 0 || a > 0xFFFFFFFFull) {
      return false;
    }
    SP_QuorlLookAt((uint32_t)a);
    return true;
  }
  if (s.compare(0, sizeof(sRanges) - 1, sRanges) == 0) {
    return SP_QuorlSearchIn(s.substr(sizeof(sRanges) - 1));
  }
  return false;
}

/* The client's bytes: the configuration first (when they begin with it),
 * then what goes down. False when the client has gone. */
bool _Receive(SERVER& Sv) {
  uint8_t ab[4096];
  while (Sv.Down.size() <= kMaxPending) {
    ssize_t n = recv(Sv.Client, ab, sizeof(ab), 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      return false;
    }
    if (n < 0) {
      break;
    }
    if (Sv.Silent) {
      continue;
    }
    if (Sv.Mode == RELAY) {
      Sv.Down.insert(Sv.Down.end(), ab, ab + n);
      continue;
    }
    Sv.Head.insert(Sv.Head.end(), ab, ab + n);
    if (Sv.Mode == DECIDE) {
      size_t k = std::min(Sv.Head.size(), kPrefixLen);
      if (std::memcmp(Sv.Head.data(), kPrefix, k) != 0) {
        Sv.Mode = RELAY;  /* no configuration: everything from the first byte goes down */
        Sv.Down.swap(Sv.Head);
        Sv.Head.clear();
        continue;
      }
      if (k == kPrefixLen) {
        Sv.Mode = CONFIG;
      }
    }
    if (Sv.Mode == CONFIG && Sv.Head.size() >= kConfigSize) {
      bool Applied = _ApplyConfig(Sv.Head.data());
      _Trace("\"config\",\"block\":\"" + _Hex(Sv.Head.data(), kConfigSize) + "\"" + (Applied ? "" : ",\"ignored\":true"));
      Sv.Down.assign(Sv.Head.begin() + kConfigSize, Sv.Head.end());
      Sv.Head.clear();
      Sv.Mode = RELAY;
    }
  }
  return true;
}

/* Up channel 0 to the client, as far as the socket takes it. */
void _SendUp(SERVER& Sv) {
  if (Sv.Up.empty()) {
    uint8_t ab[4096];
    for (int n; Sv.Up.size() < kMaxPending && (n = SP_QuorlRelay(true, 0, ab, sizeof(ab))) > 0;) {
      Sv.Up.insert(Sv.Up.end(), ab, ab + n);
    }
  }
  while (!Sv.Up.empty()) {
    ssize_t n = send(Sv.Client, Sv.Up.data(), Sv.Up.size(), MSG_NOSIGNAL);
    if (n <= 0) {
      return;
    }
    Sv.Up.erase(Sv.Up.begin(), Sv.Up.begin() + n);
  }
}

/* One pass for the client in hand: its bytes, the down ring, the up ring. */
void _Serve(SERVER& Sv) {
  if (!_Receive(Sv)) {
    _CloseClient(Sv, nullptr);
    return;
  }
  if (Sv.Silent) {
    return;
  }
  if (!Sv.Down.empty()) {
    int n = SP_QuorlRelay(false, 0, Sv.Down.data(), (uint32_t)std::min<size_t>(Sv.Down.size(), kMaxPending));
    if (n > 0) {
      _Trace("\"rx\",\"data\":\"" + _Hex(Sv.Down.data(), (size_t)n) + "\"");
      Sv.Down.erase(Sv.Down.begin(), Sv.Down.begin() + n);
    }
    if (Sv.Down.size() > kMaxPending) {
      _CloseClient(Sv, "too slow");
      return;
    }
  }
  _SendUp(Sv);
}

void _Pass(SERVER& Sv) {
  SP_SESSION& S = SP_Session();
  if (S.Connected && S.pTarget != nullptr && S.pTarget->pCore) {
    SP_PassReadTime(S.pTarget);
  }
  if (Sv.Client >= 0) {
    _Serve(Sv);  /* first: a client that has gone makes room for the next */
  }
  _Accept(Sv);
}

void _Run(SERVER* pSv) {
  SP_SESSION& S = SP_Session();
  std::unique_lock<std::mutex> Wait(pSv->WaitLock);
  while (!pSv->Stop) {
    Wait.unlock();
    if (S.Lock.try_lock()) {  /* never waits for the lock: Close stops this thread while holding it */
      _Pass(*pSv);
      S.Lock.unlock();
    }
    Wait.lock();
    pSv->Wake.wait_for(Wait, kPassPeriod, [pSv] { return pSv->Stop; });
  }
}

}  // namespace

void SP_TelnetStart() {
  SP_SESSION& S = SP_Session();
  SERVER& Sv = _Server();
  std::lock_guard<std::mutex> Guard(Sv.StartStop);
  if (Sv.Listen >= 0) {
    return;
  }
  int Port = S.Config.QuorlTelnetPort;
  auto it = S.Flags.find("setquorltelnetport");
  if (it != S.Flags.end()) {
    Port = std::atoi(it->second.c_str());
  }
  if (Port <= 0) {
    return;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int One = 1;
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_port = htons((uint16_t)Port);
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || Port > 65535 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &One, sizeof(One)) != 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&A), sizeof(A)) != 0 || listen(fd, 4) != 0) {
    int e = errno;
    if (fd >= 0) {
      close(fd);
    }
    _Trace("\"listen_failed\",\"port\":" + std::to_string(Port));
    SP_ErrorOut("Quorl telnet server: cannot listen on 127.0.0.1:%d (%s)", Port, std::strerror(e));
    return;
  }
  Sv.Listen = fd;
  Sv.Stop = false;
  _Trace("\"listen\",\"port\":" + std::to_string(Port));
  Sv.Thread = std::thread(_Run, &Sv);
}

void SP_TelnetStop() {
  SERVER& Sv = _Server();
  std::lock_guard<std::mutex> Guard(Sv.StartStop);
  if (Sv.Listen < 0) {
    return;
  }
  {
    std::lock_guard<std::mutex> Wait(Sv.WaitLock);
    Sv.Stop = true;
  }
  Sv.Wake.notify_all();
  if (Sv.Thread.joinable()) {
    Sv.Thread.join();
  }
  _CloseClient(Sv, nullptr);
  close(Sv.Listen);
  Sv.Listen = -1;
}
