/*
 * Test support shared by the test programs: a private temporary folder
 * removed with its contents (write-protected ones too), whole-file reads
 * and writes, running a shell command for its output, and the fixture of a
 * fresh temporary folder per test.
 *   TestTempFolder Tmp;  ASSERT_TRUE(Tmp.Make("mytest"));
 *   TestWriteFile(Tmp.Path("a.txt"), "text");
 */
#ifndef SYS_TESTDIR_H
#define SYS_TESTDIR_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <vector>

/* A folder of its own below /tmp; removed when it goes out of scope. */
class TestTempFolder {
public:
  TestTempFolder() = default;
  TestTempFolder(const TestTempFolder&) = delete;
  TestTempFolder& operator=(const TestTempFolder&) = delete;
  ~TestTempFolder() { Remove(); }
  /* Makes /tmp/<sPrefix>XXXXXX: true, or false (Dir() stays empty). */
  bool Make(const std::string& sPrefix) {
    Remove();
    std::string Template = "/tmp/" + sPrefix + "XXXXXX";
    std::vector<char> ac(Template.begin(), Template.end());
    ac.push_back('\0');
    if (mkdtemp(ac.data()) == nullptr) {
      return false;
    }
    m_Dir = ac.data();
    return true;
  }
  /* Removes the folder and everything in it: true when it is gone (or was
   * never made). */
  bool Remove() {
    if (m_Dir.empty()) {
      return true;
    }
    std::string Cmd = "chmod -R u+w '" + m_Dir + "' 2>/dev/null; rm -rf '" + m_Dir + "'";
    bool Ok = system(Cmd.c_str()) == 0;
    m_Dir.clear();
    return Ok;
  }
  /* The folder, without a final "/"; empty when none was made. */
  const std::string& Dir() const { return m_Dir; }
  /* A path inside the folder. */
  std::string Path(const std::string& sRel) const { return m_Dir + "/" + sRel; }

private:
  std::string m_Dir;
};

/* The whole file, or "<missing>" when it cannot be opened. */
inline std::string TestReadFile(const std::string& Path) {
  std::string Text;
  FILE* pFile = fopen(Path.c_str(), "rb");
  if (pFile == nullptr) {
    return "<missing>";
  }
  char acBuf[65536];
  size_t n;
  while ((n = fread(acBuf, 1, sizeof(acBuf), pFile)) > 0) {
    Text.append(acBuf, n);
  }
  fclose(pFile);
  return Text;
}

/* Writes the file byte for byte (a test failure when it cannot be made). */
inline void TestWriteFile(const std::string& Path, const std::string& Text) {
  FILE* pFile = fopen(Path.c_str(), "wb");
  ASSERT_NE(nullptr, pFile) << Path;
  size_t n = fwrite(Text.data(), 1, Text.size(), pFile);
  int Closed = fclose(pFile);
  EXPECT_EQ(Text.size(), n) << Path;
  EXPECT_EQ(0, Closed) << Path;
}

/* Runs a shell command: its exit status (-1 when it did not exit), its
 * standard output in *pOutput. */
inline int TestRunCommand(const std::string& Cmd, std::string* pOutput = nullptr) {
  FILE* p = popen(Cmd.c_str(), "r");
  if (p == nullptr) {
    return -1;
  }
  std::string Out;
  char acBuf[4096];
  size_t n;
  while ((n = fread(acBuf, 1, sizeof(acBuf), p)) > 0) {
    Out.append(acBuf, n);
  }
  int Status = pclose(p);
  if (pOutput != nullptr) {
    *pOutput = Out;
  }
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

/* A fresh temporary folder per test, removed with its contents afterwards. */
class SysTempDir : public ::testing::Test {
protected:
  std::string Dir;  /* ends without "/" */
  void SetUp() override {
    ASSERT_TRUE(m_Folder.Make("sys_test_"));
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
