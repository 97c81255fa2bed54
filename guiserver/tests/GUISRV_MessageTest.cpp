/*
 * The message side of the GUI server without Qt: splitting, the keys of
 * each type, the receive buffer over a real loopback connection.
 */
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "GUISRV.h"
#include "TESTSUPPORT_NET.h"

namespace {

// Tests the way from bytes on a socket to a filled request, in three stages that can be read
// apart. The message tests split and parse whole texts held in this structure, the record tests
// parse a single probe or device, and the receive tests cut NUL-terminated messages out of a
// loopback connection. The structure owns both the text and the request, and frees the request
// when it goes out of scope.
struct Parsed {
  int Split = 0;
  int Type = -1;
  int Result = 0;
  GUISRV_REQUEST Req;
  GUISRV_EMU_INFO aEmu[GUISRV_MAX_EMU];
  std::vector<char> Buf;
  // The destructor frees the request even when the split failed and nothing was parsed, so Req
  // must start out zeroed.
  Parsed() { memset(&Req, 0, sizeof(Req)); }
  ~Parsed() { GUISRV_FreeRequest(&Req); }
};

/* Splits and parses one message as the connection thread does. */
void _Parse(const std::string& Msg, Parsed* p) {
  p->Buf.assign(Msg.begin(), Msg.end());
  p->Buf.push_back(0);
  const char* pKeys = nullptr;
  const char* pEnd = nullptr;
  p->Split = GUISRV_SplitMessage(p->Buf.data(), (uint32_t)Msg.size(), &p->Type, &pKeys, &pEnd);
  // After a failed split there are no keys to parse; Result then keeps its initial 0 and says
  // nothing about the message.
  if (p->Split == 0) {
    p->Result = GUISRV_ParseRequest(p->Type, pKeys, pEnd, &p->Req, p->aEmu);
  }
}

// Building a std::string from a null pointer is undefined, so a missing field becomes a text that
// a failed check can print.
std::string _S(const char* s) { return s != nullptr ? s : "<null>"; }

TEST(GuiSrvMessage, FieldsKeysAndDefaults) {
  struct {
    const char* sMsg;
    int Split, Type, Result;
  } aCase[] = {
      {"0;Title;T;Text;Hello;Button0;OK;", 0, 0, 0},
      {"0;Titel;T;", 0, 0, -1},            // keys count case and spelling
      {"0;", 0, 0, -1},                    // no key: an empty, unknown one
      {"0", 0, 0, -1},                     // not even the final ";"
      {" 0x3;Action;Create;", 0, 3, 0},    // blanks and hexadecimal
      {"7;whatever;x;", 0, 7, 0},          // type 7 reads no keys
      {"x;Title;T;", -1, -1, 0},           // the first field is no number
      {"3z;Action;Create;", -1, -1, 0},
      {"2;Title;T;", 0, 2, -1},            // no handler
      {"11;Title;T;", 0, 11, -1},
      {"-1;Title;T;", 0, -1, -1},
      {"0;Title", 0, 0, 0},                // a key at the very end: its value is empty
  };
  // A fresh structure for every case, so that no value can remain from the one before.
  for (const auto& c : aCase) {
    Parsed p;
    _Parse(c.sMsg, &p);
    EXPECT_EQ(p.Split, c.Split) << c.sMsg;
    if (c.Split == 0) {
      EXPECT_EQ(p.Type, c.Type) << c.sMsg;
      EXPECT_EQ(p.Result, c.Result) << c.sMsg;
    }
  }
  Parsed p;
  _Parse("0;Title;T;Text;Hello;Flags;0x201;Button0;Yes;Button1;No;IsChecked;abc;", &p);
  ASSERT_EQ(p.Result, 0);
  EXPECT_EQ(_S(p.Req.sTitle), "T");
  EXPECT_EQ(_S(p.Req.sText), "Hello");
  EXPECT_EQ(_S(p.Req.sButton1), "No");
  EXPECT_EQ(p.Req.sCheckBox, nullptr);
  EXPECT_EQ(p.Req.Flags, 0x201);
  EXPECT_EQ(p.Req.IsChecked, 0);   // not a number counts as 0
  EXPECT_EQ(p.Req.TimeoutMS, -1);  // default
  EXPECT_EQ(p.Req.CloseBtn, 1);    // Flags bit 0
  Parsed q;
  _Parse("0;Title;T;CloseBtn;0;Flags;1;", &q);
  // An explicit CloseBtn wins over bit 0 of Flags, even though Flags comes later in the message.
  EXPECT_EQ(q.Req.CloseBtn, 0);
  Parsed r;
  _Parse("8;Title;T;", &r);
  EXPECT_EQ(r.Req.TimeoutMS, 0);   // the notification's default
  Parsed s;
  _Parse("5;Title;T;", &s);
  // The preset answer is button 1, the same one the dialog reports on Escape.
  EXPECT_EQ(s.Req.Button, 1);
}

TEST(GuiSrvMessage, ProbeListsTakeSixtyFour) {
  std::string Msg = "1;Title;T;HIF;2;";
  for (int i = 0; i < 65; i++) {
    Msg += "EmuInfo;USBIdent\x80" "USB" + std::to_string(i) + "\x80;";
  }
  Parsed p;
  _Parse(Msg, &p);
  ASSERT_EQ(p.Result, 0);
  EXPECT_EQ(p.Req.NumEmu, 64);
  EXPECT_EQ(p.Req.HIF, 2);
  EXPECT_EQ(p.Req.NoneIdentified, 1);
  // The first 64 records are kept and the surplus one at the end is ignored; index 63 therefore
  // holds USB63.
  EXPECT_STREQ(p.aEmu[63].acIdent, "USB63");
  // -1 stands until a choice is made, and it is also what a cancelled list reports.
  EXPECT_EQ(p.Req.SelEmuID, -1);
  Parsed q;
  _Parse("1;EmuInfo;USBIdent\x80" "a\x80;EmuInfo;SN\x80" "5\x80;", &q);
  // One record with a serial number is enough to clear the flag; it need not be the first.
  EXPECT_EQ(q.Req.NoneIdentified, 0);
}

TEST(GuiSrvMessage, DeviceListsGrowAndFailOnUnknownSubKeys) {
  std::string Msg = "6;Title;Pick;";
  for (int i = 0; i < 3000; i++) {
    Msg += "DevInfo;Devicename\x80" "D" + std::to_string(i) + "\x80" "Core\x80" "0x10\x80;";
  }
  Parsed p;
  _Parse(Msg, &p);
  ASSERT_EQ(p.Result, 0);
  ASSERT_EQ(p.Req.NumDevices, 3000u);
  EXPECT_STREQ(p.Req.paDevice[0].acDevice, "D0");
  EXPECT_STREQ(p.Req.paDevice[2999].acDevice, "D2999");  // kept across the growth
  EXPECT_EQ(p.Req.paDevice[2999].CoreId, 0x10u);
  EXPECT_EQ(p.Req.SelDeviceID, -1);
  EXPECT_EQ(p.Req.EndianMode, -1);
  Parsed q;
  _Parse("6;DevInfo;Devicename\x80" "A\x80" "Colour\x80" "red\x80;", &q);
  // One unknown sub-key in a record makes the whole request fail, unlike surplus records, which
  // are passed over.
  EXPECT_EQ(q.Result, -1);
}

TEST(GuiSrvMessage, DevicesBeyondTheLargestArrayAreIgnored) {
  std::string Msg = "6;";
  // Five records more than the array may hold: the request still succeeds and the count stops at
  // the limit.
  for (uint32_t i = 0; i < GUISRV_DEVICES_MAX + 5; i++) {
    Msg += "DevInfo;Devicename\x80X\x80;";
  }
  Parsed p;
  _Parse(Msg, &p);
  ASSERT_EQ(p.Result, 0);
  EXPECT_EQ(p.Req.NumDevices, GUISRV_DEVICES_MAX);
}

TEST(GuiSrvRecords, EmuInfo) {
  // A byte 0xFF in a value stands for ';', which would otherwise end the record: My\xFFone becomes
  // My;one. USBIdent and IPAddr fill the same field, so the later one stays. At an unknown sub-key
  // parsing stops with -1: the product before it is kept and the serial number after it is not
  // read.
  struct {
    const char* sValue;
    int Result, Identified;
    const char *sProduct, *sNickname, *sIdent, *sMAC, *sImage;
    uint32_t SN, Ping;
  } aCase[] = {
      {"Product\x80J-One\x80" "Nickname\x80My\xFFone\x80" "SN\x80" "123\x80", 0, 1, "J-One", "My;one", "", "", "", 123, 0},
      {"USBIdent\x80U1\x80IPAddr\x80" "10.0.0.2\x80", 0, 0, "", "", "10.0.0.2", "", "", 0, 0},
      {"IPAddr\x80" "10.0.0.2\x80USBIdent\x80U1\x80", 0, 0, "", "", "U1", "", "", 0, 0},
      {"MACAddr\x80" "00:11\x80PingUS\x80" "250\x80Image\x80Zelvo PRO\x80", 0, 0, "", "", "", "00:11", "Zelvo PRO", 0, 250},
      {"Product\x80P\x80" "Colour\x80red\x80" "SN\x80" "9\x80", -1, 1, "P", "", "", "", "", 0, 0},
      {"SN\x80zz\x80", 0, 1, "", "", "", "", "", 0, 0},
      {"", 0, 0, "", "", "", "", "", 0, 0},
  };
  for (const auto& c : aCase) {
    GUISRV_EMU_INFO Info;
    memset(&Info, 0, sizeof(Info));
    // Starts at a value that no case expects, so a call that does not set it is noticed.
    int Identified = -1;
    EXPECT_EQ(GUISRV_ParseEmuInfo(&Info, c.sValue, &Identified), c.Result) << c.sValue;
    EXPECT_EQ(Identified, c.Identified) << c.sValue;
    EXPECT_STREQ(Info.acProduct, c.sProduct);
    EXPECT_STREQ(Info.acNickname, c.sNickname);
    EXPECT_STREQ(Info.acIdent, c.sIdent);
    EXPECT_STREQ(Info.acMAC, c.sMAC);
    EXPECT_STREQ(Info.acImage, c.sImage);
    EXPECT_EQ(Info.SerialNo, c.SN);
    EXPECT_EQ(Info.PingUS, c.Ping);
  }
  GUISRV_EMU_INFO Info;
  memset(&Info, 0, sizeof(Info));
  std::string Long = "Product\x80" + std::string(100, 'p') + "\x80MACAddr\x80" + std::string(40, 'm') + "\x80";
  // The last argument may be null when the caller does not need to know whether the probe was
  // identified.
  EXPECT_EQ(GUISRV_ParseEmuInfo(&Info, Long.c_str(), nullptr), 0);
  // A field of 64 bytes holds 63 characters and the final NUL.
  EXPECT_EQ(strlen(Info.acProduct), 63u);  // cut to the field
  EXPECT_EQ(strlen(Info.acMAC), 31u);
}

TEST(GuiSrvRecords, DevInfo) {
  DEVSEL_DEVICE Dev;
  memset(&Dev, 0, sizeof(Dev));
  std::string v = "Devicename\x80SIM-CM4F\x80Manufacturer\x80Sim\x80" "Flash\x80" "512 KB\x80" "Core\x80" "0x0E0000FF\x80"
                  "FlashAddr\x80" "0x08000000\x80RAMAddr\x80" "0x20000000\x80RAMSize\x80" "65536\x80";
  ASSERT_EQ(GUISRV_ParseDevInfo(&Dev, v.c_str()), 0);
  EXPECT_STREQ(Dev.acDevice, "SIM-CM4F");
  EXPECT_STREQ(Dev.acManufacturer, "Sim");
  EXPECT_STREQ(Dev.acFlashSize, "512 KB");
  EXPECT_EQ(Dev.CoreId, 0x0E0000FFu);
  // The flash address is kept in the field called Spare.
  EXPECT_EQ(Dev.Spare, 0x08000000u);
  EXPECT_EQ(Dev.RAMAddr, 0x20000000u);
  // Numbers may be decimal as here or hexadecimal as in the addresses above.
  EXPECT_EQ(Dev.RAMSize, 65536u);
  std::string Long = "Devicename\x80" + std::string(200, 'd') + "\x80" "Flash\x80" + std::string(300, 'f') + "\x80";
  // Dev is not cleared in between, so the long values also have to replace the ones from the first
  // record.
  ASSERT_EQ(GUISRV_ParseDevInfo(&Dev, Long.c_str()), 0);
  EXPECT_EQ(strlen(Dev.acDevice), 127u);
  EXPECT_EQ(strlen(Dev.acFlashSize), 255u);
  EXPECT_EQ(GUISRV_ParseDevInfo(&Dev, "Name\x80x\x80"), -1);
}

/* A connected pair: the server's side as a GUISRV_CONN, the client's raw socket. */
struct Pair {
  SYS_SOCKET Listener = -1;
  int Client = -1;
  GUISRV_CONN* pConn = nullptr;
  Pair() {
    Listener = SYS_SOCKET_Create();
    // Port 0 lets the system choose a free port, which is read back below; 0x7F000001 is
    // 127.0.0.1.
    EXPECT_EQ(SYS_SOCKET_Listen(Listener, 0x7F000001, 0, 1), 0);
    int Port = 0;
    SYS_SOCKET_GetLocalAddr(Listener, nullptr, &Port);
    // One thread can do both ends: the system completes the connection for a listening socket, and
    // Accept collects it afterwards.
    Client = TestTcpConnect(Port);
    SYS_SOCKET s = SYS_SOCKET_Accept(Listener, 5000);
    EXPECT_GE(s, 0);
    pConn = GUISRV_CreateConnection(s);
  }
  ~Pair() {
    // The socket is closed first, since its handle is read from the connection that the next call
    // frees.
    SYS_SOCKET_Close(pConn->Socket);
    GUISRV_FreeConnection(pConn);
    // A test that closes the client end itself sets it to -1; closing the number twice could hit a
    // descriptor opened since.
    if (Client >= 0) {
      close(Client);
    }
    SYS_SOCKET_Close(Listener);
  }
  // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a signal that would
  // end the program.
  void Send(const std::string& s) const { ASSERT_EQ(send(Client, s.data(), s.size(), MSG_NOSIGNAL), (ssize_t)s.size()); }
  // NextOff is one past the NUL of the current message, so for "7;" it is 3 and the text has 2
  // characters. This holds after a successful receive; an offset of 0 would wrap around.
  std::string Message() const { return std::string(pConn->pBuffer, pConn->NextOff - 1u); }
};

TEST(GuiSrvReceive, TwoMessagesInOneSegmentAndTheEnd) {
  Pair p;
  // The length is given because the text contains NULs: 2 + 1 + 10 + 1 = 14 bytes. The literal is
  // split so that the 0 after the first NUL does not become part of its octal escape.
  p.Send(std::string("7;\0" "0;Title;T;\0", 14));
  ASSERT_EQ(GUISRV_RecvMessage(p.pConn), 0);
  EXPECT_EQ(p.Message(), "7;");
  // The second message is already in the buffer, and it must be moved to the front, where Message
  // reads it.
  ASSERT_EQ(GUISRV_RecvMessage(p.pConn), 0);
  EXPECT_EQ(p.Message(), "0;Title;T;");
  close(p.Client);
  p.Client = -1;
  // -2 reports that the client closed the connection, as distinct from the -1 for a message that
  // is too long.
  EXPECT_EQ(GUISRV_RecvMessage(p.pConn), -2);
}

TEST(GuiSrvReceive, ALongMessageInPiecesGrowsTheBuffer) {
  Pair p;
  // 8 characters before the filler, 9991 of filler and the final semicolon make 10000.
  std::string Msg = "0;Title;" + std::string(10000 - 9, 'x') + ";";
  ASSERT_EQ(Msg.size(), 10000u);
  std::thread Writer([&] {
    for (size_t Off = 0; Off < Msg.size(); Off += 1000) {
      send(p.Client, Msg.data() + Off, std::min<size_t>(1000, Msg.size() - Off), MSG_NOSIGNAL);
    }
    // An empty literal is one NUL byte, and that byte ends the message.
    send(p.Client, "", 1, MSG_NOSIGNAL);
  });
  ASSERT_EQ(GUISRV_RecvMessage(p.pConn), 0);
  Writer.join();
  EXPECT_EQ(p.Message(), Msg);
  // With its NUL the message takes 10001 bytes, more than 8192, so the buffer has to reach the
  // next power of two.
  EXPECT_EQ(p.pConn->BufferSize, 16384u);
}

TEST(GuiSrvReceive, SixteenMegabytesWithoutAnEndIsTheLimit) {
  Pair p;
  std::thread Writer([&] {
    // Sending more than the buffer takes could leave the writer blocked with nobody reading, and
    // the join below would not return.
    std::string Chunk(1 << 20, 'y');  // 16 times: exactly the largest buffer, no NUL
    for (int i = 0; i < 16; i++) {
      if (send(p.Client, Chunk.data(), Chunk.size(), MSG_NOSIGNAL) < 0) {
        break;
      }
    }
  });
  EXPECT_EQ(GUISRV_RecvMessage(p.pConn), -1);
  EXPECT_EQ(p.pConn->BufferSize, GUISRV_BUFFER_LIMIT);
  // The writer uses p.Client, so it has to finish before the pair closes that socket.
  Writer.join();
}

}  // namespace
