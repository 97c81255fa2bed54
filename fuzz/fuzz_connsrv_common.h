/* What the connection server's stream fuzz targets share: the console
 * output discarded, and a stream over a socket pair whose other end has
 * already sent the input and ended. */
#ifndef FUZZ_CONNSRV_COMMON_H
#define FUZZ_CONNSRV_COMMON_H

#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "OUT.h"
#include "SOCKSTREAM.h"

inline void FUZZ_ConnDiscardConsole(const char*, const char*) {}

/* A socket pair in aFd whose end 1 has sent the bytes and shut down, and
 * the stream on end 0 (buffers of this target); false when there is no pair. */
inline bool FUZZ_ConnStream(const uint8_t* pData, size_t Size, int aFd[2], SOCKSTREAM* pStream) {
  static uint8_t s_abRecv[SOCKSTREAM_BUFFER_SIZE], s_abSend[SOCKSTREAM_BUFFER_SIZE];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, aFd) != 0) {
    return false;
  }
  if (write(aFd[1], pData, Size) != (ssize_t)Size) {
    abort();  /* inputs are kept below the pair's buffer */
  }
  shutdown(aFd[1], SHUT_WR);
  SOCKSTREAM_Init(pStream, aFd[0], s_abRecv, s_abSend);
  return true;
}

#endif
