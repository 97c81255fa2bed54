/* The library's side of a connection server: the mode and application
 * type, the main preset data that keeps what a client set without a probe,
 * the connection-server port, the output handlers and text hook with the
 * callbacks the "Sim..." commands cause, the lock pair, the client list,
 * the natural triggers at Connect, the unplugged probe and faults that
 * apply to a child only. */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "SP_TestLib.h"

namespace {

const char* kConfig = R"({"probes": [{"serial": 123456, "conn_server_port": 19021},
                                      {"serial": 777, "adaptive": true}]})";

template <typename F>
F* Entry(const SimLib& Lib, uint32_t Num) {
  return reinterpret_cast<F*>(SIM_ZFN(Lib, GetpFunc)(Num));
}

/* Trace lines that begin with the prefix. */
std::vector<std::string> Lines(const SimLib& Lib, const std::string& sPrefix) {
  std::vector<std::string> v;
  for (const std::string& s : Lib.Trace()) {
    if (s.compare(0, sPrefix.size(), sPrefix) == 0) {
      v.push_back(s);
    }
  }
  return v;
}

std::vector<uint8_t> SavePreset(const SimLib& Lib) {
  auto pfGet = Entry<ZELVO_ENTRY_GET_MAIN_PRESET_DATA>(Lib, 82);
  uint8_t b = 0;
  int Size = pfGet(&b, 1);  /* asked with one byte first, as a server does */
  EXPECT_GT(Size, 1);
  std::vector<uint8_t> v((size_t)Size);
  EXPECT_EQ(pfGet(v.data(), (uint32_t)v.size()), Size);
  return v;
}

std::string Exec(const SimLib& Lib, const std::string& sCmd, int* pResult = nullptr) {
  char ac[512] = "untouched";
  int r = SIM_FN(Lib, ExecCommand)(sCmd.c_str(), ac, (int32_t)sizeof(ac));
  if (pResult != nullptr) {
    *pResult = r;
  }
  return ac;
}

TEST(SimprobeConnServer, ModeAndApplicationTypeAreStoredAndTraced) {
  SimLib Lib(kConfig);
  auto pfMode = Entry<ZELVO_ENTRY_SET_CONN_SRV_MODE>(Lib, 81);
  auto pfApp = Entry<ZELVO_ENTRY_SET_HOST_APP_TYPE>(Lib, 89);
  ASSERT_NE(pfMode, nullptr);
  ASSERT_NE(pfApp, nullptr);
  EXPECT_EQ(pfMode(2), 0);
  EXPECT_EQ(pfMode(3), -1);
  EXPECT_EQ(pfApp(5), 0);
  EXPECT_EQ(pfApp(9), 0);
  const std::string sPid = ",\"pid\":" + std::to_string(getpid()) + "}";
  std::vector<std::string> v = Lines(Lib, "{\"entry\":89,\"args\":[");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], "{\"entry\":89,\"args\":[5],\"result\":0" + sPid);
  EXPECT_EQ(v[1], "{\"entry\":89,\"args\":[9],\"result\":0" + sPid);
  EXPECT_EQ(Lines(Lib, "{\"entry\":81,\"args\":[2],\"result\":0").size(), 1u);
  for (const std::string& s : Lines(Lib, "{\"fn\":")) {
    EXPECT_NE(s.find(",\"pid\":" + std::to_string(getpid()) + ",\"thread\":"), std::string::npos) << s;
  }
}

TEST(SimprobeConnServer, PresetDataKeepsWhatAClientSetWithoutAProbe) {
  SimLib Lib(kConfig);
  auto pfSet = Entry<ZELVO_ENTRY_SET_MAIN_PRESET_DATA>(Lib, 83);
  std::vector<uint8_t> Fresh = SavePreset(Lib);
  EXPECT_EQ(SIM_FN(Lib, GetSpeed)(), 4000) << "the speed an Open starts with";

  /* client A: speed, device, selection, a flag */
  SIM_FN(Lib, SetSpeed)(1000);
  EXPECT_EQ(Exec(Lib, "Device = SIM-CM4F"), "");
  EXPECT_EQ(Exec(Lib, "SetAllowSimulation 1"), "");
  EXPECT_EQ(SIM_FN(Lib, EMU_SelectByUSBSN)(777), 0);
  std::vector<uint8_t> A = SavePreset(Lib);
  EXPECT_EQ(A.size(), Fresh.size()) << "one size for every record";

  /* client B sees the library as it was at start */
  EXPECT_EQ(pfSet(Fresh.data(), (uint32_t)Fresh.size()), 0);
  EXPECT_EQ(SIM_FN(Lib, GetSpeed)(), 4000);
  EXPECT_EQ(SavePreset(Lib), Fresh);

  /* A again: its probe opens at its speed */
  EXPECT_EQ(pfSet(A.data(), (uint32_t)A.size()), 0);
  EXPECT_EQ(SIM_FN(Lib, GetSpeed)(), 1000);
  EXPECT_EQ(SavePreset(Lib), A);
  ASSERT_EQ(SIM_FN(Lib, Open)(), nullptr);
  EXPECT_EQ(SIM_FN(Lib, GetSN)(), 777);
  EXPECT_EQ(SIM_FN(Lib, GetSpeed)(), 1000);
  SIM_FN(Lib, Close)();

  /* adaptive clocking set without a probe holds only on a probe that has it */
  SIM_FN(Lib, SetSpeed)(0xFFFF);
  EXPECT_EQ(SIM_FN(Lib, GetSpeed)(), 0xFFFF);
  ASSERT_EQ(SIM_FN(Lib, Open)(), nullptr);
  EXPECT_EQ(SIM_FN(Lib, GetSpeed)(), 0xFFFF);
  SIM_FN(Lib, Close)();
  EXPECT_EQ(SIM_FN(Lib, EMU_SelectByUSBSN)(123456), 0);
  ASSERT_EQ(SIM_FN(Lib, Open)(), nullptr);
  EXPECT_EQ(SIM_FN(Lib, GetSpeed)(), 4000);
}

TEST(SimprobeConnServer, MalformedPresetDataIsRefusedAndChangesNothing) {
  SimLib Lib(kConfig);
  auto pfSet = Entry<ZELVO_ENTRY_SET_MAIN_PRESET_DATA>(Lib, 83);
  SIM_FN(Lib, SetSpeed)(2000);
  std::vector<uint8_t> Good = SavePreset(Lib);
  struct CASE {
    const char* sWhat;
    size_t At;      /* byte changed */
    uint8_t Value;
    int SizeDiff;   /* to the record's size */
  } aCase[] = {
      {"one byte short", 0, 'S', -1}, {"one byte long", 0, 'S', +1},  {"magic", 0, 'X', 0},
      {"version", 4, 2, 0},           {"probe index", 8, 5, 0},         {"probe index below -1", 11, 0x80, 0},
      {"a flag byte", 12, 2, 0},      {"speed beyond 16 bits", 22, 1, 0}, {"device index", 24, 9, 0},
      {"a text without its end", 28, 'x', 0},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    std::vector<uint8_t> Bad = Good;
    Bad.resize((size_t)((int)Good.size() + c.SizeDiff), 0);
    if (c.At == 28) {
      std::fill(Bad.begin() + 28, Bad.begin() + 28 + 128, 'x');
    } else {
      Bad[c.At] = c.Value;
    }
    SIM_FN(Lib, SetSpeed)(3000);
    EXPECT_EQ(pfSet(Bad.data(), (uint32_t)Bad.size()), -1);
    EXPECT_EQ(SIM_FN(Lib, GetSpeed)(), 3000) << "nothing of the record was taken";
  }
  EXPECT_EQ(pfSet(nullptr, (uint32_t)Good.size()), -1);
  EXPECT_EQ(pfSet(Good.data(), (uint32_t)Good.size()), 0);
  EXPECT_EQ(SIM_FN(Lib, GetSpeed)(), 2000);
}

TEST(SimprobeConnServer, PortAndClientListAndTheLockPair) {
  SimLib Lib(kConfig);
  auto pfPort = Entry<ZELVO_ENTRY_GET_CONN_SRV_PORT>(Lib, 84);
  auto pfClients = Entry<ZELVO_ENTRY_SET_CONN_SRV_CLIENTS>(Lib, 86);
  auto pfLock = Entry<ZELVO_ENTRY_NO_ARGS>(Lib, 90);
  auto pfUnlock = Entry<ZELVO_ENTRY_NO_ARGS>(Lib, 91);
  EXPECT_EQ(pfPort(), 0) << "no probe open";
  ASSERT_EQ(SIM_FN(Lib, Open)(), nullptr);
  EXPECT_EQ(pfPort(), 19021);
  SIM_FN(Lib, Close)();
  EXPECT_EQ(pfPort(), 0);

  ZELVO_CONN_SRV_CLIENT aClient[2] = {{"Parvi", "/opt/parvi"}, {"GDB \"server\"", nullptr}};
  EXPECT_EQ(pfClients(aClient, 2), 0);
  EXPECT_EQ(Lines(Lib, "{\"entry\":86,\"args\":[[{\"name\":\"Parvi\",\"path\":\"/opt/parvi\"},"
                       "{\"name\":\"GDB \\\"server\\\"\",\"path\":null}],2]").size(), 1u);

  EXPECT_EQ(pfLock(), 0);
  EXPECT_EQ(pfLock(), 0);
  EXPECT_EQ(pfUnlock(), 0);
  EXPECT_EQ(pfUnlock(), 0);
  EXPECT_TRUE(Lines(Lib, "{\"violation\":").empty());
  EXPECT_EQ(pfUnlock(), -1);
  EXPECT_EQ(Lines(Lib, "{\"violation\":\"conn-srv unlock\"").size(), 1u);
}

std::vector<std::string>* g_pOut = nullptr;
void Out1(const char* s) { g_pOut->push_back(std::string("1:") + s); }
void Out2(const char* s) { g_pOut->push_back(std::string("2:") + s); }
void Out3(const char* s) { g_pOut->push_back(std::string("3:") + s); }
void Out4(const char* s) { g_pOut->push_back(std::string("4:") + s); }

TEST(SimprobeConnServer, OutputHandlersCarryEmittedTextsAndTheLibrarysOwnOutput) {
  SimLib Lib(kConfig);
  std::vector<std::string> Out;
  g_pOut = &Out;
  auto pfOutput = Entry<ZELVO_ENTRY_SET_CONN_SRV_OUTPUT>(Lib, 85);
  EXPECT_EQ(pfOutput(Out1, Out2, Out3, Out4), 0);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(Exec(Lib, "SimEmit " + std::to_string(i) + "  text  " + std::to_string(i)), "");
  }
  EXPECT_EQ((std::vector<std::string>{"1:text  1", "2:text  2", "3:text  3", "4:text  4"}), Out);
  int r = 0;
  EXPECT_EQ(Exec(Lib, "SimEmit 5 x", &r), "Syntax: SimEmit <1-4> <text>");
  EXPECT_EQ(r, -1);
  Out.clear();
  EXPECT_LT(SIM_FN(Lib, Connect)(), 0);  /* an error: no probe is open */
  ASSERT_EQ(SIM_FN(Lib, Open)(), nullptr);  /* a log line */
  ASSERT_EQ(Out.size(), 2u);
  EXPECT_EQ(Out[0].compare(0, 2, "2:"), 0) << Out[0];
  EXPECT_EQ(Out[1].compare(0, 2, "1:"), 0) << Out[1];
  Out.clear();
  EXPECT_EQ(pfOutput(nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Exec(Lib, "SimEmit 1 gone"), "");
  EXPECT_TRUE(Out.empty()) << "a removed handler is not called";
}

struct HOOKS {
  std::vector<std::string> Seen;
  int Answer = 0;
  std::string sText;
};
HOOKS* g_pHooks = nullptr;

int OnUnsecure(const char* sTitle, const char* sMsg, uint32_t Value) {
  g_pHooks->Seen.push_back(std::string("unsecure ") + sTitle + "|" + sMsg + "|" + std::to_string(Value));
  return g_pHooks->Answer;
}
int OnIDCode(const char* sTitle, const char* sMsg, uint32_t Value, void* pBuf, uint32_t Size) {
  g_pHooks->Seen.push_back(std::string("idcode ") + sTitle + "|" + sMsg + "|" + std::to_string(Value) + "|" +
                           std::to_string(Size));
  for (uint32_t i = 0; i < Size; ++i) {
    static_cast<uint8_t*>(pBuf)[i] = (uint8_t)(0xA0 + i);
  }
  return g_pHooks->Answer;
}
int OnText(char* sBuf, uint32_t Size) {
  g_pHooks->Seen.push_back("text " + std::to_string(Size));
  if (g_pHooks->sText.size() + 1 > Size) {
    return -1;
  }
  memcpy(sBuf, g_pHooks->sText.c_str(), g_pHooks->sText.size() + 1);
  return 0;
}
std::vector<std::string>* g_pProgress = nullptr;
void OnProgress(const char* sAction, const char* sProg, int Percent) {
  g_pProgress->push_back(std::string(sAction) + "|" + sProg + "|" + std::to_string(Percent));
}

TEST(SimprobeConnServer, CallbacksOnDemandGiveTheirAnswersInTheReply) {
  SimLib Lib(kConfig);
  HOOKS H;
  g_pHooks = &H;
  std::vector<std::string> Progress;
  g_pProgress = &Progress;
  int r = 0;
  EXPECT_EQ(Exec(Lib, "SimAskUnsecure t m 1", &r), "No unsecure dialog hook is installed");
  EXPECT_EQ(r, -1);
  EXPECT_EQ(Exec(Lib, "SimAskIDCode t m 1 4", &r), "No unlock IDCODE hook is installed");
  EXPECT_EQ(Exec(Lib, "SimAskText 8", &r), "No text request hook is installed");

  SIM_FN(Lib, SetFlashProgProgressCallback)(OnProgress);
  SIM_FN(Lib, SetHookUnsecureDialog)(OnUnsecure);
  Entry<ZELVO_ENTRY_SET_HOOK_UNLOCK_IDCODE>(Lib, 0)(OnIDCode);
  Entry<ZELVO_ENTRY_SET_CONN_SRV_TEXT_HOOK>(Lib, 87)(OnText);
  EXPECT_EQ(Exec(Lib, "SimProgress 42 Program... page"), "");
  EXPECT_EQ(Progress, std::vector<std::string>{"Program...|page|42"});
  H.Answer = 7;
  EXPECT_EQ(Exec(Lib, "SimAskUnsecure Title Message 3", &r), "answer=7");
  EXPECT_EQ(r, 0);
  H.Answer = -1;
  EXPECT_EQ(Exec(Lib, "SimAskIDCode T M 0x10 4"), "answer=-1 idcode=a0a1a2a3");
  H.sText = "typed";
  EXPECT_EQ(Exec(Lib, "SimAskText 16"), "answer=0 text=typed");
  EXPECT_EQ(Exec(Lib, "SimAskText 5"), "answer=-1 text=") << "a text larger than the buffer";
  EXPECT_EQ((std::vector<std::string>{"unsecure Title|Message|3", "idcode T|M|16|4", "text 16", "text 5"}), H.Seen);
  EXPECT_EQ(Lines(Lib, "{\"hook\":\"unlock_idcode\",\"value\":16,\"idcode\":\"a0a1a2a3\",\"result\":-1}").size(), 1u);
  EXPECT_EQ(Exec(Lib, "SimAskIDCode T M 1 4097", &r).compare(0, 7, "Syntax:"), 0);
  EXPECT_EQ(r, -1);
}

TEST(SimprobeConnServer, ConnectAsksTheHooksOfALockedOrSecuredDevice) {
  SimLib Lib(R"({"probes": [{"serial": 1, "target": "locked"}, {"serial": 2, "target": "secured"}],
                 "targets": {"locked": {"idcode_required": true},
                             "secured": {"core": "cortex-m", "flash_ctrl": {"secured": true}}}})");
  HOOKS H;
  g_pHooks = &H;
  ASSERT_EQ(SIM_FN(Lib, EMU_SelectByUSBSN)(1), 0);
  ASSERT_EQ(SIM_FN(Lib, Open)(), nullptr);
  EXPECT_LT(SIM_FN(Lib, Connect)(), 0) << "no IDCODE hook";
  Entry<ZELVO_ENTRY_SET_HOOK_UNLOCK_IDCODE>(Lib, 0)(OnIDCode);
  H.Answer = -1;
  EXPECT_LT(SIM_FN(Lib, Connect)(), 0) << "the user gave no IDCODE";
  H.Answer = 0;
  EXPECT_EQ(SIM_FN(Lib, Connect)(), 0);
  ASSERT_EQ(H.Seen.size(), 2u);
  EXPECT_EQ(H.Seen[1].compare(0, 7, "idcode "), 0);
  SIM_FN(Lib, Close)();

  uint8_t ab[4];
  ASSERT_EQ(SIM_FN(Lib, EMU_SelectByUSBSN)(2), 0);
  ASSERT_EQ(SIM_FN(Lib, Open)(), nullptr);
  ASSERT_EQ(SIM_FN(Lib, Connect)(), 0) << "without a hook nothing asks";
  EXPECT_NE(SIM_FN(Lib, ReadMem)(0, 4, ab), 0) << "still secured";
  SIM_FN(Lib, Close)();
  SIM_FN(Lib, SetHookUnsecureDialog)(OnUnsecure);
  H.Seen.clear();
  H.Answer = 0;
  ASSERT_EQ(SIM_FN(Lib, Open)(), nullptr);
  ASSERT_EQ(SIM_FN(Lib, Connect)(), 0);
  EXPECT_NE(SIM_FN(Lib, ReadMem)(0, 4, ab), 0) << "declined: still secured";
  SIM_FN(Lib, Close)();
  H.Answer = 1;
  ASSERT_EQ(SIM_FN(Lib, Open)(), nullptr);
  ASSERT_EQ(SIM_FN(Lib, Connect)(), 0);
  ASSERT_EQ(SIM_FN(Lib, ReadMem)(0, 4, ab), 0) << "unsecured by the mass erase";
  EXPECT_EQ(ab[0], 0xFF);
  EXPECT_EQ(H.Seen.size(), 2u);
}

TEST(SimprobeConnServer, AnUnpluggedProbeIsDisconnectedUntilItIsOpenedAgain) {
  SimLib Lib(kConfig);
  ASSERT_EQ(SIM_FN(Lib, Open)(), nullptr);
  EXPECT_EQ(SIM_ZFN(Lib, EMU_IsConnected)(), 1);
  EXPECT_EQ(Exec(Lib, "SimUnplug"), "");
  EXPECT_EQ(SIM_ZFN(Lib, EMU_IsConnected)(), 0);
  EXPECT_EQ(SIM_ZFN(Lib, EMU_IsConnected)(), 0);
  SIM_FN(Lib, Close)();
  ASSERT_EQ(SIM_FN(Lib, Open)(), nullptr);
  EXPECT_EQ(SIM_ZFN(Lib, EMU_IsConnected)(), 1);
}

TEST(SimprobeConnServer, AChildsFaultWaitsForTheChildMode) {
  SimLib Lib(R"({"library": {"faults": [{"call": "entry 87", "result": -5, "conn_server_mode": 2},
                                        {"call": "GetSN", "result": 99, "conn_server_mode": 1}],
                             "hide_entries": [83]}})");
  auto pfText = Entry<ZELVO_ENTRY_SET_CONN_SRV_TEXT_HOOK>(Lib, 87);
  EXPECT_EQ(pfText(nullptr), 0);
  EXPECT_NE(SIM_FN(Lib, GetSN)(), 99);
  EXPECT_EQ(Entry<ZELVO_ENTRY_SET_CONN_SRV_MODE>(Lib, 81)(1), 0);
  EXPECT_EQ(pfText(nullptr), 0) << "a master";
  EXPECT_EQ(SIM_FN(Lib, GetSN)(), 99);
  EXPECT_EQ(Entry<ZELVO_ENTRY_SET_CONN_SRV_MODE>(Lib, 81)(2), 0);
  EXPECT_EQ(pfText(nullptr), -5);
  EXPECT_EQ(SIM_ZFN(Lib, GetpFunc)(83), nullptr) << "hidden";
  EXPECT_NE(SIM_ZFN(Lib, GetpFunc)(82), nullptr);
}

}  // namespace
