/* The "spi_flash" key's checks and the chip's state file. */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "SP_SpiBench.h"

namespace {

// Each case wraps its "spi_flash" object in a minimal configuration of its own and expects OpenEx
// to fail. The error must contain the case's text and also name the target and the key, so that a
// user can find the bad value.
TEST(SpiConfig, BadValuesAreConfigurationErrorsNamingKeyAndValue) {
  TestTempFolder Tmp("spicfg-");
  TestWriteFile(Tmp.Path("short.bin"), std::string(100, '\0'));
  // Only the last case sets state_dir to this folder, so the empty state file does not disturb the
  // others.
  TestWriteFile(Tmp.Path("spi_spi.bin"), "");  /* a state file of 0 bytes */
  struct CASE {
    std::string sSpi;    /* the "spi_flash" object */
    std::string sLibrary;
    const char* sText;   /* in OpenEx's error */
  };
  const std::string sShort = Tmp.Path("short.bin");
  // 536870912 is 2^29, a power of two, so it is refused for another reason than 1000 and only the
  // key and value are matched.
  const CASE aCase[] = {
      {R"({"size": 1000})", "", "\"size\" 1000 must be a power of two"},
      {R"({"size": 536870912})", "", "\"size\" 536870912"},
      {R"({"id": "EF 40 18"})", "", "\"size\" is required"},
      {R"({"size": 65536, "page_size": 8192})", "", "\"page_size\" 8192 is larger than the smallest erase block (4096"},
      {R"({"size": 32768, "erase_cmds": {"D8": 65536}})", "", "erase block of 65536 bytes (\"erase_cmds\") is larger than the chip"},
      {R"({"size": 65536, "id": "EG 40"})", "", "\"id\": not a hex byte"},
      {R"({"size": 65536, "init_cmd": "0x123"})", "", "\"init_cmd\": \"0x123\" is not one hex byte"},
      {R"({"size": 65536, "never_ready": ["2G"]})", "", "\"never_ready\": \"2G\" is not one hex byte"},
      {R"({"size": 65536, "sfdp": "missing.sfdp"})", "", "\"sfdp\" \"missing.sfdp\""},
      {R"({"size": 65536, "image": ")" + sShort + R"("})", "", "holds 100 bytes, the chip 65536"},
      {R"({"size": 65536, "busy_reads": {"page": -1}})", "", "\"busy_reads.page\" must not be negative: -1"},
      {R"({"size": 65536, "addr_bytes": 2})", "", "\"addr_bytes\" 2 must be 3 or 4"},
      {R"({"size": 65536, "qe": "sr4:1"})", "", "\"qe\" must be"},
      {R"({"size": 65536, "colour": "red"})", "", "unknown key \"colour\""},
      {R"({"size": 65536})", R"(, "library": {"state_dir": ")" + Tmp.Dir() + R"("})",
       "spi_spi.bin holds 0 bytes, the chip 65536"},
  };
  // sLibrary is pasted in behind the closed "targets" object, which is why a non-empty one starts
  // with its own comma.
  for (const CASE& c : aCase) {
    std::string sConfig = R"({"probes": [{"serial": 9, "interfaces": [5], "target": "spi"}], "targets": {"spi": {"core": "virtual", "spi_flash": )" +
                          c.sSpi + "}}" + c.sLibrary + "}";
    SpiBench B(sConfig);
    const char* sErr = B.OpenEx();
    ASSERT_NE(sErr, nullptr) << c.sSpi;
    EXPECT_NE(std::string(sErr).find(c.sText), std::string::npos) << sErr;
    EXPECT_NE(std::string(sErr).find("target spi, \"spi_flash\""), std::string::npos) << sErr;
  }
  /* an id of 65 bytes */
  std::string sId;
  // 65 is the smallest count above the limit of 64.
  for (int i = 0; i < 65; ++i) {
    sId += "AB ";
  }
  SpiBench Long(R"({"probes": [{"serial": 9, "interfaces": [5], "target": "spi"}], "targets": {"spi": {"core": "virtual", "spi_flash": {"size": 65536, "id": ")" +
                sId + "\"}}}}");
  const char* sErr = Long.OpenEx();
  ASSERT_NE(sErr, nullptr);
  EXPECT_NE(std::string(sErr).find("\"id\" has 65 bytes, at most 64"), std::string::npos) << sErr;
}

// A child process programs two areas, one saved by SaveState and one by the unload. The parent
// then checks the file, loads it into a new bench, erases a sector and checks the file again, and
// last compares state file and image. Each step builds on the file the step before left behind.
TEST(SpiConfig, StateFileIsTheWholeArrayAndOutlivesTheProcess) {
  TestTempFolder Tmp("spistate-");
  std::string sPatch = R"({"library": {"state_dir": ")" + Tmp.Path("state") +
                       R"("}, "targets": {"spi": {"spi_flash": {"size": 65536}}}})";
  Bytes Data = SpiPattern(256, 5);
  /* in a child: a library unloaded with the probe open is not freed */
  pid_t Pid = fork();
  ASSERT_GE(Pid, 0);
  if (Pid == 0) {
    // The bench is never deleted: the child unloads the library by hand and leaves with _exit, so
    // no destructor runs after that.
    SpiBench* pB = new SpiBench("spi_w25q128", sPatch.c_str());
    SpiBench& B = *pB;
    B.Open();
    B.Wren();
    B.Program(0x02, 0x400, Data);
    B.WaitReady();
    int Ok = B.Lib.Fn<SIMPROBE_PF_SaveState>("SIMPROBE_SaveState")() == 0;
    std::string s = TestReadFile(Tmp.Path("state/spi_spi.bin"));
    // The file is the plain array, so the offset in the file equals the chip's address. A failed
    // check in the child would not reach the parent's test result, so it is collected in Ok and
    // passed on as the exit code.
    Ok = Ok && s.size() == 65536u && Bytes(s.begin() + 0x400, s.begin() + 0x500) == Data;
    B.Wren();
    // This is programmed after SaveState, so the file can hold it only if the unload saves too.
    B.Program(0x02, 0x1800, Data);
    B.WaitReady();
    B.Lib.Unload();  /* the probe is still open: saved at unload */
    // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
    // otherwise run or be written twice.
    _exit(Ok ? 0 : 3);
  }
  int Status = 0;
  // The parent has to wait here, as the file is complete only after the child's unload.
  ASSERT_EQ(waitpid(Pid, &Status, 0), Pid);
  ASSERT_TRUE(WIFEXITED(Status));
  ASSERT_EQ(WEXITSTATUS(Status), 0) << "SaveState wrote the array";
  std::string s = TestReadFile(Tmp.Path("state/spi_spi.bin"));
  ASSERT_EQ(s.size(), 65536u);
  EXPECT_EQ(Bytes(s.begin() + 0x1800, s.begin() + 0x1900), Data);
  {
    SpiBench B("spi_w25q128", sPatch.c_str());
    B.Open();
    EXPECT_EQ(B.Read(0x400, 256), Data);
    B.Wren();
    // The erase covers 0 to 0xFFF, so the data at 0x400 goes while that at 0x1800 stays for the
    // image check below.
    B.Frame({0x20, 0x00, 0x04, 0x00});
    B.WaitReady();
    B.Close();
  }
  s = TestReadFile(Tmp.Path("state/spi_spi.bin"));
  EXPECT_EQ(std::string(s.begin() + 0x400, s.begin() + 0x500), std::string(256, '\xFF'));
  /* the state file wins over the configured image */
  TestWriteFile(Tmp.Path("image.bin"), std::string(65536, '\x5A'));
  std::string sImage = R"({"library": {"state_dir": ")" + Tmp.Path("state") +
                       R"("}, "targets": {"spi": {"spi_flash": {"size": 65536, "image": ")" + Tmp.Path("image.bin") +
                       R"("}}}})";
  SpiBench B("spi_w25q128", sImage.c_str());
  B.Open();
  EXPECT_EQ(B.Read(0x1800, 256), Data);
  std::string sNoState = R"({"targets": {"spi": {"spi_flash": {"size": 65536, "image": ")" + Tmp.Path("image.bin") + R"("}}}})";
  SpiBench I("spi_w25q128", sNoState.c_str());
  I.Open();
  // Without state_dir the same image does show up, which proves that the read before it came from
  // the state file and not from an image that was ignored.
  EXPECT_EQ(I.Read(0x1800, 4), Bytes(4, 0x5A));
}

}  // namespace
