/*
 * TESTSUPPORT: the helpers every module's tests share. A private temporary
 * folder removed with its contents (write-protected ones too), whole-file
 * reads, writes and copies, a shell command run for its output, and an
 * outside program run as a peer with pipes to its standard input and output,
 * read with time-outs and always reaped. Tests link the testsupport library;
 * no module's tests reach into another module's tests/ folder.
 *
 *   TestTempFolder Tmp("mytest_");            // made now, removed at scope end
 *   TestWriteFile(Tmp.Path("a.txt"), "text");
 *   std::string s;  int Exit = TestRunCommand("ls " + Tmp.Dir(), &s);
 */
#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include <gtest/gtest.h>
#include <stdint.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

/* A folder of its own below /tmp; removed with everything in it when it goes
 * out of scope. */
class TestTempFolder {
public:
  TestTempFolder() = default;
  /* Makes the folder at once; a folder that cannot be made fails the test. */
  explicit TestTempFolder(const std::string& sPrefix) { EXPECT_TRUE(Make(sPrefix)) << "/tmp/" << sPrefix; }
  TestTempFolder(const TestTempFolder&) = delete;
  TestTempFolder& operator=(const TestTempFolder&) = delete;
  ~TestTempFolder() { Remove(); }
  /* Makes /tmp/<sPrefix>XXXXXX (removing the previous one): true, or false
   * (Dir() stays empty). */
  bool Make(const std::string& sPrefix);
  /* Removes the folder and everything in it: true when it is gone (or was
   * never made). */
  bool Remove();
  /* The folder, without a final "/"; empty when none was made. */
  const std::string& Dir() const { return m_Dir; }
  /* A path inside the folder. */
  std::string Path(const std::string& sRel) const { return m_Dir + "/" + sRel; }
  /* Writes a file inside the folder (a test failure when it cannot be made);
   * its path. */
  std::string Write(const std::string& sRel, const std::string& sContent) const;

private:
  std::string m_Dir;
};

/* The whole file, or sIfMissing when it cannot be read. */
std::string TestReadFile(const std::string& sPath, const std::string& sIfMissing = "<missing>");

/* Writes the file byte for byte (a test failure when it cannot be made). */
void TestWriteFile(const std::string& sPath, const std::string& sText);

/* Names of the entries of a folder (not of its sub-folders), sorted; empty
 * when it cannot be read. */
std::vector<std::string> TestListFolder(const std::string& sDir);

/* Copies a file byte for byte: true, or false when it cannot be read or the
 * copy cannot be written. */
bool TestCopyFile(const std::string& sFrom, const std::string& sTo);

/* Runs a shell command: its exit status (-1 when it did not exit), its
 * standard output in *pOutput. */
int TestRunCommand(const std::string& sCmd, std::string* pOutput = nullptr);

/* Forks NumChildren processes of this test program at once; child w runs
 * Body(w) and ends (without the test's exit handlers) with Body's result as
 * its exit status. The children's pids, for waitpid. */
std::vector<pid_t> TestForkChildren(int NumChildren, const std::function<int(int)>& Body);

/* An outside program (python3, nc, socat, or this test binary again) run as a
 * peer with pipes to its standard input and output. The destructor stops it
 * (killed after a bounded wait), so no test can hang on a peer. */
class TestPeer {
public:
  TestPeer() = default;
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;
  ~TestPeer() { Stop(2000); }
  /* Starts Args[0] (searched in PATH) with extra "NAME=value" environment
   * entries. True when it started. */
  bool Start(const std::vector<std::string>& Args, const std::vector<std::string>& Env = {});
  /* Runs a python3 script given as text with extra arguments. */
  bool StartPython(const std::string& sScript, const std::vector<std::string>& Args = {});
  /* One line of the peer's output without its line feed; empty on time-out or
   * end of output. */
  std::string ReadLine(int TimeoutMs = 5000);
  /* Writes to the peer's standard input: true when all of it went. */
  bool Write(const std::string& s);
  void CloseInput();
  /* Waits up to TimeoutMs for the peer to end, then kills it; its exit code
   * (128 + signal when killed by one, -1 when none ran). */
  int Stop(int TimeoutMs);

private:
  pid_t       m_Pid = -1;
  int         m_InFd = -1;
  int         m_OutFd = -1;
  std::string m_Pending;
};

/* Byte strings for binary protocols (values little endian):
 *   TestBytes(17, 0) + TestU16LE(3) + TestFill(2)   // 11 00 03 00 5A 5A */
template <typename... T>
std::string TestBytes(T... aByte) {
  return std::string{(char)(unsigned char)aByte...};
}
inline std::string TestU16LE(uint32_t v) {
  return TestBytes(v & 0xFF, (v >> 8) & 0xFF);
}
inline std::string TestU32LE(uint32_t v) {
  return TestU16LE(v & 0xFFFF) + TestU16LE(v >> 16);
}
inline std::string TestFill(size_t n, unsigned char v = 0x5A) {
  return std::string(n, (char)v);
}
/* The same under short names, for tables of byte strings:
 *   using namespace TestByteNames;   B(17, 0) + U16(3) + U32(9) + F(2) */
namespace TestByteNames {
template <typename... T>
std::string B(T... aByte) {
  return TestBytes(aByte...);
}
inline std::string U16(uint32_t v) { return TestU16LE(v); }
inline std::string U32(uint32_t v) { return TestU32LE(v); }
inline std::string F(size_t n, unsigned char v = 0x5A) { return TestFill(n, v); }
}  // namespace TestByteNames

/* A fresh temporary folder per test, removed with its contents afterwards. */
class TempDirTest : public ::testing::Test {
protected:
  std::string Dir; /* ends without "/" */
  void SetUp() override {
    ASSERT_TRUE(m_Folder.Make("zelvo_test_"));
    Dir = m_Folder.Dir();
  }
  void TearDown() override {
    std::string Was = Dir;
    if (!m_Folder.Remove()) {
      ADD_FAILURE() << "cannot remove " << Was;
    }
  }
  std::string P(const std::string& Rel) const { return Dir + "/" + Rel; }
  void WriteText(const std::string& Path, const std::string& Text) const { TestWriteFile(Path, Text); }
  std::string ReadText(const std::string& Path) const { return TestReadFile(Path); }

private:
  TestTempFolder m_Folder;
};

#endif
