/* The peer end of a socket pair for the targets that serve a connection
 * from the fuzzer's bytes: a thread writes them all and shuts its sending
 * side down, then reads and drops whatever the served end answers until
 * that end closes. Join it after shutting the served end down.
 *
 *   std::thread Peer = FUZZ_StartStreamPeer(aFd[1], pData, Size);  ...  Peer.join();
 */
#ifndef FUZZ_STREAM_PEER_H
#define FUZZ_STREAM_PEER_H

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <thread>

inline std::thread FUZZ_StartStreamPeer(int Fd, const uint8_t* pData, size_t Size) {
  return std::thread([Fd, pData, Size] {
    size_t Done = 0;
    while (Done < Size) {
      ssize_t n = send(Fd, pData + Done, Size - Done, MSG_NOSIGNAL);
      if (n <= 0) {
        break;
      }
      Done += (size_t)n;
    }
    shutdown(Fd, SHUT_WR);
    char ac[65536];
    while (recv(Fd, ac, sizeof(ac), 0) > 0) {
    }
  });
}

#endif
