/* The programmer's file system: files, folders, listing and moving, gang
 * modules, the fault knobs and where the files live on the host. */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SP_TestLib.h"

namespace {

// Longer than the 256-byte name field of a list entry, so a listing has to cut it.
const std::string kLongName(300, 'L');
// "fs_inject" maps a folder to extra names that a listing shows there although the test never
// creates them. "modules" is counted from 1, so the entry with the write fault is module 2. Serial
// 8 has no "caps_ex" and serves as the programmer without a file system.
const std::string kConfigText = R"({
  "probes": [{"serial": 7, "caps_ex": [26, 54], "fs_root": "fs",
              "fs_inject": {"": ["..\\evil.txt", "a\\b.txt"], "cfg": ["x"], "long": ["LONGNAME_PLACEHOLDER"]},
              "modules": [{}, {"fs_write_fails_at": 100}, {}]},
             {"serial": 8, "usb_address": 1}]
})";
// Puts the long name into the JSON; 20 is the length of the placeholder. This runs during static
// initialization, so kLongName and kConfigText must stay defined above it.
const std::string kConfigFull = [] {
  std::string s = kConfigText;
  s.replace(s.find("LONGNAME_PLACEHOLDER"), 20, kLongName);
  return s;
}();
// Points into kConfigFull, which lives as long as the program, so the pointer stays valid for each
// test.
const char* const kConfig = kConfigFull.c_str();

// The error callback is a plain function without a context argument, so the texts go into a
// global; SetUp empties it to keep tests apart.
std::vector<std::string> g_asErrors;
void _CollectError(const char* sText) { g_asErrors.push_back(sText); }

// True for a regular file only, so a folder of that name counts as absent. The size is left
// untouched when the answer is false.
bool _IsFile(const std::string& sPath, off_t* pSize = nullptr) {
  struct stat St;
  bool r = stat(sPath.c_str(), &St) == 0 && S_ISREG(St.st_mode);
  if (r && pSize != nullptr) {
    *pSize = St.st_size;
  }
  return r;
}

struct ProbeFs : public ::testing::Test {
  SimLib Lib{kConfig};
  ZELVO_ENTRY_FILE_LIST* pfList = nullptr;
  ZELVO_ENTRY_FILE_MOVE* pfMove = nullptr;
  void SetUp() override {
    g_asErrors.clear();
    ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, _CollectError), nullptr);
    pfList = reinterpret_cast<ZELVO_ENTRY_FILE_LIST*>(SIM_FN(Lib, GetpFunc)(50));
    pfMove = reinterpret_cast<ZELVO_ENTRY_FILE_MOVE*>(SIM_FN(Lib, GetpFunc)(51));
    ASSERT_NE(pfList, nullptr);
    ASSERT_NE(pfMove, nullptr);
  }
  int Write(const char* sName, const std::string& sData, uint32_t Off) {
    return SIM_FN(Lib, EMU_FILE_Write)(sName, reinterpret_cast<const uint8_t*>(sData.data()), Off,
                                       (uint32_t)sData.size());
  }
  std::string Read(const char* sName, uint32_t Off, uint32_t n, int* pr) {
    // One spare byte keeps the buffer non-empty even for n = 0, and the 0xEE fill makes bytes the
    // library counted but did not write stand out from zeros.
    std::vector<uint8_t> Buf(n + 1, 0xEE);
    *pr = SIM_FN(Lib, EMU_FILE_Read)(sName, Buf.data(), Off, n);
    // A negative result yields an empty string; the code itself reaches the caller through pr.
    return std::string(Buf.begin(), Buf.begin() + (*pr > 0 ? *pr : 0));
  }
  std::vector<std::string> List(const char* sFolder, int* pr, uint32_t Cap = 16) {
    std::vector<ZELVO_FILE_ENTRY> a(Cap);
    *pr = pfList(sFolder, a.data(), Cap);
    std::vector<std::string> v;
    // The result counts what is in the folder and may exceed Cap, so both limits are needed: three
    // entries with Cap 1 give *pr = 3 and one string.
    for (int i = 0; i < *pr && i < (int)Cap; ++i) {
      // Bit 0 of the attributes marks a folder, shown as "sub/"; a file shows its size, as in
      // "a.bin:2". The name is read up to its NUL, so a name that fills the whole field must not
      // come through this helper.
      v.push_back(std::string(a[i].acName) + ((a[i].Attributes & 1) != 0 ? "/" : ":" + std::to_string(a[i].Size)));
    }
    return v;
  }
};

TEST_F(ProbeFs, FilesAreCreatedAtFullSizeWrittenReadAndDeleted) {
  /* a write of 0 bytes at offset = size creates the file zero-filled */
  EXPECT_EQ(Write("Vorder.cfg", "", 10), 0);
  off_t Size = 0;
  ASSERT_TRUE(_IsFile(Lib.Path("fs/Vorder.cfg"), &Size));
  EXPECT_EQ(Size, 10);
  EXPECT_EQ(SIM_FN(Lib, EMU_FILE_GetSize)("Vorder.cfg"), 10);
  // Three bytes at offset 2 overwrite the middle and leave the length at 10, so the read below
  // finds two zeros, "abc" and five zeros.
  EXPECT_EQ(Write("Vorder.cfg", "abc", 2), 3);
  int r = 0;
  EXPECT_EQ(Read("Vorder.cfg", 0, 10, &r), std::string("\0\0abc\0\0\0\0\0", 10));
  EXPECT_EQ(Read("Vorder.cfg", 8, 10, &r), std::string(2, '\0'));  /* short at the end */
  EXPECT_EQ(r, 2);
  /* "\" parts are sub-folders, created with the file */
  EXPECT_EQ(Write("cfg\\sub\\b.bin", "B", 0), 1);
  EXPECT_TRUE(_IsFile(Lib.Path("fs/cfg/sub/b.bin")));
  // A leading backslash makes no difference: the name still starts at the root.
  EXPECT_EQ(SIM_FN(Lib, EMU_FILE_GetSize)("\\cfg\\sub\\b.bin"), 1);

  struct CASE {
    const char* sName;
    int GetSize, Delete;
    bool WriteFails;
  };
  // The rows run in order, and each asks for the size, deletes, then writes. The first removes
  // cfg\sub together with b.bin and then creates a plain file called "sub" in its place.
  const CASE aCase[] = {
      {"cfg\\sub", -1, 0, false},          /* a folder is no file; it goes with its contents */
      {"missing.txt", -1, -1, false},      /* deleted before it is written */
      {"cfg\\..\\Vorder.cfg", -1, -1, true},  /* ".." parts are refused */
      {"..\\outside", -1, -1, true},
      {"", -1, -1, true},
  };
  for (const CASE& c : aCase) {
    EXPECT_EQ(SIM_FN(Lib, EMU_FILE_GetSize)(c.sName), c.GetSize) << c.sName;
    EXPECT_EQ(SIM_FN(Lib, EMU_FILE_Delete)(c.sName), c.Delete) << c.sName;
    EXPECT_EQ(Write(c.sName, "x", 0) < 0, c.WriteFails) << c.sName;
  }
  EXPECT_FALSE(_IsFile(Lib.Path("fs/cfg/sub/b.bin")));
  EXPECT_FALSE(_IsFile(Lib.Path("outside")));
  EXPECT_TRUE(g_asErrors.empty());  /* no error handler for a missing name */
  EXPECT_EQ(SIM_FN(Lib, EMU_FILE_Delete)("Vorder.cfg"), 0);
  EXPECT_FALSE(_IsFile(Lib.Path("fs/Vorder.cfg")));
  Read("Vorder.cfg", 0, 1, &r);
  EXPECT_LT(r, 0);
}

TEST_F(ProbeFs, ListingNamesFirstUpToTheCapacityAndMovingNewPathFirst) {
  ASSERT_EQ(Write("cfg\\a.bin", "AA", 0), 2);
  ASSERT_EQ(Write("cfg\\sub\\b.bin", "B", 0), 1);
  int r = 0;
  EXPECT_EQ(List("cfg", &r), (std::vector<std::string>{"a.bin:2", "sub/", "x:4"}));
  EXPECT_EQ(r, 3);
  EXPECT_EQ(List("cfg", &r, 1), (std::vector<std::string>{"a.bin:2"}));
  EXPECT_EQ(r, 3);  /* the number in the folder, not the number stored */
  EXPECT_EQ(pfList("", nullptr, 0), 3);  /* "cfg" and the two injected names */
  EXPECT_EQ(List("nofolder", &r), std::vector<std::string>{});
  EXPECT_LT(r, 0);
  /* injected names read as 4-byte files */
  EXPECT_EQ(SIM_FN(Lib, EMU_FILE_GetSize)("cfg\\x"), 4);
  EXPECT_EQ(SIM_FN(Lib, EMU_FILE_GetSize)("..\\evil.txt"), 4);
  // Eight bytes are asked for and four come back, matching the size reported for injected names.
  EXPECT_EQ(Read("cfg\\x", 0, 8, &r).size(), 4u);

  // The destination comes first. Its folder "moved" does not exist yet and is created by the move.
  EXPECT_EQ(pfMove("cfg\\moved\\a.bin", "cfg\\a.bin"), 0);
  EXPECT_TRUE(_IsFile(Lib.Path("fs/cfg/moved/a.bin")));
  EXPECT_FALSE(_IsFile(Lib.Path("fs/cfg/a.bin")));
  EXPECT_LT(pfMove("cfg\\a.bin", "cfg\\a.bin"), 0);             /* old name gone */
  EXPECT_LT(pfMove("cfg\\sub\\b.bin", "cfg\\moved\\a.bin"), 0);  /* new name taken */
  EXPECT_LT(pfMove("..\\a.bin", "cfg\\moved\\a.bin"), 0);
  EXPECT_LT(pfMove("", ""), 0);
  // This programmer has the capability, so bad names must be told apart from a missing file
  // system.
  EXPECT_NE(pfMove("", ""), ZELVO_ERR_NOT_SUPPORTED);
}

TEST_F(ProbeFs, EntriesCarryTheLocalTimeAndLongNamesComeWithoutATerminator) {
  ASSERT_EQ(Write("LOG\\2024\\a.txt", "abc", 0), 3);
  // touch reads the time as local time, so the listing has to return the same figures in whatever
  // time zone the test runs.
  ASSERT_EQ(std::system(("touch -d '2024-03-05 06:07:08' " + Lib.Path("fs/LOG/2024/a.txt")).c_str()), 0);
  std::vector<ZELVO_FILE_ENTRY> a(4);
  ASSERT_EQ(pfList("LOG\\2024", a.data(), 4), 1);
  // The entry is read as raw bytes to pin its binary layout, which a check through the struct's
  // own members would not do.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&a[0]);
  // Low byte first: 2024 is 0x07E8, stored as E8 07, and 0xE8 | 0x07 << 8 gives 2024 again.
  auto U16 = [&](int Off) { return (unsigned)(p[Off] | p[Off + 1] << 8); };
  EXPECT_STREQ(a[0].acName, "a.txt");
  EXPECT_EQ(p[256], 3u);  /* the size at offset 256 */
  EXPECT_EQ(std::vector<unsigned>({U16(264), U16(266), U16(268), U16(270), U16(272), U16(274)}),
            std::vector<unsigned>({2024, 3, 5, 6, 7, 8}));
  ASSERT_EQ(pfList("LOG", a.data(), 4), 1);
  EXPECT_EQ(a[0].Attributes & 1u, 1u);
  /* an injected name of 300 bytes: its first 256 bytes, no NUL among them */
  ASSERT_EQ(Write("long\\f", "f", 0), 1);
  // The fill has no zero byte, so a NUL found in the name afterwards can only have been written by
  // the library.
  std::memset(a.data(), 0x55, sizeof(ZELVO_FILE_ENTRY) * a.size());
  ASSERT_EQ(pfList("long", a.data(), 4), 2);
  EXPECT_EQ(std::memchr(a[1].acName, 0, sizeof(a[1].acName)), nullptr);
  // The length is given explicitly because no terminator ends the name.
  EXPECT_EQ(std::string(a[1].acName, 256), kLongName.substr(0, 256));
}

TEST_F(ProbeFs, AFolderMovedIntoItselfIsRefusedAndNothingIsMade) {
  ASSERT_EQ(Write("LOG\\f.txt", "f", 0), 1);
  // Moves create missing folders, so the refusal has to come before that step; otherwise an empty
  // LOG\X would be left behind.
  EXPECT_LT(pfMove("LOG\\X\\LOG", "LOG"), 0);
  struct stat St;
  EXPECT_NE(stat(Lib.Path("fs/LOG/X").c_str(), &St), 0);
  EXPECT_TRUE(_IsFile(Lib.Path("fs/LOG/f.txt")));
  // "LOGS" starts with "LOG", so comparing bare prefixes would wrongly refuse it; the match has to
  // end at a path separator.
  EXPECT_EQ(pfMove("LOGS", "LOG"), 0);  /* a name that merely begins the same is no sub-folder */
}

TEST_F(ProbeFs, EachGangModuleHasItsOwnFileSystemAndKnobs) {
  auto Exec = [&](const char* s) { return SIM_FN(Lib, ExecCommand)(s, nullptr, 0); };
  std::string sData(200, 'd');
  EXPECT_EQ(Write("f.bin", sData, 0), 200);  /* module 0: the programmer itself */
  SIM_FN(Lib, Close)();
  // Here the module is chosen while the library is closed; further down it is switched while open,
  // and both ways must work.
  ASSERT_EQ(Exec("SelectModule = 2"), 0);
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, _CollectError), nullptr);
  EXPECT_EQ(SIM_FN(Lib, EMU_FILE_GetSize)("f.bin"), -1);
  EXPECT_EQ(Write("f.bin", "", 200), 0);                    /* touches nothing */
  EXPECT_EQ(Write("f.bin", sData.substr(0, 100), 0), 100);  /* 0..99 */
  EXPECT_EQ(Write("f.bin", sData.substr(0, 100), 100), 0);  /* offset 100 fails on module 2 */
  // Bytes 99 and 100 are touched. The write answers 0, not 1, so the byte ahead of the failing
  // offset is not reported as written.
  EXPECT_EQ(Write("f.bin", sData.substr(0, 2), 99), 0);
  EXPECT_TRUE(_IsFile(Lib.Path("fs/module2/f.bin")));
  EXPECT_EQ(Exec("SelectModule = 3"), 0);
  // 200 bytes run across offset 100 without failing, so the fault set for module 2 does not affect
  // module 3.
  EXPECT_EQ(Write("f.bin", sData, 0), 200);
  EXPECT_TRUE(_IsFile(Lib.Path("fs/module3/f.bin")));
  EXPECT_LT(Exec("SelectModule = 4"), 0);
  EXPECT_EQ(Exec("SelectModule = 0"), 0);
  // The file written at the start still has its 200 bytes, untouched by the writes of the same
  // name on modules 2 and 3.
  EXPECT_EQ(SIM_FN(Lib, EMU_FILE_GetSize)("f.bin"), 200);
}

TEST(SimprobeProbeFs, WithoutCapability26EverythingAnswersNotSupported) {
  SimLib Lib(kConfig);
  // USB address 1 is the programmer with serial 8, the one configured without capabilities.
  ASSERT_EQ(SIM_FN(Lib, SelectUSB)(1), 0);
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  auto pfList = reinterpret_cast<ZELVO_ENTRY_FILE_LIST*>(SIM_FN(Lib, GetpFunc)(50));
  auto pfMove = reinterpret_cast<ZELVO_ENTRY_FILE_MOVE*>(SIM_FN(Lib, GetpFunc)(51));
  ASSERT_NE(pfList, nullptr);  /* present; they answer for themselves */
  ASSERT_NE(pfMove, nullptr);
  EXPECT_EQ(pfList("", nullptr, 0), ZELVO_ERR_NOT_SUPPORTED);
  EXPECT_EQ(pfMove("", ""), ZELVO_ERR_NOT_SUPPORTED);
  EXPECT_EQ(SIM_FN(Lib, EMU_FILE_GetSize)("a"), ZELVO_ERR_NOT_SUPPORTED);
  uint8_t b = 0;
  EXPECT_EQ(SIM_FN(Lib, EMU_FILE_Write)("a", &b, 0, 1), ZELVO_ERR_NOT_SUPPORTED);
}

TEST(SimprobeProbeFs, FilesLiveInTheStateFolderWithoutAnFsRoot) {
  // With a state folder but no "fs_root", the files go to a sub-folder named after the serial
  // number, here probe_9_fs, and missing folders are created on the first write.
  SimLib Lib(R"({"library": {"state_dir": "state"}, "probes": [{"serial": 9, "caps_ex": [26]}]})");
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  uint8_t b = 1;
  EXPECT_EQ(SIM_FN(Lib, EMU_FILE_Write)("dir\\one", &b, 0, 1), 1);
  EXPECT_TRUE(_IsFile(Lib.Path("state/probe_9_fs/dir/one")));
  /* no folder at all: a private one, still a working file system */
  SimLib Bare(R"({"probes": [{"serial": 10, "caps_ex": [26]}]})");
  ASSERT_EQ(SIM_FN(Bare, OpenEx)(nullptr, nullptr), nullptr);
  EXPECT_EQ(SIM_FN(Bare, EMU_FILE_Write)("one", &b, 0, 1), 1);
  EXPECT_EQ(SIM_FN(Bare, EMU_FILE_GetSize)("one"), 1);
}

}  // namespace
