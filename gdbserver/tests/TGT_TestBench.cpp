/* TGT_TestBench: the bench of TGT_TestBench.h and the console writer that
 * captures what the layer prints. */
#include "TGT_TestBench.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include "OUT.h"

namespace {
// Prepares the simulated probe for a test and lets the test see what happened, through the console
// text, the library's trace and the back door functions. Start writes the configuration and sets
// the environment variables before it loads the library, and Connect goes on from there to the
// target. _Record collects the layer's output in _sOut, which is shared between threads and
// guarded by _OutLock. The trace is read from its file afresh on every request, so calls and
// commands can be filtered from it at any point of a test.
std::mutex _OutLock;
std::string _sOut;
void (*_pfHook)(const char*) = nullptr;


/* The console writer of the tests: keeps the text. */
void _Record(const char* sText, const char* sColor) {
  (void)sColor;
  // The hook runs before the lock is taken, so it may call TB_Output or TB_ClearOutput without
  // blocking on the mutex; the new text is not in _sOut yet at that moment.
  if (_pfHook != nullptr) {
    _pfHook(sText);
  }
  std::lock_guard<std::mutex> Guard(_OutLock);
  _sOut += sText != nullptr ? sText : "";
}
}  // namespace

void TB_SetOutputHook(void (*pfHook)(const char* sText)) { _pfHook = pfHook; }

std::string TB_Output() {
  std::lock_guard<std::mutex> Guard(_OutLock);
  return _sOut;
}

void TB_ClearOutput() {
  std::lock_guard<std::mutex> Guard(_OutLock);
  _sOut.clear();
}

std::string TgtBench::WriteConfig(const std::string& sPatch, const std::string& sName) {
  if (m_Dir.Dir().empty()) {
    EXPECT_TRUE(m_Dir.Make("tgt-test-"));
  }
  std::string sFw = GDBSERVER_FW_DIR;
  std::ifstream f(sFw + "/sim-m4f.json");
  EXPECT_TRUE(f.good()) << sFw << "/sim-m4f.json";
  nlohmann::json Config = nlohmann::json::parse(f);
  Config["targets"]["board"]["flash_image"] = sFw + "/gdbtest.bin";  /* the copy lives elsewhere */
  nlohmann::json Patch = nlohmann::json::parse(sPatch);
  for (const char* sList : {"devices", "probes"}) {
    // A merge patch replaces a list as a whole, so an object left in Patch would take the place of
    // the entire list. It is merged into entry 0 and then erased; a patch given as an array stays
    // and does replace the list.
    if (Patch.contains(sList) && Patch[sList].is_object()) {  /* an object patches the first entry */
      Config[sList][0].merge_patch(Patch[sList]);
      Patch.erase(sList);
    }
  }
  Config.merge_patch(Patch);
  return m_Dir.Write(sName, Config.dump(2));
}

void TgtBench::Start(const std::string& sPatch) {
  std::string sConfig = WriteConfig(sPatch);
  m_sTrace = m_Dir.Path("trace.jsonl");
  setenv("SIMPROBE_CONFIG", sConfig.c_str(), 1);
  setenv("SIMPROBE_TRACE", m_sTrace.c_str(), 1);
  TGT_InitSettings();
  TGT_GetSettings()->TargetInterface = UTIL_TIF_SWD;
  TB_ClearOutput();
  OUT_SetConsoleWriter(_Record);
  ASSERT_NE(PROBEDLL_Load(0), PROBEDLL_LOAD_NOT_FOUND);
  // For a library that is already loaded, dlopen returns the same instance, so the functions
  // looked up here work on the state the layer uses.
  void* h = dlopen((std::string(ZELVO_BIN_DIR) + "/libZelvo_x64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  m_pfRead = reinterpret_cast<SIMPROBE_PF_ReadMem*>(dlsym(h, "SIMPROBE_ReadMem"));
  m_pfWrite = reinterpret_cast<SIMPROBE_PF_WriteMem*>(dlsym(h, "SIMPROBE_WriteMem"));
  m_pfViolations = reinterpret_cast<SIMPROBE_PF_GetViolationCount*>(dlsym(h, "SIMPROBE_GetViolationCount"));
  ASSERT_TRUE(m_pfRead != nullptr && m_pfWrite != nullptr && m_pfViolations != nullptr);
}

void TgtBench::Connect(const std::string& sPatch) {
  Start(sPatch);
  ASSERT_EQ(TGT_ConnectProbe(), TGT_PROBE_OPEN) << TB_Output();
  ASSERT_EQ(TGT_Connect(), 0) << TB_Output();
}

void TgtBench::TearDown() {
  TGT_Disconnect();
  unsetenv("SIMPROBE_CONFIG");
  unsetenv("SIMPROBE_TRACE");
}

std::vector<nlohmann::json> TgtBench::Trace() const {
  std::vector<nlohmann::json> v;
  std::istringstream In(TestReadFile(m_sTrace, ""));
  std::string sLine;
  while (std::getline(In, sLine)) {
    if (!sLine.empty()) {
      v.push_back(nlohmann::json::parse(sLine));
    }
  }
  return v;
}

std::vector<nlohmann::json> TgtBench::Calls(const std::string& sFn) const {
  std::vector<nlohmann::json> v;
  for (const nlohmann::json& j : Trace()) {
    if (j.contains("fn") && j["fn"] == sFn) {
      v.push_back(j);
    }
  }
  return v;
}

std::vector<std::string> TgtBench::Commands() const {
  std::vector<std::string> v;
  for (const nlohmann::json& j : Trace()) {
    if (j.contains("command")) {
      v.push_back(j["command"].get<std::string>());
    }
  }
  return v;
}

uint32_t TgtBench::Sym(const std::string& sName) {
  // nm runs on the first lookup only; its rows are read as three words each (address, type, name)
  // and kept for the later ones.
  if (m_Syms.empty()) {
    std::string sOut;
    TestRunCommand(std::string("arm-none-eabi-nm '") + GDBSERVER_FW_DIR + "/gdbtest.elf'", &sOut);
    std::istringstream In(sOut);
    std::string sAddr, sType, sSym;
    while (In >> sAddr >> sType >> sSym) {
      m_Syms[sSym] = (uint32_t)std::stoul(sAddr, nullptr, 16);
    }
  }
  auto it = m_Syms.find(sName);
  EXPECT_NE(it, m_Syms.end()) << sName;
  // Clearing bit 0 turns 0x101 into 0x100. An unknown name fails the test and yields 0.
  return it != m_Syms.end() ? it->second & ~1u : 0;
}

bool TgtBench::HasLine(const std::string& sPattern) {
  std::regex Re(sPattern);
  std::istringstream In(TB_Output());
  std::string sLine;
  while (std::getline(In, sLine)) {
    if (std::regex_search(sLine, Re)) {
      return true;
    }
  }
  return false;
}

// The limit counts polls, not time, and any poll result other than 1 just leads to the next poll.
bool TgtBench::ContinueUntilHalted(int MaxPolls) {
  TGT_Continue();
  for (int i = 0; i < MaxPolls; ++i) {
    if (TGT_PollHalted() == 1) {
      return true;
    }
  }
  return false;
}

void TgtBench::RunMode(int Mode) {
  // The firmware expects test_mode to be written while the core is halted. The mode must then lead
  // to a halt, by itself or at a breakpoint, or the polls run out and the assertion fails.
  TGT_Halt();
  ASSERT_EQ(TGT_WriteU32(Sym("test_mode"), (uint32_t)Mode), 0);
  ASSERT_TRUE(ContinueUntilHalted());
}

bool TgtBench::InChild(const std::function<bool()>& Fn) {
  pid_t Pid = fork();
  if (Pid == 0) {
    bool Ok = Fn();
    TGT_Disconnect();
    m_Dir.Remove();
    // _exit skips the test framework's teardown and the destructors, which is why the child
    // disconnects and removes its folder itself just before.
    _exit(Ok ? 0 : 1);
  }
  int Status = 0;
  // A failed fork, or a child ended by a signal, counts as false too.
  return Pid > 0 && waitpid(Pid, &Status, 0) == Pid && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}
