/*
 * The configuration dialog's OK without its window: every check with its
 * text and field, in their order, and the store-back into the settings.
 */
#include "RSRVGUI.h"

#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>

namespace {

/* A dialog that passes every check, in LAN mode. */
RSRVGUI_DIALOG Valid(void) {
  RSRVGUI_DIALOG d;
  // Leaves ByName, UseSN, UsePassword, Encrypt and ServerIndex at 0, so a case must switch on what
  // it wants to test.
  memset(&d, 0, sizeof(d));
  d.UseUSB        = 1;
  d.sSerialNumber = "0";
  d.sIPHost       = "localhost";
  d.TunnelMode    = RSRV_TUNNEL_LAN;
  d.sLANPort      = "19020";
  d.sServerName   = "relay.example.test";
  d.sTunnelPort   = "19020";
  d.sName         = "lab";
  d.sPassword     = "";
  return d;
}

// Applies one change to the valid dialog, so a failing case points to that change and not to
// another field.
RSRVGUI_DIALOG With(const std::function<void(RSRVGUI_DIALOG&)>& Change) {
  RSRVGUI_DIALOG d = Valid();
  Change(d);
  return d;
}

// The dialog holds bare pointers, so these strings live at file scope and outlast the table that
// refers to them. Each is one character over its limit: 127 for the host, 224 for the name and 255
// for server and password.
const std::string _s128(128, 'h');
const std::string _s225(225, 'n');
const std::string _s256(256, 's');

}  // namespace

// Each case breaks as little as it can, and the neighbours of a limit come in pairs where it
// matters: port 65535 passes and 70000 fails, a name of 224 passes and one of 225 fails.
TEST(RSRVGUI_DialogChecks, EachCheckNamesItsTextAndField) {
  struct CASE {
    const char*    sWhat;
    RSRVGUI_DIALOG d;
    int            Field;
    const char*    sText;
  } aCase[] = {
    {"valid LAN", Valid(), RSRVGUI_FIELD_NONE, nullptr},
    {"LAN port 0", With([](RSRVGUI_DIALOG& d) { d.sLANPort = "0"; }), RSRVGUI_FIELD_LAN_PORT,
     "Listening port for Remote server is invalid."},
    {"LAN port 70000", With([](RSRVGUI_DIALOG& d) { d.sLANPort = "70000"; }), RSRVGUI_FIELD_LAN_PORT,
     "Listening port for Remote server is invalid."},
    {"LAN port empty", With([](RSRVGUI_DIALOG& d) { d.sLANPort = ""; }), RSRVGUI_FIELD_LAN_PORT,
     "Listening port for Remote server is invalid."},
    {"LAN port 65535", With([](RSRVGUI_DIALOG& d) { d.sLANPort = "65535"; }), RSRVGUI_FIELD_NONE, nullptr},
    {"LAN port unchecked in tunnel mode",
     With([](RSRVGUI_DIALOG& d) {
       d.TunnelMode = RSRV_TUNNEL_DEFAULT;
       // This port fails in LAN mode; here it passes because a tunnel does not use the listening
       // port.
       d.sLANPort   = "0";
     }),
     RSRVGUI_FIELD_NONE, nullptr},
    {"name with quote",
     With([](RSRVGUI_DIALOG& d) {
       d.TunnelMode = RSRV_TUNNEL_DEFAULT;
       d.ByName     = 1;
       d.sName      = "la\"b";
     }),
     RSRVGUI_FIELD_NAME, "Zelvo name contains invalid characters. (Allowed: ASCII, except for \")"},
    {"name with umlaut",
     With([](RSRVGUI_DIALOG& d) {
       d.TunnelMode = RSRV_TUNNEL_DEFAULT;
       d.ByName     = 1;
       // The literal is split because a hex escape takes all hex digits that follow: without the
       // split, the b would become part of the \xa4 escape.
       d.sName      = "l\xc3\xa4" "b";
     }),
     RSRVGUI_FIELD_NAME, "Zelvo name contains invalid characters. (Allowed: ASCII, except for \")"},
    {"name 225",
     With([](RSRVGUI_DIALOG& d) {
       d.TunnelMode = RSRV_TUNNEL_DEFAULT;
       d.ByName     = 1;
       d.sName      = _s225.c_str();
     }),
     RSRVGUI_FIELD_NAME, "Zelvo name is too long (max. 224 characters)"},
    {"name 224",
     With([](RSRVGUI_DIALOG& d) {
       d.TunnelMode = RSRV_TUNNEL_DEFAULT;
       d.ByName     = 1;
       // Skipping the first of 225 characters leaves 224, the longest name that is accepted.
       d.sName      = _s225.c_str() + 1;
     }),
     RSRVGUI_FIELD_NONE, nullptr},
    {"server empty",
     With([](RSRVGUI_DIALOG& d) {
       d.TunnelMode  = RSRV_TUNNEL_NAMED;
       d.sServerName = "";
     }),
     RSRVGUI_FIELD_SERVER_NAME, "Tunnel server name is invalid."},
    {"server with quote",
     With([](RSRVGUI_DIALOG& d) {
       d.TunnelMode  = RSRV_TUNNEL_NAMED;
       d.sServerName = "a\"b";
     }),
     RSRVGUI_FIELD_SERVER_NAME, "Tunnel server name is invalid."},
    {"server 256",
     With([](RSRVGUI_DIALOG& d) {
       d.TunnelMode  = RSRV_TUNNEL_NAMED;
       // The text is pure ASCII without a quote, so it gets past the character check and fails on
       // its length alone.
       d.sServerName = _s256.c_str();
     }),
     RSRVGUI_FIELD_SERVER_NAME, "Tunnel server name is too long (max. 255 characters)"},
    {"tunnel port empty",
     With([](RSRVGUI_DIALOG& d) {
       d.TunnelMode  = RSRV_TUNNEL_NAMED;
       d.sTunnelPort = "";
     }),
     RSRVGUI_FIELD_TUNNEL_PORT, "Tunnel server port ist invalid."},
    {"tunnel port -1",
     With([](RSRVGUI_DIALOG& d) {
       d.TunnelMode  = RSRV_TUNNEL_NAMED;
       // Refused at the minus sign, which is not a digit, before any range is looked at.
       d.sTunnelPort = "-1";
     }),
     RSRVGUI_FIELD_TUNNEL_PORT, "Tunnel server port ist invalid."},
    {"tunnel port 0",
     With([](RSRVGUI_DIALOG& d) {
       d.TunnelMode  = RSRV_TUNNEL_NAMED;
       d.sTunnelPort = "0";
     }),
     RSRVGUI_FIELD_TUNNEL_PORT, "Tunnel server port ist invalid."},
    {"tunnel port 70000",
     With([](RSRVGUI_DIALOG& d) {
       d.TunnelMode  = RSRV_TUNNEL_NAMED;
       // Cut to 16 bits this would be 4464 and pass as a port, so the case proves that the value
       // is refused and not wrapped.
       d.sTunnelPort = "70000";
     }),
     RSRVGUI_FIELD_TUNNEL_PORT, "Tunnel server port ist invalid."},
    {"password empty",
     With([](RSRVGUI_DIALOG& d) {
       d.TunnelMode  = RSRV_TUNNEL_DEFAULT;
       // The valid dialog already has an empty password, so switching its use on is enough to
       // fail.
       d.UsePassword = 1;
     }),
     RSRVGUI_FIELD_PASSWORD, "Password cannot be empty."},
    {"password with quote",
     With([](RSRVGUI_DIALOG& d) {
       d.TunnelMode  = RSRV_TUNNEL_DEFAULT;
       d.UsePassword = 1;
       d.sPassword   = "p\"w";
     }),
     RSRVGUI_FIELD_PASSWORD, "Password contains invalid characters. (Allowed: ASCII, except for \")"},
    {"password 256",
     With([](RSRVGUI_DIALOG& d) {
       d.TunnelMode  = RSRV_TUNNEL_DEFAULT;
       d.UsePassword = 1;
       d.sPassword   = _s256.c_str();
     }),
     RSRVGUI_FIELD_PASSWORD, "Password is too long (max. 255 characters)"},
    {"password unchecked in LAN mode",
     With([](RSRVGUI_DIALOG& d) {
       // Same fields as the empty-password case but in LAN mode, where the password is not looked
       // at.
       d.UsePassword = 1;
       d.sPassword   = "";
     }),
     RSRVGUI_FIELD_NONE, nullptr},
    {"host 128",
     With([](RSRVGUI_DIALOG& d) {
       // Needed because the valid dialog selects USB, which skips the host check; the next case
       // keeps USB and passes with the same host.
       d.UseUSB  = 0;
       d.sIPHost = _s128.c_str();
     }),
     RSRVGUI_FIELD_IP_HOST, "Host name is too long (max. 127 characters)"},
    {"host 128 unused with USB", With([](RSRVGUI_DIALOG& d) { d.sIPHost = _s128.c_str(); }), RSRVGUI_FIELD_NONE,
     nullptr},
    /* The order: the name is checked before the server, the server before the password. */
    {"first failure wins",
     With([](RSRVGUI_DIALOG& d) {
       // Name, server and password are all wrong at once. Only the name may be reported, so moving
       // a check in RSRVGUI_CheckDialog breaks this case.
       d.TunnelMode  = RSRV_TUNNEL_NAMED;
       d.ByName      = 1;
       d.sName       = "\"";
       d.sServerName = "";
       d.UsePassword = 1;
     }),
     RSRVGUI_FIELD_NAME, "Zelvo name contains invalid characters. (Allowed: ASCII, except for \")"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    RSRVGUI_CHECK r = RSRVGUI_CheckDialog(&c.d);
    EXPECT_EQ(c.Field, r.Field);
    if (c.sText == nullptr) {
      // A passed check carries a null text, not an empty one.
      EXPECT_EQ(nullptr, r.sText);
    } else {
      EXPECT_STREQ(c.sText, r.sText);
    }
  }
  char ac[128];
  RSRVGUI_GetCheckTitle(ac, sizeof(ac));
  EXPECT_STREQ("Zelvo Remote Server - Tunnel settings", ac);
}

// The LAN row asks for encryption with a password and still stores 0, because there is no tunnel;
// the third row stores 0 because no password is used. Index 1 stores the second server and index 2
// the third, while the other modes leave the default server empty.
TEST(RSRVGUI_DialogChecks, StoreBackPerServerMode) {
  struct CASE {
    int         Mode;
    int         ServerIndex;
    int         Encrypt;
    int         UsePassword;
    int         StoredMode;
    const char* sDefaultServer;
    int         StoredEncryption;
  } aCase[] = {
    {RSRV_TUNNEL_LAN, 1, 1, 1, RSRV_TUNNEL_LAN, "", 0},
    {RSRV_TUNNEL_DEFAULT, 1, 1, 1, RSRV_TUNNEL_DEFAULT, RSRVGUI_TUNNEL_SERVER_2, 1},
    {RSRV_TUNNEL_DEFAULT, 2, 1, 0, RSRV_TUNNEL_DEFAULT, RSRVGUI_TUNNEL_SERVER_3, 0},
    {RSRV_TUNNEL_NAMED, 0, 1, 1, RSRV_TUNNEL_NAMED, "", 1},
    {RSRV_TUNNEL_NAMED, 0, 0, 1, RSRV_TUNNEL_NAMED, "", 0},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(std::to_string(c.Mode) + "/" + std::to_string(c.ServerIndex));
    // Every field gets a value in every mode, so the checks below also show that values of the
    // modes not chosen are stored, such as the tunnel port 4000 in LAN mode.
    RSRVGUI_DIALOG d = Valid();
    d.UseUSB         = 0;
    d.UseSN          = 1;
    d.sSerialNumber  = "123456";
    d.sIPHost        = "10.0.0.7";
    d.TunnelMode     = c.Mode;
    d.ServerIndex    = c.ServerIndex;
    d.sLANPort       = "2000";
    d.sTunnelPort    = "4000";
    d.ByName         = 1;
    d.UsePassword    = c.UsePassword;
    d.sPassword      = "pw";
    d.Encrypt        = c.Encrypt;
    RSRV_SETTINGS s;
    // Starts from the defaults, whose default tunnel server is empty, so a name found there later
    // came from the store-back.
    RSRV_SetDefaults(&s);
    RSRVGUI_StoreDialog(&d, &s);
    EXPECT_EQ(c.StoredMode, s.TunnelMode);
    EXPECT_STREQ(c.sDefaultServer, s.acDefaultTunnelServer);
    EXPECT_EQ(c.StoredEncryption, s.UseEncryption);
    EXPECT_EQ(c.UsePassword, s.UsePassword);
    EXPECT_EQ(123456u, s.SerialNumber);
    EXPECT_EQ(1, s.SelectBySN);
    EXPECT_EQ(RSRV_CONN_IP, s.ConnectionType);
    EXPECT_STREQ("10.0.0.7", s.acIPHost);
    EXPECT_EQ(2000, s.LANPort);
    EXPECT_EQ(4000, s.TunnelPort);
    EXPECT_STREQ("relay.example.test", s.acTunnelServer);
    EXPECT_STREQ("lab", s.acTunnelName);
    EXPECT_EQ(1, s.IdentifyByName);
    // Holds for the row with UsePassword 0 too: the text is stored while its use is switched off.
    EXPECT_STREQ("pw", s.acTunnelPassword);
  }
}

TEST(RSRVGUI_DialogChecks, SerialNumberThatDoesNotConvertIsKept) {
  // One text for each way to fail: no digit, a character behind the digits and a value above
  // UINT32_MAX.
  for (const char* sSN : {"", "12x", "99999999999"}) {
    SCOPED_TRACE(sSN);
    RSRVGUI_DIALOG d = Valid();
    d.sSerialNumber  = sSN;
    RSRV_SETTINGS s;
    RSRV_SetDefaults(&s);
    // A recognizable earlier value: storing 0, the 12 of "12x" or a wrapped number would show as a
    // difference.
    s.SerialNumber = 4711;
    RSRVGUI_StoreDialog(&d, &s);
    EXPECT_EQ(4711u, s.SerialNumber);
  }
}
