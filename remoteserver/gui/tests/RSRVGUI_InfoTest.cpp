/*
 * The connection string, the information rows and the status table of the
 * main window, without a window.
 */
#include "RSRVGUI.h"

#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>

namespace {

// Each case starts from RSRV_SetDefaults and names only what differs, so the fields a case leaves
// alone hold the program's defaults and not stack bytes.
RSRV_SETTINGS With(const std::function<void(RSRV_SETTINGS&)>& Change) {
  RSRV_SETTINGS s;
  RSRV_SetDefaults(&s);
  Change(s);
  return s;
}

// The buffer has the program's own size and comes back as a std::string, so the length of the
// result is the length up to the terminating zero. ShowPassword picks between the password's text
// and "***".
std::string Conn(const RSRV_SETTINGS& s, int ShowPassword, const char* sAddr = "192.168.1.20") {
  char ac[RSRVGUI_CONN_STRING_SIZE];
  RSRVGUI_BuildConnectionString(&s, sAddr, ShowPassword, ac, sizeof(ac));
  return ac;
}

// The password text is stored even when UsePassword is 0. That makes Named(0) with ShowPassword 1
// a real check: the flag decides, and the string has an empty place between the two colons,
// "lab::relay.example.test".
RSRV_SETTINGS Named(int UsePassword) {
  return With([&](RSRV_SETTINGS& s) {
    s.TunnelMode     = RSRV_TUNNEL_NAMED;
    s.IdentifyByName = 1;
    strcpy(s.acTunnelName, "lab");
    strcpy(s.acTunnelServer, "relay.example.test");
    s.TunnelPort  = 4000;
    s.UsePassword = UsePassword;
    strcpy(s.acTunnelPassword, "pw42");
  });
}

// IdentifyByName and UsePassword keep their defaults here, which is why the rows built from this
// expect the serial number as the identity and no password.
RSRV_SETTINGS BySN(const char* sChosen) {
  return With([&](RSRV_SETTINGS& s) {
    s.TunnelMode   = RSRV_TUNNEL_DEFAULT;
    s.SerialNumber = 123456;
    strcpy(s.acDefaultTunnelServer, sChosen);
  });
}

}  // namespace

TEST(RSRVGUI_Info, ConnectionStrings) {
  struct CASE {
    RSRV_SETTINGS s;
    int           ShowPassword;
    std::string   Expected;
  } aCase[] = {
    {With([](RSRV_SETTINGS&) {}), 0, "ip 192.168.1.20"},
    {With([](RSRV_SETTINGS& s) { s.LANPort = 2000; }), 0, "ip 192.168.1.20:2000"},
    {Named(1), 0, "ip tunnel:lab:***:relay.example.test:4000"},
    {Named(1), 1, "ip tunnel:lab:pw42:relay.example.test:4000"},
    {Named(0), 1, "ip tunnel:lab::relay.example.test:4000"},
    {BySN("tunnel2.kovren.invalid"), 0, "ip tunnel:123456::tunnel2.kovren.invalid"},
    {BySN(""), 0, "ip tunnel:123456::" RSRV_DEFAULT_TUNNEL_SERVER},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.Expected);
    EXPECT_EQ(c.Expected, Conn(c.s, c.ShowPassword));
  }
  /* A string longer than its room is cut at the buffer, never past it. */
  RSRV_SETTINGS Long = Named(1);
  // Both texts get 255 characters and a zero at index 255. The full string would be 14 for "ip
  // tunnel:lab:", 255, 1, 255 and 5 for ":4000", 530 in all.
  memset(Long.acTunnelServer, 's', 255);
  Long.acTunnelServer[255] = '\0';
  memset(Long.acTunnelPassword, 'p', 255);
  Long.acTunnelPassword[255] = '\0';
  // Of the 530 characters 511 remain, which with the terminating zero makes 512 bytes.
  EXPECT_EQ(511u, Conn(Long, 1).size());
}

TEST(RSRVGUI_Info, InformationRows) {
  struct CASE {
    RSRV_SETTINGS s;
    const char*   sType;
    const char*   sRegistered;
    const char*   sPassword;
    const char*   sEncrypted;
    int           IsTunnel;
  } aCase[] = {
    {With([](RSRV_SETTINGS&) {}), "LAN", "0 (S/N)", "No", "No", 0},
    {Named(1), "Custom Tunnel (relay.example.test)", "lab (Name)", "Yes", "No", 1},
    {BySN("tunnel3.kovren.invalid"), "Kovren Tunnel (tunnel3.kovren.invalid)", "123456 (S/N)", "No", "No", 1},
    {With([](RSRV_SETTINGS& s) {
       // This replaces the whole structure that With prepared, so the row differs from the second
       // one in encryption alone.
       s = Named(1);
       s.UseEncryption = 1;
     }),
     "Custom Tunnel (relay.example.test)", "lab (Name)", "Yes", "Yes", 1},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sType);
    // Info is deliberately fresh for each row and not cleared, so RSRVGUI_GetInfo has to write
    // each of the five members compared below.
    RSRVGUI_INFO Info;
    RSRVGUI_GetInfo(&c.s, &Info);
    EXPECT_STREQ(c.sType, Info.acConnType);
    EXPECT_STREQ(c.sRegistered, Info.acRegistered);
    EXPECT_STREQ(c.sPassword, Info.acPassword);
    EXPECT_STREQ(c.sEncrypted, Info.acEncrypted);
    EXPECT_EQ(c.IsTunnel, Info.IsTunnel);
  }
}

// The table pairs both modes with four states. The modes differ most at RSRV_STATUS_PROBE_OPEN: on
// the LAN the server already waits for a client, while in tunnel mode it still has to reach the
// tunnel server and waits only once registered.
TEST(RSRVGUI_Info, StatusTable) {
  struct CASE {
    int         IsTunnel;
    RSRV_STATUS Status;
    int         Picture;
    const char* sText;
  } aCase[] = {
    {0, RSRV_STATUS_CONNECTING, 1, "Connecting to Zelvo"},
    {0, RSRV_STATUS_PROBE_OPEN, 1, "Waiting for client connection"},
    {0, RSRV_STATUS_REGISTERED, 1, "Waiting for client connection"},
    {0, RSRV_STATUS_CLIENT, 0, "Connected to client"},
    {1, RSRV_STATUS_CONNECTING, 4, "Connecting to Zelvo"},
    {1, RSRV_STATUS_PROBE_OPEN, 4, "Connecting to tunnel server"},
    {1, RSRV_STATUS_REGISTERED, 3, "Waiting for client connection"},
    {1, RSRV_STATUS_CLIENT, 2, "Connected to client"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(std::to_string(c.IsTunnel) + "/" + std::to_string(c.Status));
    const char* sText = nullptr;
    EXPECT_EQ(c.Picture, RSRVGUI_GetStatusView(c.IsTunnel, c.Status, &sText));
    EXPECT_STREQ(c.sText, sText);
  }
  // The text starts as "x" so that the null afterwards proves the call cleared it; a status
  // outside the table must not leave an old text behind.
  const char* sText = "x";
  EXPECT_EQ(-1, RSRVGUI_GetStatusView(0, 4, &sText));
  EXPECT_EQ(nullptr, sText);
}

// The names are compared with the build's macros, so a build with other servers still passes.
// Indexes 3 and -1 must both give null, which marks the end of the list.
TEST(RSRVGUI_Info, ServerListComesFromTheBuild) {
  EXPECT_STREQ(RSRV_DEFAULT_TUNNEL_SERVER, RSRVGUI_GetTunnelServerName(0));
  EXPECT_STREQ(RSRVGUI_TUNNEL_SERVER_2, RSRVGUI_GetTunnelServerName(1));
  EXPECT_STREQ(RSRVGUI_TUNNEL_SERVER_3, RSRVGUI_GetTunnelServerName(2));
  EXPECT_EQ(nullptr, RSRVGUI_GetTunnelServerName(3));
  EXPECT_EQ(nullptr, RSRVGUI_GetTunnelServerName(-1));
}
