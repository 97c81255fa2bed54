/*
 * Replies of every type at their longest fields, and the tables: probe
 * pictures, client pages, the open-object list's growth.
 */
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "GUISRV.h"

namespace {

// Fills request structures by hand, has the library turn them into reply text and compares that
// text whole, so a missing, extra or reordered item fails the test. The reply tests reuse one
// request and change a few fields between checks, so each expected string depends on what earlier
// lines left set. The table tests call lookup functions that need no request. This helper returns
// an empty string after a failed build, so the caller's comparison fails as well.
std::string _Reply(const GUISRV_REQUEST& Req) {
  char ac[GUISRV_REPLY_SIZE];
  int n = GUISRV_BuildReply(&Req, ac, sizeof(ac));
  EXPECT_GE(n, 0) << "type " << Req.Type;
  return n >= 0 ? std::string(ac, (size_t)n) : std::string();
}

TEST(GuiSrvReplies, EveryTypeAtItsLongest) {
  GUISRV_REQUEST r;
  memset(&r, 0, sizeof(r));
  r.Type = GUISRV_TYPE_NOEMUUSB;
  r.Button = 0;
  r.ConnType = 1;
  // Only 127 bytes are filled, so the zero left by the clearing above ends the text.
  memset(r.acIdent, 'i', 127);
  memset(r.acTunnel, 't', 127);
  memset(r.acPassword, 'p', 63);
  // All 32 bits set: the reply prints the port as a signed number, hence -1 in the expected text.
  r.Port = 4294967295u;
  std::string s = _Reply(r);
  EXPECT_EQ(s, "0;Button;0;ConnType;1;Ident;" + std::string(127, 'i') + ";Tunnel;" + std::string(127, 't') +
                   ";Password;" + std::string(63, 'p') + ";Port;-1;");
  // An empty password drops the whole Password item instead of leaving an empty value.
  r.acPassword[0] = 0;
  r.Port = 19020;
  EXPECT_EQ(_Reply(r), "0;Button;0;ConnType;1;Ident;" + std::string(127, 'i') + ";Tunnel;" + std::string(127, 't') +
                           ";Port;19020;");
  // Tunnel and port are still set here, but with ConnType 0 the reply leaves both out.
  r.ConnType = 0;
  EXPECT_EQ(_Reply(r), "0;Button;0;ConnType;0;Ident;" + std::string(127, 'i') + ";");

  struct {
    int Type;
    int Value;
    bool CheckBox;
    const char* sWant;
  } aCase[] = {
      {GUISRV_TYPE_MSGBOX, -2147483647 - 1, false, "0;Button;-2147483648;"},
      {GUISRV_TYPE_MSGBOX, 1, true, "0;Button;1;IsChecked;1;"},
      {GUISRV_TYPE_SELEMU, -1, false, "0;SelEmuID;-1;"},
      {GUISRV_TYPE_FLASHPROG, 0, false, "0;"},
      {GUISRV_TYPE_FWUPDATE, 1, false, "0;IsChecked;1;"},
      {GUISRV_TYPE_DEVICELIST, -2147483647 - 1, false, "0;SelDeviceID;-2147483648;EndianMode;-2147483648;"},
      {GUISRV_TYPE_GETCAPS, 0, false, "0;CloseBtn;1;SelEmuImg;1;RXIDText;1;"},
      {GUISRV_TYPE_POPUPNOTIF, 1, false, "0;CloseBtnClicked;1;"},
      {GUISRV_TYPE_TRAYICON, 0, false, "0;"},
  };
  for (const auto& c : aCase) {
    memset(&r, 0, sizeof(r));
    r.Type = c.Type;
    // One value goes into all these fields, so the expected text shows which of them a type
    // prints. GETCAPS gets 0 and still answers 1 three times, so its items don't come from these
    // fields.
    r.Button = r.SelEmuID = r.SelDeviceID = r.EndianMode = r.CloseBtnClicked = c.Value;
    r.ResIsChecked = c.Value;
    // For a message box, IsChecked appears only when there is a check box text; FWUPDATE prints it
    // without one.
    r.sCheckBox = c.CheckBox ? "Remember" : nullptr;
    EXPECT_EQ(_Reply(r), c.sWant);
  }
  memset(&r, 0, sizeof(r));
  r.Type = GUISRV_TYPE_IDCODE;
  r.IsAccepted = 1;
  r.SelInputMode = 1;
  // The leading zero byte shows that the key is converted by length, not as a string. Each byte
  // gives two upper-case digits: 0xAB becomes AB, 'A' becomes 41.
  const uint8_t abCode[16] = {0x00, 0x01, 0xAB, 0xFF, 'A', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l'};
  memcpy(r.abCode, abCode, 16);
  EXPECT_EQ(_Reply(r), "0;IsAccepted;1;SelInputMode;1;Key;0001ABFF4162636465666768696A6B6C;");
}

TEST(GuiSrvReplies, NeverCutAndTheFixedMessages) {
  GUISRV_REQUEST r;
  memset(&r, 0, sizeof(r));
  r.Type = GUISRV_TYPE_NOEMUUSB;
  r.ConnType = 1;
  memset(r.acIdent, 'i', 127);
  char ac[GUISRV_REPLY_SIZE];
  // The identifier alone has 127 characters, so 100 bytes can't hold the reply.
  EXPECT_EQ(GUISRV_BuildReply(&r, ac, 100), -1);  // too small a buffer gets no reply, never half of one
  char acSmall[8];
  EXPECT_EQ(GUISRV_BuildKeepAlive(acSmall, sizeof(acSmall)), 2);
  EXPECT_STREQ(acSmall, "1;");
  // The count leaves out the terminator: 2 for "2;", 4 for "Msg;" and 18 for the message with its
  // semicolon.
  EXPECT_EQ(GUISRV_BuildError(GUISRV_ERR_INVALID, ac, sizeof(ac)), 24);
  EXPECT_STREQ(ac, "2;Msg;Invalid parameter;");
  GUISRV_BuildHandshake(ac, sizeof(ac));
  EXPECT_STREQ(ac, "Zelvo GUI server;V9.64;");
}

TEST(GuiSrvTables, ProbePictures) {
  ASSERT_STREQ(GUISRV_GetPictureName(0), "Zelvo");
  const char* sOnBoard = GUISRV_GetPictureName(1);
  // Asserted because the cases below build on this shape: cutting the name to 8 characters must
  // leave it exactly one short.
  ASSERT_EQ(strlen(sOnBoard), 9u);
  ASSERT_EQ(std::string(sOnBoard).find(' '), std::string(sOnBoard).rfind(' '));
  std::string Hyphen = sOnBoard;
  Hyphen[Hyphen.find(' ')] = '-';
  std::string Upper = GUISRV_GetPictureName(5);
  for (char& c : Upper) {
    // The cast keeps a negative char away from toupper, where it would be undefined.
    c = (char)toupper((unsigned char)c);
  }
  struct {
    std::string Name;
    int Want;
  } aCase[] = {
      {GUISRV_GetPictureName(7), 7},
      {Upper, 5},                                  // ignoring case
      {std::string(sOnBoard) + " V2 on board", 1}, // begins with the on-board name
      {Hyphen + "X", 1},
      {"zelvo", 0},
      {"Unknown probe", 0},
      {"", 0},
      {std::string(sOnBoard).substr(0, 8), 0},     // shorter than the on-board name
  };
  for (const auto& c : aCase) {
    EXPECT_EQ(GUISRV_FindProbePicture(c.Name.c_str()), c.Want) << c.Name;
  }
  EXPECT_EQ(GUISRV_FindProbePicture(nullptr), 0);
  // Index 0 is also the answer for an unknown name, so only this round trip proves that the other
  // names are found under their own index.
  for (int i = 0; i < GUISRV_NUM_PICTURES; i++) {
    EXPECT_EQ(GUISRV_FindProbePicture(GUISRV_GetPictureName(i)), i) << "names are unique";
  }
}

TEST(GuiSrvTables, OnlyWebPagesOpen) {
  struct {
    const char* sUrl;
    int Want;
  } aCase[] = {
      {"http://www.example.com", 1},  {"https://example.com/a?b#c", 1}, {"HTTPS://example.com:8080/x", 1},
      {"http://[::1]/", 1},           {"file:///etc/passwd", 0},        {"/bin/sh", 0},
      {"explorer.exe", 0},            {"http://", 0},                   {"http:///etc", 0},
      {"javascript:alert(1)", 0},     {"http://a b", 0},                {"http://ex_ample.com", 0},
      {"", 0},                        {"ftp://example.com", 0},         {"http://example.com\n/x", 0},
  };
  for (const auto& c : aCase) {
    EXPECT_EQ(GUISRV_IsWebAddress(c.sUrl), c.Want) << c.sUrl;
  }
  EXPECT_EQ(GUISRV_IsWebAddress(nullptr), 0);
}

TEST(GuiSrvTables, OpenListGrowth) {
  EXPECT_EQ(GUISRV_GrowOpenListSize(32), 64);
  // Doubling would give 3072, so the size stops at the limit of 2048; at the limit, 0 means no
  // further growth.
  EXPECT_EQ(GUISRV_GrowOpenListSize(1536), 2048);
  EXPECT_EQ(GUISRV_GrowOpenListSize(2048), 0);
}

}  // namespace
