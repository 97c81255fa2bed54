/* The recent-file lists in the registry of the current user. */
#include <thread>

#include "APP_TestSupport.h"

namespace {

const char kBase[] = "Software\\Kovren\\Parvi\\";

// The helpers look at a list from both sides: List() through the program's functions, Value() and
// SetValue() directly in the registry. List 0 holds the data files, list 1 the projects.
struct RecentFiles : public AppTest {
  std::vector<std::string> List(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < APP_GetMRUCount(n); ++i) {
      char ac[APP_MRU_PATH_SIZE];
      EXPECT_EQ(APP_GetMRUEntry(n, i, ac, sizeof(ac)), 0);
      v.push_back(ac);
    }
    return v;
  }
  /* A value of the list's registry key, or "<none>". */
  std::string Value(int n, const char* sName) {
    std::string sKey = std::string(kBase) + "Recent File List " + std::to_string(n);
    SYS_HKEY h = SYS_REG_OpenKey(SYS_HKEY_CURRENT_USER, sKey.c_str(), 0);
    char ac[1024];
    uint32_t Size = sizeof(ac), Type = 0;
    int r = h != nullptr ? SYS_REG_QueryValue(h, sName, &Type, ac, &Size) : 2;
    SYS_REG_CloseKey(h);
    // Takes exactly the Size bytes the query reported, so a terminating zero stored with the value
    // would make a comparison fail.
    return r == 0 ? std::string(ac, Size) : "<none>";
  }
  void SetValue(int n, const char* sName, const std::string& s) {
    std::string sKey = std::string(kBase) + "Recent File List " + std::to_string(n);
    SYS_HKEY h = SYS_REG_CreateKey(SYS_HKEY_CURRENT_USER, sKey.c_str());
    ASSERT_EQ(SYS_REG_SetValue(h, sName, SYS_REG_EXPAND_SZ, s.data(), (uint32_t)s.size()), 0);
    SYS_REG_CloseKey(h);
  }
};

TEST_F(RecentFiles, NewestFirstOneEntryPerPathCapacityKept) {
  // The load also gives the list the registry key and the capacity of 10 that the adds below rely
  // on. Its error for an empty key does not make the list unusable.
  ASSERT_EQ(APP_LoadMRUList(APP_MRU_DATA_FILES, kBase, 10), APP_MRU_ERR_REGISTRY);  /* empty: stops at File1 */
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(APP_AddMRUEntry(APP_MRU_DATA_FILES, ("/d/f" + std::to_string(i) + ".hex").c_str()), 0);
  }
  EXPECT_EQ(List(0), (std::vector<std::string>{"/d/f4.hex", "/d/f3.hex", "/d/f2.hex", "/d/f1.hex", "/d/f0.hex"}));
  ASSERT_EQ(APP_AddMRUEntry(APP_MRU_DATA_FILES, "/D/F1.HEX"), 0);  /* entry 3, other case: moves up */
  EXPECT_EQ(List(0), (std::vector<std::string>{"/D/F1.HEX", "/d/f4.hex", "/d/f3.hex", "/d/f2.hex", "/d/f0.hex"}));
  EXPECT_EQ(Value(0, "File1"), "/D/F1.HEX");
  EXPECT_EQ(Value(0, "File5"), "/d/f0.hex");
  EXPECT_EQ(Value(0, "File6"), "<none>");
  // Six more paths on top of five make 11, one above the capacity. f0 was last and drops out,
  // which leaves f2 at the end because F1 had moved up.
  for (int i = 5; i < 11; ++i) {
    ASSERT_EQ(APP_AddMRUEntry(APP_MRU_DATA_FILES, ("/d/f" + std::to_string(i) + ".hex").c_str()), 0);
  }
  ASSERT_EQ(APP_GetMRUCount(0), 10);
  EXPECT_EQ(List(0).front(), "/d/f10.hex");
  EXPECT_EQ(List(0).back(), "/d/f2.hex");  /* the oldest, f0, dropped out */
  EXPECT_EQ(Value(0, "File10"), "/d/f2.hex");
  EXPECT_EQ(Value(0, "File11"), "<none>");
  EXPECT_EQ(APP_GetMRUCount(APP_MRU_PROJECTS), 0);  /* the other list is apart */
}

TEST_F(RecentFiles, LoadingStopsAtTheFirstMissingOrOverlongValue) {
  SetValue(1, "File1", "/p/a.parvi");
  SetValue(1, "File2", "/p/b.parvi");
  // File3 is left out on purpose: loading must stop at the gap and not reach this value.
  SetValue(1, "File4", "/p/d.parvi");
  EXPECT_EQ(APP_LoadMRUList(APP_MRU_PROJECTS, kBase, 10), APP_MRU_ERR_REGISTRY);
  EXPECT_EQ(List(1), (std::vector<std::string>{"/p/a.parvi", "/p/b.parvi"}));

  // Both sides of the length limit: 512 characters are still accepted but cut to 511, while 513
  // end the load, so File3 is not read either.
  SetValue(0, "File1", std::string(512, 'a'));
  SetValue(0, "File2", std::string(513, 'b'));
  SetValue(0, "File3", "/after/the/long/one");
  EXPECT_EQ(APP_LoadMRUList(APP_MRU_DATA_FILES, kBase, 3), APP_MRU_ERR_REGISTRY);
  ASSERT_EQ(List(0).size(), 1u);
  EXPECT_EQ(List(0)[0], std::string(511, 'a'));

  SetValue(0, "File2", "/x");
  EXPECT_EQ(APP_LoadMRUList(APP_MRU_DATA_FILES, kBase, 3), 0);  /* all three read */
  // Filled beforehand, so the check below shows that a bad index (3, one past the last entry)
  // empties the buffer.
  char ac[8] = "x";
  EXPECT_EQ(APP_GetMRUEntry(0, 3, ac, sizeof(ac)), -1);
  EXPECT_STREQ(ac, "");
  char aList[2][APP_MRU_PATH_SIZE];
  EXPECT_EQ(APP_GetMRUList(0, 2, aList), 2);
  EXPECT_STREQ(aList[1], "/x");
  // Without an array the call just gives the number of entries, 3, even though 10 were allowed.
  EXPECT_EQ(APP_GetMRUList(0, 10, nullptr), 3);
}

TEST_F(RecentFiles, TheCurrentProjectGoesToTheTopOfTheProjects) {
  ASSERT_EQ(APP_LoadMRUList(APP_MRU_PROJECTS, kBase, 10), APP_MRU_ERR_REGISTRY);
  APP_AddMRUEntry(APP_MRU_PROJECTS, "/p/old.parvi");
  // The count is taken after the add above, so the last check sees just the one update caused by
  // setting the project.
  int Updates = Gui.NumRecentFileUpdates();
  ASSERT_EQ(SETUP_SetCurrentProject("/p/board.parvi"), 0);
  EXPECT_EQ(List(1), (std::vector<std::string>{"/p/board.parvi", "/p/old.parvi"}));
  char ac[512];
  SETUP_GetCurrentProject(ac, sizeof(ac));
  EXPECT_STREQ(ac, "/p/board.parvi");
  EXPECT_EQ(Gui.NumRecentFileUpdates(), Updates + 1);
}

// The two paths have equal length, so a copy mixed from both would show in its letters, not in its
// size. Reads that fail because nothing has been added yet are skipped.
TEST_F(RecentFiles, ReadersOfAnotherThreadGetWholeEntries) {
  ASSERT_EQ(APP_LoadMRUList(APP_MRU_DATA_FILES, kBase, 10), APP_MRU_ERR_REGISTRY);
  std::string sA(300, 'a'), sB(300, 'b');
  std::thread Reader([&] {
    for (int i = 0; i < 400; ++i) {
      char ac[APP_MRU_PATH_SIZE];
      if (APP_GetMRUEntry(0, 0, ac, sizeof(ac)) == 0) {
        std::string s(ac);
        EXPECT_TRUE(s == sA || s == sB) << s.size();  /* never half of one and half of the other */
      }
    }
  });
  for (int i = 0; i < 40; ++i) {
    APP_AddMRUEntry(0, (i % 2 ? sA : sB).c_str());
  }
  // The reader uses sA and sB by reference, so it has to end before they go out of scope.
  Reader.join();
}

}  // namespace
