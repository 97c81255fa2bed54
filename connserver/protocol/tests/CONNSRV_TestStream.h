/*
 * Test support of the protocol tests: a stream over one end of a local
 * socket pair whose other end the test writes and reads, and the console
 * lines the code under test printed.
 */
#ifndef CONNSRV_TESTSTREAM_H
#define CONNSRV_TESTSTREAM_H

#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "OUT.h"
#include "SOCKSTREAM.h"

/* Lines that reached the console since the last Take (installed by the first TestConsole). */
class TestConsole {
 public:
  TestConsole() { OUT_SetConsoleWriter(_Write); }
  ~TestConsole() { OUT_SetConsoleWriter(nullptr); }
  std::string Take() {
    std::lock_guard<std::mutex> g(_Lock());
    std::string s;
    s.swap(_Text());
    return s;
  }

 private:
  static std::mutex& _Lock() {
    static std::mutex m;
    return m;
  }
  static std::string& _Text() {
    static std::string s;
    return s;
  }
  static void _Write(const char* sText, const char*) {
    std::lock_guard<std::mutex> g(_Lock());
    _Text() += sText;
  }
};

/* A stream on end 0 of a socket pair (SOCK_STREAM, or SOCK_SEQPACKET to see
 * every send as one record); the test uses end 1. */
class TestStreamPair {
 public:
  explicit TestStreamPair(int Type = SOCK_STREAM) {
    if (socketpair(AF_UNIX, Type, 0, m_afd) != 0) {
      m_afd[0] = m_afd[1] = -1;
    }
    SOCKSTREAM_Init(&Stream, m_afd[0], m_abRecv, m_abSend);
  }
  ~TestStreamPair() {
    Close(0);
    Close(1);
  }
  bool Ok() const { return m_afd[0] >= 0; }
  /* Writes bytes to the stream's peer end: true when all went. */
  bool Feed(const std::string& s) { return write(m_afd[1], s.data(), s.size()) == (ssize_t)s.size(); }
  /* Ends the peer's writing (the stream then reads the end of the connection). */
  void EndFeed() { shutdown(m_afd[1], SHUT_WR); }
  /* What the stream sent and the peer end can read now (without waiting beyond
   * what is there); with SOCK_SEQPACKET one record per call. */
  std::string Drain(size_t Max = 1 << 20) {
    std::string s(Max, '\0');
    ssize_t n = recv(m_afd[1], &s[0], Max, MSG_DONTWAIT);
    s.resize(n > 0 ? (size_t)n : 0);
    return s;
  }
  void Close(int End) {
    if (m_afd[End] >= 0) {
      close(m_afd[End]);
      m_afd[End] = -1;
    }
  }
  SOCKSTREAM Stream;

 private:
  int m_afd[2];
  uint8_t m_abRecv[SOCKSTREAM_BUFFER_SIZE];
  uint8_t m_abSend[SOCKSTREAM_BUFFER_SIZE];
};

#endif
