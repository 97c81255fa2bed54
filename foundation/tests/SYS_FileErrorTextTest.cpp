/* The user's message for a failed file operation, from real failures. */
#include "SYS.h"
#include "UTIL.h"
#include "TESTSUPPORT.h"

#include <sys/stat.h>

// Provokes real failures of SYS_FILE_Open and checks the message that UTIL_GetFileErrorText makes
// of them. The last error is the hidden input that links the two calls, so no other call that
// could change it may come between.
class SYS_FileErrorText : public TempDirTest {};

TEST_F(SYS_FileErrorText, TextPerFailure) {
  WriteText(P("ro.bin"), "x");
  ASSERT_EQ(0, chmod(P("ro.bin").c_str(), 0444));
  WriteText(P("held.bin"), "x");
  ASSERT_EQ(0, mkdir(P("sub").c_str(), 0755));
  // Read and write without sharing, held until the end of the test so that the "held.bin" row is
  // refused.
  SYS_HANDLE hHeld = SYS_FILE_Open(P("held.bin").c_str(), 0x03);
  ASSERT_NE(SYS_INVALID_HANDLE, hHeld);
  // 300 characters exceed the 255 bytes that Linux file systems usually allow for one name.
  std::string Long = P(std::string(300, 'n'));
  // Result is 1 just for the read-only file. The held file has no reason line, so its text ends
  // with the bare "!".
  struct {
    std::string Path;
    uint32_t    Flags;
    const char* sReason;
    int         Result;
  } aCase[] = {
    {P("missing.bin"), 0x01, "\nFile not found!", 0},
    {P("nodir/x.bin"), 0x01, "\nPath not found!", 0},
    {P("ro.bin"), 0x32, "\nFile has read only attribute!", 1},
    {P("sub"), 0x02, "\nAccess is denied!", 0},
    {"C:\\x.bin", 0x01, "\nInvalid drive!", 0},
    {Long, 0x12, "\nThe filename syntax is incorrect!", 0},
    {P("held.bin"), 0x01, "!", 0},
  };
  for (auto& c : aCase) {
    ASSERT_EQ(SYS_INVALID_HANDLE, SYS_FILE_Open(c.Path.c_str(), c.Flags)) << c.Path;
    uint32_t Error = SYS_GetLastError();
    char acText[1024];
    EXPECT_EQ(c.Result, UTIL_GetFileErrorText(c.Path.c_str(), "open", acText, sizeof(acText))) << c.Path;
    EXPECT_EQ("Could not open file [" + c.Path + "]" + c.sReason, acText);
    EXPECT_EQ(Error, SYS_GetLastError());  /* the error stays for the caller */
  }
  SYS_FILE_Close(hHeld);
}

TEST_F(SYS_FileErrorText, InvalidDriveTextAndSmallBuffers) {
  SYS_FILE_Open("C:\\x.bin", 0x01);
  char acText[64];
  EXPECT_EQ(0, UTIL_GetFileErrorText("C:\\x.bin", "open", acText, sizeof(acText)));
  EXPECT_STREQ("Could not open file [C:\\x.bin]\nInvalid drive!", acText);
  char acSmall[12];
  // 12 bytes hold 11 characters and the terminator, so the text is cut after "Could not c".
  UTIL_GetFileErrorText("C:\\x.bin", "create", acSmall, sizeof(acSmall));
  EXPECT_STREQ("Could not c", acSmall);
  EXPECT_EQ(0, UTIL_GetFileErrorText("C:\\x.bin", "open", nullptr, 0));
  // Sets the number by hand. Null operation and path print as empty, which leaves two spaces and
  // "[]".
  SYS_SetLastError(SYS_ERROR_DISK_FULL);
  EXPECT_EQ(0, UTIL_GetFileErrorText(nullptr, nullptr, acText, sizeof(acText)));
  EXPECT_STREQ("Could not  file []!", acText);
}
