/*
 * TESTSUPPORT_NET: loopback sockets for tests of servers and clients.
 *
 *   int Port = TestFreeTcpPort();            // nobody listens there right now
 *   int s = TestTcpConnect(Port);            // retried up to 2 s; -1 when never
 *   std::string s = TestTcpRead(s, 10, 500); // up to 10 bytes within 500 ms
 */
#ifndef TESTSUPPORT_NET_H
#define TESTSUPPORT_NET_H

#include <cstddef>
#include <string>

/* A port that nobody listens on right now, on 127.0.0.1 and on every address,
 * kept for this process alone: below the kernel's ephemeral range and held
 * by a lock file until the process ends (0 when none was found). */
int TestFreeTcpPort();
/* A client connected to 127.0.0.1:Port, retried every 10 ms up to TimeoutMs; -1 when it never connected. */
int TestTcpConnect(int Port, int TimeoutMs = 2000);
/* Up to Want bytes read within TimeoutMs; *pClosed: the peer closed the connection (or it broke). */
std::string TestTcpRead(int Socket, size_t Want, int TimeoutMs, bool* pClosed = nullptr);

#endif
