/*
 * The data-window list: growth and its limit, files changed or deleted
 * outside the program (with unsaved edits kept), the project's view
 * settings, the proposed read range, the menu bytes, and a creation during
 * which another thread calls a per-window setter.
 */
#include "APP_DataTestSupport.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class DataWindows : public DataTest {
protected:
  /* A small image of its own. */
  static MEMAREA* NewImage(uint8_t v = 0x11) {
    MEMAREA* p = MEMAREA_Create();
    MEMAREA_AddFill(p, 0x100, 16, v);
    return p;
  }
  /* Moves the file's last-write time by Seconds (the check compares it). */
  static void Touch(const std::string& sPath, int Seconds) {
    struct stat st;
    ASSERT_EQ(stat(sPath.c_str(), &st), 0);
    struct timeval tv[2];
    tv[0].tv_sec = st.st_atime;
    tv[0].tv_usec = 0;
    tv[1].tv_sec = st.st_mtime + Seconds;
    tv[1].tv_usec = 0;
    ASSERT_EQ(utimes(sPath.c_str(), tv), 0);
  }
  const GUI_HEADLESS::DATA_WINDOW* Window(CHexEditor* p) {
    static GUI_HEADLESS::DATA_WINDOW w;
    for (const auto& x : Gui.DataWindows()) {
      if (x.Id == (int)(uintptr_t)p) {
        w = x;
        return &w;
      }
    }
    return nullptr;
  }
  std::string EntryPath(CHexEditor* p) {
    APP_LockDataWindows();
    APP_DATA_WINDOW* e = APP_FindDataWindow(p);
    std::string s = e != nullptr ? e->acPath : "<none>";
    APP_UnlockDataWindows();
    return s;
  }
};

TEST_F(DataWindows, ListGrowsToThirtyTwo) {
  EXPECT_EQ(APP_GetDataWindowCapacity(), 4);
  const std::pair<int, int> aGrow[] = {{4, 4}, {5, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}, {32, 32}};
  int n = 0;
  for (const auto& g : aGrow) {
    while (n < g.first) {
      ASSERT_NE(APP_CreateDataWindow(nullptr, NewImage(), "w"), nullptr);
      ++n;
    }
    EXPECT_EQ(APP_GetDataWindowCapacity(), g.second) << n;
    EXPECT_EQ(APP_GetNumDataWindows(), n);
  }
  MEMAREA* p = NewImage();
  EXPECT_EQ(APP_CreateDataWindow(nullptr, p, "w"), nullptr);
  MEMAREA_Delete(p);  /* still the caller's */
  auto v = BoxesWith("Maximum number of data windows");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].Text, "Failed to create data window.\nMaximum number of data windows (32) reached.");
  EXPECT_EQ(APP_GetNumDataWindows(), 32);
  // Closing one (job 52) makes room again; the entries keep their order.
  auto w = Gui.DataWindows();
  ASSERT_EQ(APP_RemoveDataWindow((CHexEditor*)(uintptr_t)w[3].Id), 0);
  EXPECT_EQ(APP_RemoveDataWindow((CHexEditor*)(uintptr_t)w[3].Id), -1);
  EXPECT_EQ(APP_GetDataWindowImage((CHexEditor*)(uintptr_t)w[4].Id), w[4].pImg);
  EXPECT_NE(APP_CreateDataWindow(nullptr, NewImage(), "w"), nullptr);
}

/* Removing a window hands window and image to the GUI, which deletes both
 * (the image last); the list forgets the window first. ASan's leak check
 * shows the image is freed exactly once. */
TEST_F(DataWindows, RemovingAWindowHasTheGUIDeleteItAndItsImage) {
  CHexEditor* pA = APP_CreateDataWindow(nullptr, NewImage(), "a");
  CHexEditor* pB = APP_CreateDataWindow(nullptr, NewImage(), "b");
  ASSERT_EQ(APP_RemoveDataWindow(pA), 0);
  EXPECT_EQ(APP_GetDataWindowImage(pA), nullptr);
  auto c = Gui.Calls();
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c.back(), "DeleteDataWindow " + std::to_string((int)(uintptr_t)pA));
  EXPECT_EQ(Window(pA)->pImg, nullptr);
  EXPECT_TRUE(Window(pA)->IsDeleted);
  EXPECT_EQ(GUI_GetActiveDataWindow(Gui.Window()), pB);
  /* without a window only the image goes */
  GUI_DeleteDataWindow(nullptr, nullptr, NewImage());
  EXPECT_EQ(Gui.Calls().size(), c.size());
}

TEST_F(DataWindows, NewestIsActiveAndMenuBytes) {
  APP_UpdateMenuState();
  EXPECT_EQ(Gui.MenuState<APP_MENU_STATE>().HasDataWindow, 0);
  MEMAREA* a = NewImage(1);
  MEMAREA* b = NewImage(2);
  CHexEditor* pA = APP_CreateDataWindow(nullptr, a, "a");
  CHexEditor* pB = APP_CreateDataWindow(nullptr, b, "b");
  EXPECT_EQ(APP_GetActiveDataImage(), b);
  EXPECT_EQ(Gui.MenuState<APP_MENU_STATE>().HasDataWindow, 1);
  EXPECT_EQ(Gui.MenuState<APP_MENU_STATE>().IsDataModified, 0);
  Gui.SetDataWindowModified(pB, true);
  APP_UpdateMenuState();
  EXPECT_EQ(Gui.MenuState<APP_MENU_STATE>().IsDataModified, 1);
  Gui.SetActiveDataWindow(pA);
  EXPECT_EQ(APP_GetActiveDataImage(), a);
  APP_UpdateMenuState();
  EXPECT_EQ(Gui.MenuState<APP_MENU_STATE>().IsDataModified, 0);
  EXPECT_EQ(APP_GetDataWindowStatus(pB), 1);
  EXPECT_EQ(APP_GetDataWindowStatus((CHexEditor*)(uintptr_t)99), 0);
  // The setters reach listed windows only.
  APP_SetDataWindowReadOnly((CHexEditor*)(uintptr_t)99, 1);
  APP_SetDataWindowReadOnly(pA, 1);
  APP_SetDataWindowEndian(pA, 1);
  EXPECT_EQ(Window(pA)->ReadOnly, 1);
  EXPECT_EQ(Window(pA)->BigEndian, 1);
  for (const std::string& s : Gui.Calls()) {
    EXPECT_EQ(s.find(" 99 "), std::string::npos) << s;
  }
}

TEST_F(DataWindows, FileChangedOutside) {
  std::string sHex = MakeData("a.hex", "-intel");
  CHexEditor* pWin = OpenWindow(sHex);
  ASSERT_NE(pWin, nullptr);
  APP_CheckDataWindowFiles(nullptr);
  EXPECT_TRUE(BoxesWith("modified outside").empty());
  // Changed: the question; "Do not reload" ends the questions.
  Touch(sHex, 5);
  Gui.QueueBoxAnswer("modified outside", 1);
  APP_CheckDataWindowFiles(nullptr);
  auto v = BoxesWith("modified outside");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].Text, "The data file at\n\n" + sHex + "\n\nwas modified outside of Parvi.\nShould the data window be reloaded?");
  EXPECT_EQ(v[0].Btn0, "Reload");
  EXPECT_EQ(v[0].Btn1, "Do not reload");
  Touch(sHex, 5);
  APP_CheckDataWindowFiles(pWin);
  EXPECT_EQ(BoxesWith("modified outside").size(), 1u);
  // Until the next save.
  ASSERT_EQ(APP_WriteDataFile(pWin, sHex.c_str(), 0, 0, 0), 0);
  APP_CheckDataWindowFiles(nullptr);
  EXPECT_EQ(BoxesWith("modified outside").size(), 1u);  /* the saved time is the file's */
  // "Reload" (the default) gives the window the file's new content.
  MakeData("b.hex", "-motorola");
  TestWriteFile(P("r1.bin"), "xyz");
  Sh("srec_cat " + P("r1.bin") + " -binary -offset 0x3000 -o " + sHex + " -intel");
  Touch(sHex, 10);
  MEMAREA* pOld = Img(pWin);
  APP_CheckDataWindowFiles(nullptr);
  EXPECT_EQ(BoxesWith("modified outside").size(), 2u);
  EXPECT_NE(Img(pWin), pOld);
  EXPECT_EQ(Ranges(Img(pWin)), (RANGES{{0x3000, "xyz"}}));
  EXPECT_EQ(Window(pWin)->pImg, Img(pWin));
  APP_CheckDataWindowFiles(nullptr);
  EXPECT_EQ(BoxesWith("modified outside").size(), 2u);
}

TEST_F(DataWindows, ReloadThatFails) {
  std::string sHex = MakeData("a.hex", "-intel");
  CHexEditor* pWin = OpenWindow(sHex);
  ASSERT_NE(pWin, nullptr);
  TestWriteFile(sHex, ":10zz\r\n");
  Touch(sHex, 5);
  // With unsaved edits: asked, the default keeps the window and its data.
  Gui.SetDataWindowModified(pWin, true);
  const RANGES Before = Ranges(Img(pWin));
  APP_CheckDataWindowFiles(nullptr);
  EXPECT_EQ(BoxesWith("holds unsaved changes.").size(), 1u);
  EXPECT_TRUE(Logged("The data window of " + sHex + " holds unsaved changes and was kept open."));
  EXPECT_TRUE(Window(pWin)->IsOpen);
  EXPECT_EQ(Ranges(Img(pWin)), Before);
  // Without edits a failed reload closes the window.
  Gui.SetDataWindowModified(pWin, false);
  APP_UpdateDataWindowFileTime(pWin, sHex.c_str());
  Touch(sHex, 5);
  APP_CheckDataWindowFiles(nullptr);
  EXPECT_FALSE(Window(pWin)->IsOpen);
}

TEST_F(DataWindows, FileDeletedOutside) {
  struct CASE {
    const char* sName;
    bool Modified;
    int Answer;  /* 0 keep, 1 close */
    bool Closed;
  };
  const CASE aCase[] = {
      {"kept", false, 0, false},
      {"closed", false, 1, true},
      {"closed with unsaved edits: kept", true, 1, false},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    Gui.ClearBoxes();
    Gui.ClearLog();
    std::string sHex = MakeData("d.hex", "-intel");
    CHexEditor* pWin = OpenWindow(sHex);
    ASSERT_NE(pWin, nullptr);
    Gui.SetDataWindowModified(pWin, c.Modified);
    unlink(sHex.c_str());
    Gui.QueueBoxAnswer("was deleted or moved", c.Answer);
    APP_CheckDataWindowFiles(nullptr);
    auto v = BoxesWith("was deleted or moved");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].Text, "The data file at\n\n" + sHex +
                             "\n\nwas deleted or moved to a different location.\nShould the data window be closed?");
    EXPECT_EQ(v[0].Btn0, "Keep data window open");
    EXPECT_EQ(v[0].Btn1, "Close data window");
    EXPECT_EQ(!Window(pWin)->IsOpen, c.Closed);
    EXPECT_EQ(Logged("holds unsaved changes and was kept open."), c.Modified);
    EXPECT_EQ(EntryPath(pWin), "");
    APP_CheckDataWindowFiles(nullptr);  /* asked once */
    EXPECT_EQ(BoxesWith("was deleted or moved").size(), 1u);
    APP_RemoveDataWindow(pWin);
  }
}

TEST_F(DataWindows, GUIModeMakesWindowsReadOnly) {
  StartSim();
  MEMAREA* a = NewImage();
  CHexEditor* pA = APP_CreateDataWindow(nullptr, a, "before");
  EXPECT_EQ(Window(pA)->ReadOnly, 0);
  std::string sProj = P("ro.parvi");
  Sh("sed 's|GUIMode = 0|GUIMode = 1|; s|EndianMode = 0|EndianMode = 1|' " + Fixture("sim-cm4f.parvi") + " > " +
     sProj);
  ASSERT_NE(TestReadFile(sProj).find("GUIMode = 1"), std::string::npos);
  ASSERT_EQ(APP_OpenProjectPath(sProj.c_str()), 0);
  EXPECT_EQ(Window(pA)->ReadOnly, 1);
  EXPECT_EQ(Window(pA)->BigEndian, PROJ_GetEndianMode());
  CHexEditor* pB = APP_CreateDataWindow(nullptr, NewImage(), "after");
  EXPECT_EQ(Window(pB)->ReadOnly, 1);
  EXPECT_EQ(Window(pB)->ByteOrder, PROJ_GetEndianMode());
}

TEST_F(DataWindows, ReadRangeProposesSectorsAfterFlashChange) {
  StartSim();
  ASSERT_EQ(PROJ_Open(Fixture("sim-cm4f.parvi").c_str()), 0);
  // The run of bank 0's consecutive sectors from its first.
  uint32_t Addr = 0;
  uint64_t End = 0;
  auto SectorRun = [&] {
    uint32_t Size;
    ASSERT_EQ(PROJ_GetSectorInfo(0, 0, &Addr, &Size), 0);
    End = Addr;
    for (int i = 0; i < PROJ_GetBankNumSectors(0); ++i) {
      uint32_t sa, ss;
      ASSERT_EQ(PROJ_GetSectorInfo(0, (uint32_t)i, &sa, &ss), 0);
      if (sa != End) {
        break;
      }
      End = (uint64_t)sa + ss;
    }
  };
  SectorRun();
  // (an internal bank proposes its base address twice)
  std::string Base = std::to_string((uint32_t)PROJ_GetCurBankBaseAddr());
  std::string Proposal = PROJ_GetCurBankDeviceIndex() > 0 ? std::to_string(Addr) + "," + std::to_string(End - 1)
                                                          : Base + "," + Base;
  uint64_t a = 0, b = 0;
  Gui.QueueValueAnswer({0x08000100, 0x080001FF});
  ASSERT_EQ(APP_GetReadRangeArgs(nullptr, &a, &b), 0);
  EXPECT_EQ(Gui.Dialogs().back().Caption, "Enter address range");
  EXPECT_EQ(Gui.Dialogs().back().Defaults, Proposal);
  EXPECT_EQ(a, 0x08000100u);
  EXPECT_EQ(b, 0x080001FFu);
  // Remembered for the next read ...
  EXPECT_EQ(APP_GetReadRangeArgs(nullptr, &a, &b), 1);
  EXPECT_EQ(Gui.Dialogs().back().Defaults, std::to_string(0x08000100) + "," + std::to_string(0x080001FF));
  // ... until the flash settings are stored.
  std::unique_ptr<PROJ_FLASH> pFlash(new PROJ_FLASH);
  PROJ_GetFlashSettings(pFlash.get());
  PROJ_SetFlashSettings(pFlash.get());
  EXPECT_EQ(APP_GetReadRangeArgs(nullptr, &a, &b), 1);
  EXPECT_EQ(Gui.Dialogs().back().Defaults, Proposal);
  // An external bank with a chosen device proposes its run of sectors.
  pFlash->aBanks[0].DeviceIndex = 1;
  pFlash->aBanks[0].AutoDetect = 0;
  pFlash->aBanks[0].BaseAddr = 0x60000000;
  PROJ_SetFlashSettings(pFlash.get());
  ASSERT_GT(PROJ_GetCurBankDeviceIndex(), 0u);
  ASSERT_GT(PROJ_GetBankNumSectors(0), 1);
  SectorRun();
  EXPECT_EQ(APP_GetReadRangeArgs(nullptr, &a, &b), 1);
  EXPECT_EQ(Gui.Dialogs().back().Defaults, std::to_string(Addr) + "," + std::to_string(End - 1));
  EXPECT_EQ(Addr, 0x60000000u);
  // The argument form.
  EXPECT_EQ(APP_GetReadRangeArgs("0x20000000,0x200000FF", &a, &b), 0);
  EXPECT_EQ(a, 0x20000000u);
  EXPECT_EQ(b, 0x200000FFu);
}

TEST_F(DataWindows, SetterCalledDuringCreationCompletes) {
  CHexEditor* pFirst = APP_CreateDataWindow(nullptr, NewImage(), "first");
  std::atomic<bool> Done{false};
  std::thread Gui_;
  // While the worker waits for the new window, the GUI thread sets the
  // read-only mode of a listed window.
  Gui.SetCreateDataWindowHook([&](CHexEditor*) {
    Gui_ = std::thread([&] {
      APP_SetDataWindowReadOnly(pFirst, 1);
      Done = true;
    });
    for (int i = 0; i < 500 && !Done; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  CHexEditor* pSecond = APP_CreateDataWindow(nullptr, NewImage(), "second");
  Gui.SetCreateDataWindowHook(nullptr);
  Gui_.join();
  EXPECT_TRUE(Done) << "the setter waited for the creation's lock";
  EXPECT_NE(pSecond, nullptr);
  EXPECT_EQ(Window(pFirst)->ReadOnly, 1);
  EXPECT_EQ(APP_GetNumDataWindows(), 2);
}

}  // namespace
