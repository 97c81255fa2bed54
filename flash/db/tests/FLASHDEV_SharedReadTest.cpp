/* The flash-device list read by several processes at once while another
 * saves it or holds it: every read succeeds and sees one whole version. */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "FLASHDEV.h"
#include "FLASH_TestSupport.h"
#include "SAFESAVE.h"
#include "SYS.h"

using namespace flashtest;

namespace {

const char kHeader[] = "Manufacturer;Device;ID16;ID8;Skip;Algo;Variant;Width;B;C;A;D;13;14;15;16;17;18;19;20;21;Layout\r\n";

/* A list of n chips; the filler makes every version several pages long. */
std::string List(int n) {
  std::string s = kHeader;
  for (int i = 0; i < n; i++) {
    s += "M;Chip" + std::to_string(i) + ";0089;00C9;0;0x11;2;16;3;4;5;0x106;" + std::string(3000, ' ') +
         ";;;;;;;;;1000[16];\r\n";
  }
  return s;
}

/* Saves the file the way the suite saves every file. */
bool Save(const std::string& sPath, const std::string& sText) {
  char acErr[256];
  SAFESAVE* p = SAFESAVE_Begin(sPath.c_str(), acErr, sizeof(acErr));
  return p != nullptr && SAFESAVE_Write(p, sText.data(), (uint32_t)sText.size()) == 0 && SAFESAVE_Commit(p) == 0;
}

/* Reads the list Rounds times: the number of reads that failed or saw
 * neither 2 nor 3 chips. */
int ReadRounds(const std::string& sPath, int Rounds) {
  int Bad = 0;
  for (int i = 0; i < Rounds; i++) {
    int Before = FLASHDEV_GetNumDevices();
    char acErr[256];
    int r = FLASHDEV_ReadFile(sPath.c_str(), acErr, sizeof(acErr));
    int Added = FLASHDEV_GetNumDevices() - Before;
    if (r != 0 || (Added != 2 && Added != 3)) {
      Bad++;
    }
  }
  return Bad;
}

int Wait(pid_t Pid) {
  int Status = 0;
  if (waitpid(Pid, &Status, 0) != Pid || !WIFEXITED(Status)) {
    return -1;
  }
  return WEXITSTATUS(Status);
}

}  // namespace

TEST(FlashdevSharedRead, ReadersBesideAReaderAndASaverAlwaysSeeAWholeList) {
  TempDir Tmp;
  std::string sPath = Tmp.Path("Flash.csv");
  ASSERT_TRUE(Save(sPath, List(2)));
  pid_t Saver = fork();
  ASSERT_GE(Saver, 0);
  if (Saver == 0) {
    int Failed = 0;
    for (int i = 0; i < 150; i++) {
      Failed += Save(sPath, List(2 + (i & 1))) ? 0 : 1;
    }
    _exit(Failed == 0 ? 0 : 1);
  }
  pid_t Reader = fork();
  ASSERT_GE(Reader, 0);
  if (Reader == 0) {
    _exit(ReadRounds(sPath, 150) == 0 ? 0 : 1);
  }
  EXPECT_EQ(ReadRounds(sPath, 150), 0);
  EXPECT_EQ(Wait(Reader), 0) << "the other reader failed or saw a torn list";
  EXPECT_EQ(Wait(Saver), 0) << "a save failed beside the readers";
}

TEST(FlashdevSharedRead, AWriterHoldingTheFileIsWaitedFor) {
  TempDir Tmp;
  std::string sPath = Tmp.Path("Flash.csv");
  ASSERT_TRUE(Save(sPath, List(3)));
  int aPipe[2];
  ASSERT_EQ(pipe(aPipe), 0);
  pid_t Holder = fork();
  ASSERT_GE(Holder, 0);
  if (Holder == 0) {
    /* Holds the file exclusively, as a writer in place would, for 300 ms. */
    SYS_HANDLE h = SYS_FILE_Open(sPath.c_str(), SYS_FILE_FLAG_READ | SYS_FILE_FLAG_WRITE);
    char c = h != SYS_INVALID_HANDLE ? 'y' : 'n';
    (void)!write(aPipe[1], &c, 1);
    usleep(300 * 1000);
    SYS_FILE_Close(h);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(aPipe[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_EQ(ReadRounds(sPath, 1), 0);
  EXPECT_EQ(Wait(Holder), 0);
  close(aPipe[0]);
  close(aPipe[1]);
}
