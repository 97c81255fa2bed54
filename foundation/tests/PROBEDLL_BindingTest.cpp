/* The program binding against the simulated library beside the test
 * program: every bound name resolves, and calls forward arguments and
 * results unchanged. */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "PROBEDLL.h"
#include "TESTSUPPORT.h"

namespace {

// Checks the program binding inside the test process, first by name and then by call. The list
// macro of bound functions is expanded into a table of exported names, and each name is looked up
// in the loaded library. A second test calls a selection of the functions and compares replies,
// memory contents and error codes. Message boxes go through a global pointer into the running
// test's vector, so a failed lookup appears there as text.
std::vector<std::string>* g_pBoxes = nullptr;
int CaptureBox(const char* sText, const char*, uint32_t) {
  if (g_pBoxes != nullptr) {
    g_pBoxes->push_back(sText);
  }
  return SYS_IDOK;
}

// The Prog column of a row picks the macro by token pasting: "_" adds no string, V or Z one, and
// VZ both prefixed names of N.
#define NAMES__(N)
#define NAMES_V(N) "VEZOREVI_" #N,
#define NAMES_Z(N) "ZELVO_" #N,
#define NAMES_VZ(N) "VEZOREVI_" #N, "ZELVO_" #N,
#define PROGRAM_ROW(N, R, P, A, M, Prog, Cons) NAMES_##Prog(N)
const char* const kBound[] = {ZELVO_API_FUNCS(PROGRAM_ROW)};

struct ProbeDLLBinding : public ::testing::Test {
  std::vector<std::string> Boxes;
  void SetUp() override {
    unsetenv("SIMPROBE_CONFIG");  /* the library's built-in probe and device */
    g_pBoxes = &Boxes;
    SYS_SetMessageBoxHandler(CaptureBox);
  }
  void TearDown() override {
    SYS_SetMessageBoxHandler(nullptr);
    g_pBoxes = nullptr;
  }
};

TEST_F(ProbeDLLBinding, EveryBoundNameResolvesInTheLibrary) {
  // Either a fresh load or a library already loaded by an earlier test in this process will do.
  ASSERT_NE(PROBEDLL_Load(0), PROBEDLL_LOAD_NOT_FOUND);
  // Guards the loop below, which would pass without checking anything if the table shrank.
  EXPECT_GT(sizeof(kBound) / sizeof(kBound[0]), 80u);
  for (const char* s : kBound) {
    EXPECT_NE(PROBEDLL_GetFunc(s), nullptr) << s;
  }
  // The streamed part is evaluated only on failure, so front() is not reached on an empty vector.
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_EQ(PROBEDLL_GetFunc("VEZOREVI_NoSuchFunction"), nullptr);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "DLL function VEZOREVI_NoSuchFunction(...) not found !");
}

TEST_F(ProbeDLLBinding, CallsForwardArgumentsAndResults) {
  EXPECT_EQ(VEZOREVI_OpenEx(nullptr, nullptr), nullptr);
  EXPECT_EQ(VEZOREVI_GetSN(), 123456);
  EXPECT_EQ(ZELVO_DEVICE_GetInfo(-1, nullptr), 1);
  EXPECT_EQ(VEZOREVI_DEVICE_GetIndex("SIM-CM4F"), 0);
  EXPECT_EQ(ZELVO_GetpFunc(999), nullptr);
  char acReply[64] = "x";
  EXPECT_EQ(VEZOREVI_ExecCommand("Device = SIM-CM4F", acReply, sizeof(acReply)), 0);
  EXPECT_STREQ(acReply, "");
  EXPECT_EQ(VEZOREVI_ExecCommand("NoSuchCommand", acReply, sizeof(acReply)), ZELVO_ERR_GENERAL);
  EXPECT_STREQ(acReply, "Unknown command");
  EXPECT_EQ(VEZOREVI_Connect(), 0);
  EXPECT_EQ(VEZOREVI_WriteU32(0x20000100, 0x0BADCAFE), 0);
  uint32_t w = 0;
  // Starts at 1, so the 0 expected below must have been written by the call.
  uint8_t St = 1;
  EXPECT_EQ(VEZOREVI_ReadMemU32(0x20000100, 1, &w, &St), 1);
  EXPECT_EQ(w, 0x0BADCAFEu);
  EXPECT_EQ(St, 0);
  EXPECT_EQ(VEZOREVI_ReadMem(0x30000000, 4, &w), ZELVO_ERR_GENERAL);
  EXPECT_STREQ(ZELVO_DEVICE_GetLoaderName(0, 0, 0), "Default");
  TestTempFolder Dir("probedll_");
  // The bytes 0D F0 AD 8B read back as the little-endian word 0x8BADF00D.
  TestWriteFile(Dir.Path("four.bin"), std::string("\x0D\xF0\xAD\x8B", 4));
  EXPECT_EQ(ZELVO_DownloadFile(Dir.Path("four.bin").c_str(), 0x20000200), 0);
  EXPECT_EQ(VEZOREVI_ReadMemU32(0x20000200, 1, &w, &St), 1);
  EXPECT_EQ(w, 0x8BADF00Du);
  EXPECT_EQ(ZELVO_DownloadFile64(Dir.Path("none.bin").c_str(), 0x20000200), ZELVO_ERR_DL_OPEN_FILE);
  EXPECT_TRUE(Boxes.empty());
  VEZOREVI_Close();
  EXPECT_EQ(VEZOREVI_IsOpen(), 0);
}

}  // namespace
