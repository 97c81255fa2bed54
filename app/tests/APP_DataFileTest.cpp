/*
 * Data-file operations: the reader chosen by extension (files made by
 * srec_cat and objcopy), the file without extension, the open's summary
 * and CRC lines (python's zlib as the peer), merging, saving (srec_cat and
 * srec_cmp as peers), the edits of the active image and the inputs they
 * refuse, and opening projects with their data files.
 */
#include "APP_DataTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "SYS_MEM.h"

namespace {

// Empty subclass that gives these tests a suite name of their own; the headless GUI, the scratch
// folder and the helpers come from DataTest.
class DataFile : public DataTest {};

TEST_F(DataFile, ReaderChosenByExtensionIgnoringCase) {
  std::string sHex = MakeData("base.hex", "-intel");
  // A pair is a start address and its bytes, so one comparison checks placement as well as
  // content. Range0() is 300 bytes (0x1000-0x112B) and Range1() is 64 bytes (0x2000-0x203F).
  const RANGES Want = {{0x1000, Range0()}, {0x2000, Range1()}};
  struct CASE {
    const char* sName;
    const char* sMake;  /* how the file is made from base.hex */
  };
  // The spellings mix upper and lower case on purpose. For the ELF names objcopy turns the two hex
  // ranges into sections .sec1 and .sec2, and the linker then puts them back at 0x1000 and 0x2000;
  // without these options the addresses would not match Want.
  const CASE aCase[] = {
      {"a.MOT", "srec_cat base.hex -intel -o a.MOT -motorola"},
      {"a.srec", "srec_cat base.hex -intel -o a.srec -motorola"},
      {"a.s19", "srec_cat base.hex -intel -o a.s19 -motorola"},
      {"a.S37", "srec_cat base.hex -intel -o a.S37 -motorola"},
      {"a.mcs", "srec_cat base.hex -intel -o a.mcs -intel"},
      {"a.HEX", "cp base.hex a.HEX"},
      {"a.txt", "srec_cat base.hex -intel -o a.txt -ti-txt"},
      {"a.elf", "arm-none-eabi-objcopy -I ihex -O elf32-littlearm base.hex e.o && arm-none-eabi-ld --section-start=.sec1=0x1000 "
                 "--section-start=.sec2=0x2000 -e 0x1000 -o a.elf e.o"},
      {"a.axf", "arm-none-eabi-objcopy -I ihex -O elf32-littlearm base.hex e.o && arm-none-eabi-ld --section-start=.sec1=0x1000 "
                 "--section-start=.sec2=0x2000 -e 0x1000 -o a.axf e.o"},
      {"a.OUT", "arm-none-eabi-objcopy -I ihex -O elf32-littlearm base.hex e.o && arm-none-eabi-ld --section-start=.sec1=0x1000 "
                 "--section-start=.sec2=0x2000 -e 0x1000 -o a.OUT e.o"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    // The commands use bare file names, so they have to run inside the test's folder.
    Sh("cd " + Dir + " && " + c.sMake);
    // The last argument 0 says that no start address is given. These formats carry their own
    // addresses, so no question is expected.
    MEMAREA* pImg = APP_LoadDataFile(Gui.Window(), P(c.sName).c_str(), 0, 0);
    ASSERT_NE(pImg, nullptr) << Gui.LogText();
    EXPECT_EQ(Ranges(pImg), Want);
    // The loader hands the image over to the caller, who has to delete it.
    MEMAREA_Delete(pImg);
  }
  // Binary files at the given start address.
  for (const char* s : {"r0.bin", "r0.RAW"}) {
    SCOPED_TRACE(s);
    Sh("cp " + P("r0.bin") + " " + P("r0.RAW"));
    // The last argument 1 marks the address as given, which suppresses the question. The loader
    // also remembers the address: it is the default checked further down.
    MEMAREA* pImg = APP_LoadDataFile(Gui.Window(), P(s).c_str(), 0x08004000, 1);
    ASSERT_NE(pImg, nullptr);
    EXPECT_EQ(Ranges(pImg), (RANGES{{0x08004000, Range0()}}));
    MEMAREA_Delete(pImg);
  }
  // Without the address: the question, defaulting to the last address given.
  Gui.QueueValueAnswer({0x300});
  // The address 0 does not count here because the flag after it is 0, so the queued 0x300 decides
  // where the data lands.
  MEMAREA* pImg = APP_LoadDataFile(Gui.Window(), P("r0.bin").c_str(), 0, 0);
  ASSERT_NE(pImg, nullptr);
  EXPECT_EQ(Ranges(pImg), (RANGES{{0x300, Range0()}}));
  EXPECT_EQ(Gui.Dialogs().back().Caption, "Enter start address");
  // Defaults are recorded as decimal text: 0x08004000 appears as "134234112".
  EXPECT_EQ(Gui.Dialogs().back().Defaults, std::to_string(0x08004000));
  MEMAREA_Delete(pImg);
  // A cancelled question fails the open.
  EXPECT_EQ(APP_LoadDataFile(Gui.Window(), P("r0.bin").c_str(), 0, 0), nullptr);
  // The single queued answer was used up above, and a question without a queued answer counts as
  // cancelled.
  EXPECT_TRUE(AnyError("Failed to open data file.\nNo start address given for " + P("r0.bin")));
}

TEST_F(DataFile, FileWithoutExtension) {
  MakeData("base.hex", "-intel");
  Sh("cp " + P("base.hex") + " " + P("plainhex"));
  // With no extension to go by, the content has to identify the format. The ranges come from the
  // hex records, so no address is asked for.
  MEMAREA* pImg = APP_LoadDataFile(Gui.Window(), P("plainhex").c_str(), 0, 0);
  ASSERT_NE(pImg, nullptr);
  EXPECT_EQ(Ranges(pImg), (RANGES{{0x1000, Range0()}, {0x2000, Range1()}}));
  EXPECT_TRUE(Logged("Hex file detected."));
  MEMAREA_Delete(pImg);
  // A file no reader accepts: binary at the address asked for; the texts
  // of the readers that were tried are not reported.
  TestWriteFile(P("blob"), "@\x01\x02\x03 not a text format");
  // The log is emptied so that the check for "ERROR" below covers this open and not the one
  // before.
  Gui.ClearLog();
  Gui.QueueValueAnswer({0x4000});
  pImg = APP_LoadDataFile(Gui.Window(), P("blob").c_str(), 0, 0);
  ASSERT_NE(pImg, nullptr);
  // The image has to equal the file from its first byte on: the readers tried before the binary
  // fallback must not have consumed or left anything.
  EXPECT_EQ(Ranges(pImg), (RANGES{{0x4000, TestReadFile(P("blob"))}}));
  EXPECT_TRUE(Logged("Unknown file type, assuming .bin file."));
  EXPECT_EQ(Gui.Dialogs().back().Caption, "Unknown file type, assuming .bin file.");
  EXPECT_FALSE(Logged("ERROR"));
  MEMAREA_Delete(pImg);
  // Cancelled: the open fails instead of reading at the default address.
  EXPECT_EQ(APP_LoadDataFile(Gui.Window(), P("blob").c_str(), 0, 0), nullptr);
  // The text names the file, so the user sees which open lacked its address.
  EXPECT_TRUE(AnyError("No start address given for " + P("blob")));
}

TEST_F(DataFile, OpenLogsSummaryAndCRCs) {
  std::string sHex = MakeData("base.hex", "-intel");
  CHexEditor* pWin = OpenWindow(sHex);
  ASSERT_NE(pWin, nullptr) << Gui.LogText();
  // 300 + 64 = 364 bytes, which is 0x16C.
  EXPECT_TRUE(Logged("0x16C (364) bytes, 2 ranges"));
  // The data CRCs run over the bytes of both ranges back to back. The gap from 0x112C to 0x1FFF
  // contributes nothing, so the peer file is a plain concatenation without fill bytes.
  TestWriteFile(P("data.bin"), Range0() + Range1());
  auto Data = PyCRC(P("data.bin"));
  // The file CRCs cover the text of the hex file itself, record marks and line ends included, and
  // therefore differ from the data CRCs.
  auto File = PyCRC(sHex);
  EXPECT_TRUE(Logged("Data CRC-32  = " + Data.first)) << Gui.LogText();
  EXPECT_TRUE(Logged("Data CRC-32C = " + Data.second));
  EXPECT_TRUE(Logged("File CRC-32  = " + File.first));
  EXPECT_TRUE(Logged("File CRC-32C = " + File.second));
  EXPECT_TRUE(Logged("Data file opened successfully"));
  EXPECT_EQ(Gui.StatusText(0), "Ready");
  // The window shows the file.
  auto w = Gui.DataWindows().back();
  EXPECT_EQ(w.FilePath, sHex);
  uint32_t a = 0, b = 0;
  EXPECT_EQ(APP_CalcFileCRC(sHex.c_str(), &a, &b), 0);
  char ac[32];
  // PyCRC returns its values as text, so the number is brought into the same form: eight
  // upper-case digits with leading zeros.
  snprintf(ac, sizeof(ac), "0x%08X", a);
  EXPECT_EQ(File.first, ac);
}

TEST_F(DataFile, TypeTableFiltersAndOpenableExtensions) {
  // The filter is looked up by the extension at the end of the path; the folder in front of it
  // plays no part.
  EXPECT_STREQ(APP_GetFileFilter("x/y.c"), "ANSI \"C\" file (*.c)");
  EXPECT_STREQ(APP_GetFileFilter("y.MCS"), "Intel MCS-86 Hex file (*.mcs)");
  // An ELF file can be loaded but has no filter text, so callers have to cope with a null result.
  EXPECT_EQ(APP_GetFileFilter("y.elf"), nullptr);
  EXPECT_EQ(APP_GetFileFilter("noext"), nullptr);
  // Having a filter does not make a type openable as data: ".c" has a filter text and is still
  // refused here.
  EXPECT_EQ(APP_IsDataFileExt(".c"), 0);
  // An empty extension counts as openable, in line with the loader, which detects the type of such
  // files from their content.
  EXPECT_EQ(APP_IsDataFileExt(""), 1);
  EXPECT_EQ(APP_IsDataFileExt(".Hex"), 1);
  EXPECT_EQ(APP_IsDataFileExt(".xyz"), 0);
}

TEST_F(DataFile, UnsupportedExtensionsAndMissingFiles) {
  TestWriteFile(P("a.xyz"), "data");
  EXPECT_EQ(APP_LoadDataFile(Gui.Window(), P("a.xyz").c_str(), 0, 0), nullptr);
  EXPECT_TRUE(AnyError("Unsupported file type (*.xyz)"));
  EXPECT_EQ(Gui.StatusText(0), "Failed to open data file");
  // A reader error keeps the reader's text and leaves no image.
  TestWriteFile(P("bad.hex"), ":020000040800F2\r\n:10000000zz\r\n");
  // The error expected below has the same wording as the one of the unsupported type, so the
  // earlier box has to go first.
  Gui.ClearBoxes();
  EXPECT_EQ(APP_LoadDataFile(Gui.Window(), P("bad.hex").c_str(), 0, 0), nullptr);
  EXPECT_EQ(APP_GetNumDataWindows(), 0);
  EXPECT_TRUE(AnyError("Failed to open data file"));
  // File helpers: the texts of a missing file.
  Gui.ClearBoxes();
  uint32_t n = 0;
  // The last argument selects whether a missing file is reported: 0 returns null silently, 1 adds
  // an error box.
  EXPECT_EQ(APP_LoadFileEx(P("none").c_str(), 0, nullptr, 0, -1, &n, 0), nullptr);
  EXPECT_TRUE(ErrorTexts().empty());
  EXPECT_EQ(APP_LoadFileEx(P("none").c_str(), 0, nullptr, 0, -1, &n, 1), nullptr);
  EXPECT_TRUE(AnyError("Could not open file [" + P("none") + "]\nFile not found!"));
  // A missing folder is reported even with the flag at 0; the flag silences just the missing file.
  EXPECT_EQ(APP_LoadFileEx(P("no/none").c_str(), 0, nullptr, 0, -1, &n, 0), nullptr);
  EXPECT_TRUE(AnyError("Path not found!"));
  char acBuf[4];
  TestWriteFile(P("f"), "abcdefgh");
  // Reads 3 bytes from offset 2 of "abcdefgh", which is "cde". They fit into the 4-byte buffer, so
  // the buffer itself is returned and n becomes 3.
  void* p = APP_LoadFileEx(P("f").c_str(), 2, acBuf, sizeof(acBuf), 3, &n, 1);
  EXPECT_EQ(p, acBuf);
  EXPECT_EQ(std::string(acBuf, n), "cde");
  p = APP_LoadFile(P("f").c_str(), acBuf, sizeof(acBuf), &n);  /* bigger than the buffer: a heap block */
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p, acBuf);
  EXPECT_EQ(std::string((const char*)p, n), "abcdefgh");
  // A result that differs from the passed buffer belongs to the caller and is released with
  // SYS_MEM_Free. Callers have to compare the pointers before freeing.
  SYS_MEM_Free(p);
  // Neither "sub" nor "sub/dir" exists yet, so saving has to create the folders on the way.
  EXPECT_EQ(APP_SaveFile(P("sub/dir/g").c_str(), "xyz", 3), 0);
  EXPECT_EQ(TestReadFile(P("sub/dir/g")), "xyz");
  // A save of zero bytes is refused with -1 instead of producing an empty file.
  EXPECT_EQ(APP_SaveFile(P("g").c_str(), "xyz", 0), -1);
  EXPECT_EQ(APP_CalcFileCRC(P("none").c_str(), nullptr, nullptr), -1);
}

TEST_F(DataFile, MergeAnsweredYesAndNo) {
  std::string sHex = MakeData("base.hex", "-intel");
  CHexEditor* pWin = OpenWindow(sHex);
  ASSERT_NE(pWin, nullptr);
  // The second file overlaps the first range's last 16 bytes and more.
  TestWriteFile(P("m.bin"), std::string(32, '\x77'));
  int Depth = APP_GetOperationDepth();
  Gui.QueueBoxAnswer("overlap", 1);  /* "No" */
  // A declined merge returns -2, the same value as a cancelled address question.
  EXPECT_EQ(APP_MergeIntoDataWindow(pWin, P("m.bin").c_str(), 0x1000 + 300 - 16), -2);
  EXPECT_EQ(Ranges(Img(pWin)), (RANGES{{0x1000, Range0()}, {0x2000, Range1()}}));
  // The declined path has to close the operation it opened; a depth left raised would affect the
  // operations that follow.
  EXPECT_EQ(APP_GetOperationDepth(), Depth);
  // "Yes" (the default): the second file overwrites the overlap.
  Gui.ClearBoxes();
  EXPECT_EQ(APP_MergeIntoDataWindow(pWin, P("m.bin").c_str(), 0x1000 + 300 - 16), 0);
  ASSERT_EQ(BoxesWith("Shall data files be merged?").size(), 1u);
  EXPECT_EQ(BoxesWith("Shall data files be merged?")[0].Btn0, "Yes");
  // 284 old bytes plus 32 new ones give one joined range of 316 bytes, since the new data starts
  // right behind what is kept.
  std::string Want = Range0().substr(0, 284) + std::string(32, '\x77');
  EXPECT_EQ(Ranges(Img(pWin)), (RANGES{{0x1000, Want}, {0x2000, Range1()}}));
  EXPECT_TRUE(Logged("Data files merged successfully"));
  EXPECT_TRUE(Logged("CRC-32  = 0x"));
  // The window shows the merged image.
  EXPECT_EQ(Gui.DataWindows().back().pImg, Img(pWin));
  // A binary merge without address asks with the remembered one.
  Gui.QueueValueAnswer({0x5000});
  // The address -1 means that none is given. The question then proposes 0x111C, the address of the
  // merge before, and the answer 0x5000 makes a third range behind the others.
  EXPECT_EQ(APP_MergeIntoDataWindow(pWin, P("m.bin").c_str(), -1), 0);
  EXPECT_EQ(Gui.Dialogs().back().Caption, " Enter start address");
  EXPECT_EQ(Gui.Dialogs().back().Defaults, std::to_string(0x1000 + 300 - 16));
  EXPECT_EQ(Ranges(Img(pWin)).back(), (std::pair<uint64_t, std::string>(0x5000, std::string(32, '\x77'))));
  EXPECT_EQ(APP_MergeIntoDataWindow(pWin, P("m.bin").c_str(), -1), -2);  /* cancelled */
  EXPECT_TRUE(AnyError("Failed to merge data file.\nNo start address given for " + P("m.bin")));
}

TEST_F(DataFile, FailingMergeLeavesFirstImageUnchanged) {
  std::string sHex = MakeData("base.hex", "-intel");
  CHexEditor* pWin = OpenWindow(sHex);
  ASSERT_NE(pWin, nullptr);
  // At 0x1F00 the 600 bytes reach to 0x2157 and so swallow the whole second range (0x2000-0x203F).
  // A merge stopped halfway would show as a damaged or missing range.
  TestWriteFile(P("m.bin"), std::string(600, '\x77'));  /* over 0x2000 and beyond */
  const RANGES Before = Ranges(Img(pWin));
  // Whichever allocation fails: the window keeps its image whole, or the
  // merge succeeded.
  bool Failed = false, Succeeded = false;
  // Each pass lets one more allocation through before the failures start, so the point of failure
  // moves step by step through the merge until it gets by without hitting one. The limit of 60
  // ends the loop if it never does.
  for (uint32_t n = 0; n < 60 && !Succeeded; ++n) {
    SCOPED_TRACE(n);
    SYS_TEST_FailAllocationsAfter(n, 1000000);
    int r = APP_MergeIntoDataWindow(pWin, P("m.bin").c_str(), 0x1F00);
    // The failures are switched off before the image is inspected, so that the checks themselves
    // do not run into them.
    SYS_TEST_FailAllocations(0);
    if (r == 0) {
      Succeeded = true;
      break;
    }
    Failed = true;
    EXPECT_EQ(Ranges(Img(pWin)), Before);
    // Clears the errors of the failed pass so that they do not carry over into the next.
    APP_ResetReporting();
  }
  // Both flags matter: without a failing pass the loop would have tested nothing, without a
  // successful one it would have stopped at its limit.
  EXPECT_TRUE(Failed);
  EXPECT_TRUE(Succeeded);
  RANGES After = Ranges(Img(pWin));
  // The first range is untouched and the second is replaced by the longer merged one, so the count
  // stays at two.
  ASSERT_EQ(After.size(), 2u);
  EXPECT_EQ(After[1], (std::pair<uint64_t, std::string>(0x1F00, std::string(600, '\x77'))));
}

TEST_F(DataFile, SaveMatchesSrecordPeers) {
  std::string sHex = MakeData("base.hex", "-intel");
  CHexEditor* pWin = OpenWindow(sHex);
  ASSERT_NE(pWin, nullptr);
  // A binary with a range equals srec_cat's crop.
  ASSERT_EQ(APP_WriteDataFile(pWin, P("out.bin").c_str(), 0x1080, 0x201F, 1), 0);
  // The negative offset moves the cropped data down to address 0; otherwise the peer's binary
  // would begin with padding up to 0x1080.
  Sh("srec_cat " + sHex + " -intel -crop 0x1080 0x2020 -fill 0xFF 0x1080 0x2020 -offset -0x1080 -o " +
     P("peer.bin") + " -binary");
  EXPECT_EQ(TestReadFile(P("out.bin")), TestReadFile(P("peer.bin")));
  // The counts describe the whole image, not the 4000 bytes written to the file.
  EXPECT_TRUE(Logged("Data file saved successfully (364 bytes, 2 ranges)"));
  // Whole saves compare equal with srec_cmp, ".mcs" as Intel HEX.
  for (const char* s : {"out.hex", "out.mcs", "out.mot", "out.S19"}) {
    SCOPED_TRACE(s);
    // Without a given range these formats save the whole image and ask nothing, because their
    // records keep the addresses.
    ASSERT_EQ(APP_WriteDataFile(pWin, P(s).c_str(), 0, 0, 0), 0);
    std::string Fmt = std::string(s).find("mcs") != std::string::npos || std::string(s).find("hex") != std::string::npos
                          ? "-intel"
                          : "-motorola";
    // srec_cmp compares the data by address, so different record lengths or line ends do not count
    // as a difference.
    Sh("srec_cmp " + sHex + " -intel " + P(s) + " " + Fmt);
    // After a save the window carries the name of the file just written.
    EXPECT_EQ(Gui.DataWindows().back().FilePath, P(s));
  }
  // Without a range the question, limited to the image.
  Gui.QueueValueAnswer({0x1000, 0x100F});
  ASSERT_EQ(APP_WriteDataFile(pWin, P("part.bin").c_str(), 0, 0, 0), 0);
  EXPECT_EQ(Gui.Dialogs().back().Caption, " Enter address range");
  EXPECT_EQ(Gui.Dialogs().back().Defaults, std::to_string(0x1000) + "," + std::to_string(0x203F));
  // 0x1000 to 0x100F with the end included makes 16 bytes.
  EXPECT_EQ(TestReadFile(P("part.bin")), Range0().substr(0, 16));
  EXPECT_NE(APP_WriteDataFile(pWin, P("part.bin").c_str(), 0, 0, 0), 0);  /* cancelled */
  // An unknown extension.
  Gui.ClearBoxes();
  EXPECT_NE(APP_WriteDataFile(pWin, P("out.xyz").c_str(), 0, 0, 0), 0);
  EXPECT_TRUE(AnyError("Unsupported file type (*.xyz)"));
  // The type is refused before a file is created.
  EXPECT_FALSE(SYS_FILE_Exists(P("out.xyz").c_str()));
  EXPECT_EQ(Gui.StatusText(0), "Failed to save data file");
  // The command line: save as a binary with ",start,end".
  APP_CmdLineSaveDataFile(1, (P("cl.bin") + ",0x2000,0x2003").c_str());
  // The end is inclusive on the command line too: 0x2000 to 0x2003 gives four bytes.
  EXPECT_EQ(TestReadFile(P("cl.bin")), std::string(4, '\x42'));
  // The error flag is cleared first, so the 1 read below can come from the incomplete argument
  // alone.
  APP_SetCmdLineError(0);
  APP_CmdLineSaveDataFile(1, (P("cl.bin") + ",0x2000").c_str());
  EXPECT_EQ(APP_GetCmdLineError(), 1);
  EXPECT_TRUE(Logged("Separator has to be ','"));
}

TEST_F(DataFile, EditsOfTheActiveImage) {
  MEMAREA* pImg = MEMAREA_Create();
  // Laid out from 0x1000: 16 data bytes, 64 blank ones (0x1010-0x104F), 16 data bytes, 63 blank
  // ones (0x1060-0x109E) and 17 data bytes, 176 in all. The two blank runs sit on either side of
  // the limit of 64.
  std::string Data = std::string(16, '\x01') + std::string(64, '\xFF') + std::string(16, '\x02') +
                     std::string(63, '\xFF') + std::string(17, '\x03');
  ASSERT_EQ(MEMAREA_AddData(pImg, 0x1000, Data.size(), Data.data()), 0);
  CHexEditor* pWin = APP_CreateDataWindow(nullptr, pImg, "t");
  ASSERT_NE(pWin, nullptr);
  // Eliminate: the run of 64 goes, the run of 63 stays.
  APP_EliminateBlankAreas();
  RANGES r = Ranges(Img(pWin));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], (std::pair<uint64_t, std::string>(0x1000, std::string(16, '\x01'))));
  // 16 + 64 = 80 bytes lie before the second range, so it starts at 0x1050. It keeps its 63 blank
  // bytes, and 176 - 64 leaves 112 bytes in total.
  EXPECT_EQ(r[1].first, 0x1000u + 80);
  EXPECT_EQ(r[1].second.size(), 16u + 63 + 17);
  EXPECT_TRUE(Logged("176 bytes (1 ranges) before eliminate operation"));
  EXPECT_TRUE(Logged("112 bytes (2 ranges) after eliminate operation"));
  EXPECT_TRUE(Logged("Blank areas eliminated successfully"));
  // Delete a range (command-line form).
  APP_DeleteRangeFromData("0x1000,0x1007");
  EXPECT_EQ(Ranges(Img(pWin))[0].first, 0x1008u);
  // Relocate by a negative and a positive offset.
  APP_CmdLineRelocate("-0x8");
  EXPECT_EQ(Ranges(Img(pWin))[0].first, 0x1000u);
  APP_CmdLineRelocate("0x08000000");
  EXPECT_EQ(Ranges(Img(pWin))[0].first, 0x08001000u);
  // The dialog forms, with their remembered defaults.
  Gui.QueueValueAnswer({0x10});
  APP_CmdLineRelocate(nullptr);
  EXPECT_EQ(Gui.Dialogs().back().Caption, "Enter offset");
  // The question proposes the last offset used, even though that one came from the command-line
  // form.
  EXPECT_EQ(Gui.Dialogs().back().Defaults, std::to_string(0x08000000));
  EXPECT_EQ(Ranges(Img(pWin))[0].first, 0x08001010u);
  // The dialog delivers 32-bit values, so -0x10 arrives as 0xFFFFFFF0 and has to be taken as
  // signed. Added as an unsigned number it would move the data beyond 32 bits instead of back to
  // 0x08001000.
  Gui.QueueValueAnswer({(uint32_t)-0x10});
  APP_CmdLineRelocate(nullptr);
  EXPECT_EQ(Ranges(Img(pWin))[0].first, 0x08001000u);
  Gui.QueueValueAnswer({0x08001000, 0x08001003});
  APP_DeleteRangeFromData(nullptr);
  EXPECT_EQ(Ranges(Img(pWin))[0].first, 0x08001004u);
  APP_DeleteRangeFromData(nullptr);  /* cancelled: nothing */
  // The cancelled question still showed the range deleted before it as its default.
  EXPECT_EQ(Gui.Dialogs().back().Defaults, std::to_string(0x08001000) + "," + std::to_string(0x08001003));
  EXPECT_EQ(Ranges(Img(pWin))[0].first, 0x08001004u);
}

TEST_F(DataFile, RefusedInputsChangeNothing) {
  MEMAREA* pImg = MEMAREA_Create();
  // The image covers 0x1000-0x10FF, so the delete cases below name addresses that hold data and a
  // wrongly executed one would show.
  ASSERT_EQ(MEMAREA_AddFill(pImg, 0x1000, 0x100, 0x5A), 0);
  CHexEditor* pWin = APP_CreateDataWindow(nullptr, pImg, "t");
  ASSERT_NE(pWin, nullptr);
  const RANGES Before = Ranges(Img(pWin));
  // One refused input: Run carries out the call, with further checks of its own where needed, and
  // sText is the text that has to appear in the log.
  struct CASE {
    const char* sName;
    std::function<void()> Run;
    const char* sText;
  };
  // The relocation cases are refused at two points: offsets that do not fit 32 bits, and offsets
  // that do but push the data out. 0x1000 - 0x2000 falls below 0, and 0x1000 + 0xFFFFF000 =
  // 0x100000000 is one past the last address.
  const CASE aCase[] = {
      {"equal delete addresses", [] { APP_DeleteRangeFromData("0x1010,0x1010"); },
       "End address (0x00001010) has to be greater than start address (0x00001010)"},
      {"inverted delete range", [] { APP_DeleteRangeFromData("0x1020,0x1010"); },
       "End address (0x00001010) has to be greater than start address (0x00001020)"},
      {"delete without separator", [] { APP_DeleteRangeFromData("0x1010"); }, "Separator has to be ','"},
      {"delete end beyond 32 bits", [] { APP_DeleteRangeFromData("0x1000,0x100001010"); },
       "Address 0x100001010 exceeds the 32-bit address space."},
      {"delete start beyond 32 bits", [] { APP_DeleteRangeFromData("0x100001000,0x100001010"); },
       "Address 0x100001000 exceeds the 32-bit address space."},
      {"relocation beyond 32 bits", [] { APP_CmdLineRelocate("0x100000000"); },
       "Offset 0x100000000 exceeds the 32-bit address space."},
      {"negative relocation beyond 32 bits", [] { APP_CmdLineRelocate("-0x100001000"); },
       "Offset -0x100001000 exceeds the 32-bit address space."},
      {"relocation below address 0", [] { APP_RelocateDataBy(-0x2000); },
       "Relocating by -0x2000 moves data out of the 32-bit address space."},
      {"relocation above 0xFFFFFFFF", [] { APP_RelocateDataBy(0xFFFFF000); },
       "Relocating by 0xFFFFF000 moves data out of the 32-bit address space."},
      {"read range beyond 32 bits",
       [] {
         uint64_t a, b;
         EXPECT_EQ(APP_GetReadRangeArgs("0x0,0x1FFFFFFFF", &a, &b), -1);
       },
       "Address 0x1FFFFFFFF exceeds the 32-bit address space."},
      {"read range without separator",
       [] {
         uint64_t a, b;
         EXPECT_EQ(APP_GetReadRangeArgs("0x1000", &a, &b), -1);
       },
       "Separator has to be ','"},
      {"inverted address question",
       [this] {
         Gui.QueueValueAnswer({0x2000, 0x1000});
         // The start values 1 and 2 are markers: a refused question must not store the rejected
         // addresses in them.
         uint64_t a = 1, b = 2;
         EXPECT_EQ(APP_AskAddressRange(nullptr, "t", &a, &b), APP_ASK_REFUSED);
         EXPECT_EQ(a, 1u);
         EXPECT_EQ(b, 2u);
       },
       "End address (0x00001000) has to be greater than start address (0x00002000)"},
      {"delete through an inverted question",
       [this] {
         // Same rule as for the command-line form, this time reached through the dialog.
         Gui.QueueValueAnswer({0x1080, 0x1010});
         APP_DeleteRangeFromData(nullptr);
       },
       "End address (0x00001010) has to be greater than start address (0x00001080)"},
      {"image beyond 32 bits in the question",
       [] {
         MEMAREA* p = MEMAREA_Create();
         // No answer is queued: the refusal comes from the image's own address, which cannot be
         // offered as a 32-bit default.
         MEMAREA_AddFill(p, 0x1FFFFFFF0ull, 4, 0);
         uint64_t a = 1, b = 2;
         EXPECT_EQ(APP_AskAddressRange(p, "t", &a, &b), APP_ASK_REFUSED);
         EXPECT_EQ(a, 1u);
         // This image was never given to a window, so it is deleted here.
         MEMAREA_Delete(p);
       },
       "Address 0x1FFFFFFF0 exceeds the 32-bit address space."},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    // Several cases share the same text, so the log is emptied to make sure the text comes from
    // the current case.
    Gui.ClearLog();
    APP_ResetReporting();
    c.Run();
    EXPECT_TRUE(Logged(c.sText)) << Gui.LogText();
    EXPECT_EQ(Ranges(Img(pWin)), Before);
  }
  // A confirmed question stores both values.
  Gui.QueueValueAnswer({0x1010, 0x1010});
  uint64_t a = 0, b = 0;
  EXPECT_EQ(APP_AskAddressRange(nullptr, "t", &a, &b), 0);
  EXPECT_EQ(a, 0x1010u);
  EXPECT_EQ(b, 0x1010u);
}

TEST_F(DataFile, DefaultProjectAndProjectDataFile) {
  StartSim();
  char acDir[512];
  SYS_GetWritableDir(acDir, sizeof(acDir));
  std::string sDefault = std::string(acDir) + "Default.parvi";
  // A file left from an earlier run would be opened, and the path for a default project that does
  // not exist yet would go untested.
  unlink(sDefault.c_str());
  // The named project does not exist, so the default project takes its place.
  APP_OpenDefaultProject(P("missing.parvi").c_str());
  EXPECT_EQ(PROJ_IsOpen(), 1);
  char acName[512];
  PROJ_GetFileName(acName, sizeof(acName));
  EXPECT_EQ(std::string(acName), sDefault);
  // Writes the default project to disk so that the second open finds a file.
  ASSERT_EQ(PROJ_SaveProject(), 0);
  PROJ_Close();
  APP_OpenDefaultProject(nullptr);  /* now it exists: opened */
  PROJ_GetFileName(acName, sizeof(acName));
  EXPECT_EQ(std::string(acName), sDefault);
  EXPECT_EQ(PROJ_IsOpen(), 1);
  PROJ_SetModified(0);
  PROJ_Close();
  // Removes the file so that later runs do not start with it.
  unlink(sDefault.c_str());

  // A project whose CurrentFile is relative opens it against its folder.
  mkdir(P("proj").c_str(), 0755);
  mkdir(P("proj/fw").c_str(), 0755);
  MakeData("proj/fw/app.hex", "-intel");
  std::string sProj = P("proj/p.parvi");
  Sh("sed 's|CurrentFile = \"\"|CurrentFile = \"fw/app.hex\"|' " + Fixture("sim-cm4f.parvi") + " > " + sProj);
  // sed succeeds even when its pattern matches nothing. This check stops the test if the fixture
  // no longer has an empty CurrentFile entry.
  ASSERT_NE(TestReadFile(sProj).find("CurrentFile = \"fw/app.hex\""), std::string::npos);
  EXPECT_EQ(APP_OpenProjectPath(sProj.c_str()), 0);
  ASSERT_EQ(APP_GetNumDataWindows(), 1) << Gui.LogText();
  // The relative entry is resolved against the project's folder, not the working directory, and
  // the window gets the full path.
  EXPECT_EQ(Gui.DataWindows().back().FilePath, P("proj/fw/app.hex"));
  EXPECT_EQ(Ranges(APP_GetActiveDataImage()), (RANGES{{0x1000, Range0()}, {0x2000, Range1()}}));
}

}  // namespace

namespace {

TEST_F(DataFile, TestDataFromTheCommandLine) {
  StartSim();
  ASSERT_EQ(PROJ_Open(Fixture("sim-cm4f.parvi").c_str()), 0);
  // The argument is a start address and a size, not an end address: 0x0,0x100 makes 256 bytes.
  EXPECT_EQ(APP_GenerateTestDataIntoWindow("0x0,0x100"), 0) << Gui.LogText();
  ASSERT_EQ(APP_GetNumDataWindows(), 1);
  EXPECT_EQ(Gui.DataWindows().back().Title, "Test data (generated by Parvi)");
  MEMAREA* pImg = APP_GetActiveDataImage();
  EXPECT_EQ(MEMAREA_GetStartAddr(pImg), 0u);
  EXPECT_EQ(MEMAREA_GetNumBytes(pImg), 0x100u);
  // A missing separator and a size beyond 32 bits make no window.
  const char* aBad[] = {"0x0", "0x0,0x100000000", "zz,1"};
  for (const char* s : aBad) {
    SCOPED_TRACE(s);
    APP_SetCmdLineError(0);
    EXPECT_EQ(APP_GenerateTestDataIntoWindow(s), -1);
    EXPECT_EQ(APP_GetCmdLineError(), 1);
  }
  EXPECT_TRUE(Logged("Separator has to be ','"));
  // The one window is still that of the valid call at the top.
  EXPECT_EQ(APP_GetNumDataWindows(), 1);
}

}  // namespace
