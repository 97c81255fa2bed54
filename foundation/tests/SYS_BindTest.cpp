/* Binding records, the free hooks of other layers, random bytes and the
 * message-box hook. */
#include "SYS.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Replaces the library loader's answers, the random source and the message box of SYS by test
// hooks and checks what the callers get. The hooks take no context pointer, so they keep their
// counts and texts in variables of this file. The settings they change belong to the whole
// process, so the tests put the defaults back before they end.
int _NumFreed;
void CountFree(void) {
  _NumFreed++;
}

uint32_t _Draws;
// The first draw is 0x04030201, the second 0x14131211 and the third 0x24232221, so each byte of
// the result tells its draw and its place in it.
int CountingSource(uint32_t* pValue) {
  _Draws++;
  *pValue = 0x04030201u + 0x10101010u * (_Draws - 1);
  return 0;
}
int FailingSource(uint32_t*) {
  return -1;
}

std::vector<std::string> _aBox;
// Returns cancel because the default handler returns OK; the result then shows which of the two
// ran.
int CaptureBox(const char* sText, const char* sTitle, uint32_t Flags) {
  _aBox.push_back(std::string(sTitle) + "|" + sText + "|" + std::to_string(Flags));
  return SYS_IDCANCEL;
}

}  // namespace

TEST(SYS_Bind, RecordsBindOnceAndRebindAfterFree) {
  const SYS_KERNEL32_FUNCS* pK32 = SYS_LoadKernel32Funcs();
  ASSERT_NE(nullptr, pK32->hModule);
  EXPECT_EQ(pK32, SYS_LoadKernel32Funcs());
  EXPECT_TRUE(pK32->pfSetThreadDescription && pK32->pfGetThreadDescription && pK32->pfCreateToolhelp32Snapshot &&
              pK32->pfProcess32First && pK32->pfProcess32Next);
  SYS_TEST_SetLibraryMissing("Kernel32.dll", 1);
  EXPECT_NE(nullptr, SYS_LoadKernel32Funcs()->hModule);  /* stays bound until freed */
  // Library names are compared without case: the flag was set for "Kernel32.dll".
  EXPECT_EQ(1, SYS_IsLibraryMissing("KERNEL32.dll"));
  EXPECT_EQ(0, SYS_IsLibraryMissing("Ws2_32.dll"));
  SYS_FreeLibraries();
  // The record itself is still returned when the library is missing; callers have to look at
  // hModule or the function pointer.
  pK32 = SYS_LoadKernel32Funcs();
  EXPECT_EQ(nullptr, pK32->hModule);
  EXPECT_EQ(nullptr, pK32->pfSetThreadDescription);
  SYS_TEST_SetLibraryMissing("Kernel32.dll", 0);
  // Drops the record bound while the library was marked missing, so that the next load binds again
  // and later tests find the functions.
  SYS_FreeLibraries();
  EXPECT_NE(nullptr, SYS_LoadKernel32Funcs()->hModule);
}

// Registering the same hook twice succeeds both times but gives one call.
TEST(SYS_Bind, FreeLibrariesCallsEachRegisteredHookOnce) {
  _NumFreed = 0;
  EXPECT_EQ(0, SYS_AtFreeLibraries(CountFree));
  EXPECT_EQ(0, SYS_AtFreeLibraries(CountFree));
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_AtFreeLibraries(nullptr));
  SYS_FreeLibraries();
  EXPECT_EQ(1, _NumFreed);
}

TEST(SYS_Random, DrawsAreLaidOutLowByteFirst) {
  struct {
    uint32_t NumBytes;
    uint32_t NumDraws;
    std::vector<uint8_t> Bytes;
  } aCase[] = {
    {0, 0, {}},
    {3, 1, {1, 2, 3}},
    {4, 1, {1, 2, 3, 4}},
    {6, 2, {1, 2, 3, 4, 0x11, 0x12}},
    {9, 3, {1, 2, 3, 4, 0x11, 0x12, 0x13, 0x14, 0x21}},
  };
  SYS_TEST_SetRandomSource(CountingSource);
  for (auto& c : aCase) {
    _Draws = 0;
    // One byte more than requested, filled with 0xEE, reveals a write past the end when the last
    // draw is used only in part.
    std::vector<uint8_t> Buf(c.NumBytes + 1, 0xEE);
    EXPECT_EQ(0, SYS_GetRandomBytes(Buf.data(), c.NumBytes));
    // A draw gives 4 bytes and a started one counts in full: 6 bytes need 2 draws, 0 bytes none.
    EXPECT_EQ(c.NumDraws, _Draws) << c.NumBytes;
    EXPECT_EQ(c.Bytes, std::vector<uint8_t>(Buf.begin(), Buf.begin() + c.NumBytes)) << c.NumBytes;
    EXPECT_EQ(0xEE, Buf[c.NumBytes]) << c.NumBytes;  /* nothing past the end */
  }
  SYS_TEST_SetRandomSource(FailingSource);
  uint8_t Buf[8];
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_GetRandomBytes(Buf, sizeof(Buf)));
  // Null selects the system source again, which the next test needs.
  SYS_TEST_SetRandomSource(nullptr);
}

TEST(SYS_Random, SystemSourceFillsBuffers) {
  uint8_t a[64] = {0}, b[64] = {0};
  ASSERT_EQ(0, SYS_GetRandomBytes(a, sizeof(a)));
  ASSERT_EQ(0, SYS_GetRandomBytes(b, sizeof(b)));
  // Two equal buffers of 64 random bytes are practically impossible, so equality would mean a
  // constant or repeating source.
  EXPECT_NE(0, memcmp(a, b, sizeof(a)));
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_GetRandomBytes(nullptr, 4));
}

TEST(SYS_MessageBox, HandlerReceivesBoxesAndDefaultPrintsThem) {
  // The setter returns the handler before it; null stands for the default one.
  EXPECT_EQ(nullptr, SYS_SetMessageBoxHandler(CaptureBox));
  EXPECT_EQ(SYS_IDCANCEL, SYS_MessageBox("Target DLL not found !", "Zelvo Error", SYS_MB_ICONWARNING));
  ASSERT_EQ(1u, _aBox.size());
  EXPECT_EQ("Zelvo Error|Target DLL not found !|48", _aBox[0]);
  EXPECT_EQ(CaptureBox, SYS_SetMessageBoxHandler(nullptr));
  // Without a handler the box becomes one line on stderr, title before text, and the flags do not
  // appear in it.
  testing::internal::CaptureStderr();
  EXPECT_EQ(SYS_IDOK, SYS_MessageBox("Failed to allocate 0x00000040 bytes of memory!", "Error",
                                     SYS_MB_ICONERROR | SYS_MB_TASKMODAL | SYS_MB_TOPMOST));
  EXPECT_EQ("Error: Failed to allocate 0x00000040 bytes of memory!\n", testing::internal::GetCapturedStderr());
}
