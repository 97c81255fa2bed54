/*
 * Temporary folders and whole-file helpers of the tests. A folder is removed
 * with its contents even where a test made parts of it write-protected.
 */
#include "TESTSUPPORT.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

bool TestTempFolder::Make(const std::string& sPrefix) {
  // A failed mkdtemp below then leaves m_Dir empty, since Remove clears it.
  Remove();
  std::string Template = "/tmp/" + sPrefix + "XXXXXX";
  // mkdtemp writes the final name over the six X in place, so it needs a writable, null-terminated
  // copy.
  std::vector<char> ac(Template.begin(), Template.end());
  ac.push_back('\0');
  if (mkdtemp(ac.data()) == nullptr) {
    return false;
  }
  m_Dir = ac.data();
  return true;
}

bool TestTempFolder::Remove() {
  if (m_Dir.empty()) {
    return true;
  }
  std::error_code Err;
  /* Write access on every folder first: entries of a read-only folder cannot
   * be removed. Symbolic links are not followed. */
  fs::permissions(m_Dir, fs::perms::owner_all, fs::perm_options::add, Err);
  // Increment descends into the folder just visited, so each folder gets its owner bits before it
  // is opened.
  for (fs::recursive_directory_iterator It(m_Dir, fs::directory_options::skip_permission_denied, Err), End;
       !Err && It != End; It.increment(Err)) {
    std::error_code e;
    // is_directory follows links; without the second test the rights of a link's target outside
    // the folder would change.
    if (It->is_directory(e) && !It->is_symlink(e)) {
      fs::permissions(It->path(), fs::perms::owner_all, fs::perm_options::add, e);
    }
  }
  // An error of the walk does not count; only the removal decides the result.
  Err.clear();
  fs::remove_all(m_Dir, Err);
  bool Ok = !Err && !fs::exists(fs::symlink_status(m_Dir, Err));
  // Cleared even on failure: a second Remove returns true and tries nothing.
  m_Dir.clear();
  return Ok;
}

std::string TestTempFolder::Write(const std::string& sRel, const std::string& sContent) const {
  std::string sPath = Path(sRel);
  TestWriteFile(sPath, sContent);
  return sPath;
}

std::string TestReadFile(const std::string& sPath, const std::string& sIfMissing) {
  FILE* pFile = fopen(sPath.c_str(), "rb");
  if (pFile == nullptr) {
    return sIfMissing;
  }
  std::string Text;
  char acBuf[65536];
  size_t n;
  while ((n = fread(acBuf, 1, sizeof(acBuf), pFile)) > 0) {
    Text.append(acBuf, n);
  }
  // Read before fclose ends the stream's life. An error halfway gives sIfMissing, not the part
  // read so far.
  bool Failed = ferror(pFile) != 0;
  fclose(pFile);
  return Failed ? sIfMissing : Text;
}

void TestWriteFile(const std::string& sPath, const std::string& sText) {
  FILE* pFile = fopen(sPath.c_str(), "wb");
  ASSERT_NE(nullptr, pFile) << sPath;
  size_t n = fwrite(sText.data(), 1, sText.size(), pFile);
  // fclose writes out what is still buffered, so a full disk may show only here.
  int Closed = fclose(pFile);
  EXPECT_EQ(sText.size(), n) << sPath;
  EXPECT_EQ(0, Closed) << sPath;
}

bool TestCopyFile(const std::string& sFrom, const std::string& sTo) {
  std::error_code Err;
  return fs::copy_file(sFrom, sTo, fs::copy_options::overwrite_existing, Err) && !Err;
}

std::vector<std::string> TestListFolder(const std::string& sDir) {
  std::vector<std::string> Names;
  std::error_code Err;
  // An unreadable folder sets Err at once and gives an empty list; an error later keeps the names
  // found so far.
  for (fs::directory_iterator It(sDir, Err), End; !Err && It != End; It.increment(Err)) {
    Names.push_back(It->path().filename().string());
  }
  std::sort(Names.begin(), Names.end());
  return Names;
}
