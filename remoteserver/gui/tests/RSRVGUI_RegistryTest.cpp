/*
 * The GUI edition's registry settings, read back from the store file
 * itself: the 13 values with their types and field sizes, no password and
 * no chosen default server anywhere in the file, and the values that load
 * as the default (wrong type, a text without its zero, numbers out of range).
 */
#include "RSRVGUI.h"
#include "SYS.h"
#include "TESTSUPPORT.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <map>
#include <sstream>
#include <string>

namespace {

// One value as decoded from the file: its type number and its raw bytes, including the zeros that
// pad a text.
struct STORED {
  uint32_t    Type;
  std::string Data;
};

// Takes two digits per byte, so "6c6162" becomes "lab". Testing i + 1 leaves an odd last digit out
// and also holds for an empty text.
std::string Unhex(const std::string& s) {
  std::string Out;
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    Out += (char)std::stoi(s.substr(i, 2), nullptr, 16);
  }
  return Out;
}

// The loop variable is unsigned because a byte from 0x80 up would otherwise give a negative index
// into the digits. "Pw" becomes "5077".
std::string Hex(const std::string& s) {
  static const char acDigit[] = "0123456789abcdef";
  std::string       Out;
  for (unsigned char c : s) {
    Out += acDigit[c >> 4];
    Out += acDigit[c & 15];
  }
  return Out;
}

/* Field by field, so that a difference names its field. */
void ExpectSame(const RSRV_SETTINGS& e, const RSRV_SETTINGS& a) {
  EXPECT_STREQ(e.acIPHost, a.acIPHost);
  EXPECT_STREQ(e.acTunnelServer, a.acTunnelServer);
  EXPECT_STREQ(e.acTunnelName, a.acTunnelName);
  EXPECT_STREQ(e.acTunnelPassword, a.acTunnelPassword);
  EXPECT_STREQ(e.acDefaultTunnelServer, a.acDefaultTunnelServer);
  EXPECT_EQ(e.ConnectionType, a.ConnectionType);
  EXPECT_EQ(e.USBIndex, a.USBIndex);
  EXPECT_EQ(e.SelectBySN, a.SelectBySN);
  EXPECT_EQ(e.SerialNumber, a.SerialNumber);
  EXPECT_EQ(e.TunnelMode, a.TunnelMode);
  EXPECT_EQ(e.TunnelPort, a.TunnelPort);
  EXPECT_EQ(e.IdentifyByName, a.IdentifyByName);
  EXPECT_EQ(e.UsePassword, a.UsePassword);
  EXPECT_EQ(e.UseEncryption, a.UseEncryption);
  EXPECT_EQ(e.LANPort, a.LANPort);
  // The comparison of the whole structure also covers fields not listed above and bytes behind a
  // text's zero, which EXPECT_STREQ does not see. Both sides must therefore be filled completely,
  // not only up to the end of each text.
  EXPECT_EQ(0, memcmp(&e, &a, sizeof(e)));
}

// The test framework builds a new fixture for each test, so each one gets its own folder and
// starts with no stored values.
class RSRVGUI_Registry : public ::testing::Test {
protected:
  // The variable has to be set before a test loads, saves or writes a value, because it decides
  // where the store file is.
  void SetUp() override {
    setenv("KOVREN_REGISTRY_DIR", m_Tmp.Path("registry").c_str(), 1);
  }
  std::string StoreFile() const { return m_Tmp.Path("registry/HKCU.reg"); }

  /* The values of the remote server's key as the file holds them. */
  std::map<std::string, STORED> ReadKey() const {
    std::map<std::string, STORED> Values;
    std::istringstream            In(TestReadFile(StoreFile()));
    std::string                   Line;
    bool                          InKey = false;
    while (std::getline(In, Line)) {
      if (!Line.empty() && Line[0] == '[') {
        // The whole line must match, so values under a subkey or a key with a similar name are not
        // counted.
        InKey = Line == "[" + std::string(RSRVGUI_REG_KEY) + "]";
        continue;
      }
      // A value line has the form "Name"=type:hexbytes. For "ZelvoSN"= the closing quote is at 8,
      // so substr(1, 7) gives the name without its quotes.
      size_t Eq = Line.find("\"=");
      if (!InKey || Line.empty() || Line[0] != '"' || Eq == std::string::npos) {
        continue;
      }
      // Searching from Eq keeps a colon inside a name from being taken for the one between type
      // and data.
      size_t Colon = Line.find(':', Eq);
      Values[Line.substr(1, Eq - 1)] = {(uint32_t)std::stoul(Line.substr(Eq + 2, Colon - Eq - 2)),
                                        Unhex(Line.substr(Colon + 1))};
    }
    return Values;
  }

  // Writes straight through the registry functions, past RSRV_SaveSettings, so that a test can
  // store types and sizes which saving would not produce. A failed ASSERT ends this helper only,
  // not the calling test.
  void Write(const char* sName, uint32_t Type, const void* pData, uint32_t Size) {
    SYS_HKEY h = SYS_REG_CreateKey(SYS_HKEY_CURRENT_USER, RSRVGUI_REG_KEY);
    ASSERT_NE(nullptr, h);
    ASSERT_EQ(0, SYS_REG_SetValue(h, sName, Type, pData, Size));
    SYS_REG_CloseKey(h);
  }
  void WriteDword(const char* sName, uint32_t v) { Write(sName, SYS_REG_DWORD, &v, sizeof(v)); }

  TestTempFolder m_Tmp{"rsrvgui-reg-"};
};

TEST_F(RSRVGUI_Registry, EmptyStoreGivesTheDefaults) {
  RSRV_SETTINGS s;
  // The 0x5A pattern makes a field that loading leaves untouched show up as a difference from the
  // defaults.
  memset(&s, 0x5A, sizeof(s));
  RSRV_LoadSettings(&s);
  RSRV_SETTINGS d;
  RSRV_SetDefaults(&d);
  ExpectSame(d, s);
  EXPECT_EQ(RSRV_CONN_USB, s.ConnectionType);
  EXPECT_EQ(RSRV_TUNNEL_LAN, s.TunnelMode);
  EXPECT_EQ(19020, s.LANPort);
}

TEST_F(RSRVGUI_Registry, SaveWritesThirteenValuesWithTheirFields) {
  RSRV_SETTINGS s;
  RSRV_SetDefaults(&s);
  s.TunnelMode     = RSRV_TUNNEL_DEFAULT;
  s.ConnectionType = RSRV_CONN_IP;
  s.USBIndex       = 3;
  strcpy(s.acIPHost, "probe.lab");
  s.SelectBySN   = 1;
  s.SerialNumber = 123456;
  s.IdentifyByName = 1;
  s.UsePassword    = 1;
  strcpy(s.acTunnelServer, "tunnel.example.test");
  s.TunnelPort = 2001;
  strcpy(s.acTunnelName, "lab");
  s.UseEncryption = 1;
  s.LANPort       = 2000;
  strcpy(s.acTunnelPassword, "Pw-Secret-17");
  strcpy(s.acDefaultTunnelServer, "chosen-server.invalid");
  RSRV_SaveSettings(&s);

  auto Values = ReadKey();
  // The expected data are plain numbers, not the enum names, so renumbering an enum fails here
  // instead of silently changing the stored format. Texts are stored at full field size:
  // "probe.lab" is 9 characters and 119 zeros, 128 bytes.
  struct ROW {
    const char* sName;
    uint32_t    Type;
    std::string Data;
  } aRow[] = {
    {"ConnectMethod", SYS_REG_DWORD, TestU32LE(1)},
    {"ZelvoHostIF", SYS_REG_DWORD, TestU32LE(2)},
    {"ZelvoUSBIndex", SYS_REG_DWORD, TestU32LE(3)},
    {"ZelvoHostname", SYS_REG_SZ, "probe.lab" + std::string(128 - 9, '\0')},
    {"ZelvoUseUSBSN", SYS_REG_DWORD, TestU32LE(1)},
    {"ZelvoSN", SYS_REG_DWORD, TestU32LE(123456)},
    {"IdentMethod", SYS_REG_DWORD, TestU32LE(1)},
    {"ProtMethod", SYS_REG_DWORD, TestU32LE(1)},
    {"CustTunnelServer", SYS_REG_SZ, "tunnel.example.test" + std::string(256 - 19, '\0')},
    {"CustTunnelPort", SYS_REG_DWORD, TestU32LE(2001)},
    {"Nickname", SYS_REG_SZ, "lab" + std::string(256 - 3, '\0')},
    {"UseEncryption", SYS_REG_DWORD, TestU32LE(1)},
    {"LANListenPort", SYS_REG_DWORD, TestU32LE(2000)},
  };
  // The count finds a value too many, the rows below find one that is missing or different.
  EXPECT_EQ(RSRVGUI_REG_NUM_VALUES, (int)Values.size());
  for (const ROW& r : aRow) {
    SCOPED_TRACE(r.sName);
    // This must come before the lookups, because operator[] would add an empty entry for a missing
    // name.
    ASSERT_EQ(1u, Values.count(r.sName));
    EXPECT_EQ(r.Type, Values[r.sName].Type);
    EXPECT_EQ(r.Data, Values[r.sName].Data);
  }
  std::string File = TestReadFile(StoreFile());
  for (const char* sSecret : {"Pw-Secret-17", "chosen-server"}) {
    // The file holds data as hex digits, so a search for the readable text alone would miss a
    // stored password.
    for (const std::string& sForm : {std::string(sSecret), Hex(sSecret)}) {
      EXPECT_EQ(std::string::npos, File.find(sForm)) << sSecret;
    }
  }

  RSRV_SETTINGS Back;
  RSRV_LoadSettings(&Back);
  // Neither text is stored, so both are expected empty after loading. The whole field is cleared,
  // since ExpectSame compares the bytes behind the first zero too.
  memset(s.acTunnelPassword, 0, sizeof(s.acTunnelPassword));
  memset(s.acDefaultTunnelServer, 0, sizeof(s.acDefaultTunnelServer));
  ExpectSame(s, Back);
}

TEST_F(RSRVGUI_Registry, BadValuesKeepTheirDefaults) {
  WriteDword("ZelvoSN", 777);  /* a good value beside the bad ones still loads */
  // 70000 is above the highest port, 65535. Cut to 16 bits it would become 4464 and look valid, so
  // the range has to be checked on the full number.
  WriteDword("LANListenPort", 70000);
  WriteDword("CustTunnelPort", 0);
  WriteDword("ZelvoHostIF", 3);
  WriteDword("ConnectMethod", 7);
  WriteDword("ProtMethod", 2);
  Write("IdentMethod", SYS_REG_SZ, "1", 2);                 /* a text where a number belongs */
  Write("ZelvoHostname", SYS_REG_DWORD, "\1\0\0\0", 4);     /* a number where a text belongs */
  // 256 bytes fill the field exactly, so a check of the size alone would accept them and leave a
  // text without an end.
  const std::string Full(256, 'n');                         /* no zero inside the field */
  Write("Nickname", SYS_REG_SZ, Full.data(), (uint32_t)Full.size());
  const std::string Long(300, 's');                         /* more than the field holds */
  Write("CustTunnelServer", SYS_REG_SZ, Long.c_str(), (uint32_t)Long.size() + 1);

  RSRV_SETTINGS s;
  RSRV_LoadSettings(&s);
  RSRV_SETTINGS d;
  RSRV_SetDefaults(&d);
  // Only the serial number may differ from the defaults; a bad value that got through, even in
  // part, fails the comparison.
  d.SerialNumber = 777;
  ExpectSame(d, s);

  /* A name that fits the field but not a registration stays out as well. */
  const std::string Name(225, 'n');
  // 225 characters and the zero are 226 bytes, which fit the field of 256, yet the name must be
  // refused.
  Write("Nickname", SYS_REG_SZ, Name.c_str(), (uint32_t)Name.size() + 1);
  RSRV_LoadSettings(&s);
  EXPECT_STREQ("", s.acTunnelName);
  // Starting one character later gives 224 characters, and Name.size() is then exactly that length
  // plus the zero. This is the longest name that loads.
  Write("Nickname", SYS_REG_SZ, Name.c_str() + 1, (uint32_t)Name.size());
  RSRV_LoadSettings(&s);
  EXPECT_EQ(std::string(224, 'n'), s.acTunnelName);
}

}  // namespace
