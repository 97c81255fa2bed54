/* The main window's view of ParviSPI's state: the menu-state bytes, the
 * project summary with its database entry, and the version lines. */
#include "APP_SpiAppTestSupport.h"

#include "APP_DATA.h"

namespace {

// Changes the project, the target or the data windows and then reads back what the headless GUI
// was given. Menu and Info trigger the refresh themselves before they read, so a test of the
// automatic refresh has to ask Gui directly, as the one on project changes does. The last test
// sets the simulated library's version and looks for its text in the log.
class SpiWindowTest : public SpiAppTest {
protected:
  APP_MENU_STATE Menu() {
    APP_UpdateMenuState();
    EXPECT_TRUE(Gui.HasMenuState());
    return Gui.MenuState<APP_MENU_STATE>();
  }
  // Each call returns a new record owned by the caller, so an earlier result is not changed by a
  // later refresh.
  std::unique_ptr<APP_PROJECT_INFO> Info() {
    APP_UpdateProjectInfo();
    std::unique_ptr<APP_PROJECT_INFO> p(new APP_PROJECT_INFO());
    Gui.GetProjectInfo(p.get());
    return p;
  }
  // Widened to int, so that a failed comparison prints plain numbers.
  static std::vector<int> Bytes(const APP_MENU_STATE& s) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&s);
    return std::vector<int>(p, p + sizeof(s));
  }
};

TEST_F(SpiWindowTest, MenuStateBytesInTheirOrder) {
  // The expected vectors are written byte by byte; a field added to the record stops the build
  // here until they are adapted.
  static_assert(sizeof(APP_MENU_STATE) == 9, "nine bytes");
  pSim->Start();
  /* no project: the last four are 0, whatever else holds */
  IMAGE pImg(Image({{0, {1}}}));
  CHexEditor* pWin = APP_CreateDataWindow(nullptr, pImg.release(), "w");
  ASSERT_NE(pWin, nullptr);
  Gui.SetDataWindowModified(pWin, true);
  EXPECT_EQ(Bytes(Menu()), (std::vector<int>{0, 0, 1, 1, 0, 0, 0, 0, 0}));
  /* a project (it joins the recent projects), modified, connected, with
   * module selection, on a NOR chip */
  ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0);
  SelectModules(kVorder5, {2}, true);
  ASSERT_EQ(TARGET_Connect(), 0) << Gui.LogText();
  std::vector<int> v = Bytes(Menu());
  // Compared from byte 2 on, because the two bytes of the recent lists depend on the stored lists;
  // byte 0 is checked against the list's count instead.
  EXPECT_EQ(std::vector<int>(v.begin() + 2, v.end()), (std::vector<int>{1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(v[0], APP_GetMRUCount(APP_MRU_PROJECTS) > 0 ? 1 : 0);
  TARGET_Disconnect();
  Flash([](SPI_FLASH_PARAMS& f) { f.FlashType = SPI_FLASH_TYPE_FRAM; });
  // Changing the flash parameters marks the project modified, so the flag is cleared to see its
  // byte at 0.
  PROJ_SetModified(0);
  v = Bytes(Menu());
  // From byte 4 on: project open, not modified, not connected, module selection still on, no
  // longer NOR.
  EXPECT_EQ(std::vector<int>(v.begin() + 4, v.end()), (std::vector<int>{1, 0, 0, 1, 0}));
  APP_ExitDataWindows();
}

TEST_F(SpiWindowTest, ProjectInfoNamesTheChipsDatabaseEntry) {
  pSim->Start();
  /* no project: zeros */
  std::unique_ptr<APP_PROJECT_INFO> p = Info();
  EXPECT_EQ(p->ProjectOpen, 0);
  EXPECT_EQ(p->Device.sName, nullptr);
  /* a NOR chip: the selected entry of the NOR/FRAM list */
  ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0);
  // The ID bytes EF 40 18 are packed with the first byte lowest, which gives 0x1840EF.
  int Dev = FLASHDB_FindById(0x1840EF, nullptr, 0);
  ASSERT_GE(Dev, 0);
  ASSERT_EQ(FLASHDB_SelectDevice(Dev, 0), 0);
  p = Info();
  EXPECT_EQ(p->ProjectOpen, 1);
  EXPECT_STREQ(p->acProjectName, "nor16m");
  EXPECT_EQ(p->DeviceIndex, Dev);
  FLASHDB_DEVICE Want = {};
  ASSERT_EQ(FLASHDB_GetDevice(Dev, &Want), 0);
  // Compares the pointers and not the texts: the summary refers to the database's own string.
  EXPECT_EQ(p->Device.sName, Want.sName);
  EXPECT_EQ(p->Flash.FlashType, (uint32_t)SPI_FLASH_TYPE_NOR);
  // Index -1 clears the selection, and the summary then has no device name.
  FLASHDB_SelectDevice(-1, 0);
  EXPECT_EQ(Info()->Device.sName, nullptr);
  /* an EEPROM: its entry in the EEPROM list, zeros for index -1 */
  PROJ_SetModified(0);
  PROJ_Close();
  ASSERT_EQ(PROJ_Open(Fixture("eeprom.parvi").c_str()), 0);
  const int Eeprom = FLASHDB_FindEepromByName("SIM95M02");
  ASSERT_GE(Eeprom, 0);
  // For an EEPROM the entry comes from the project's own DeviceIndex, not from the selection made
  // with FLASHDB_SelectDevice as for the NOR chip.
  Flash([&](SPI_FLASH_PARAMS& f) { f.DeviceIndex = Eeprom; });
  p = Info();
  EXPECT_EQ(p->DeviceIndex, Eeprom);
  ASSERT_NE(p->Device.sName, nullptr);
  EXPECT_STREQ(p->Device.sName, "SIM95M02");
  EXPECT_EQ(p->Device.FlashType, (uint32_t)SPI_FLASH_TYPE_EEPROM);
  Flash([](SPI_FLASH_PARAMS& f) { f.DeviceIndex = -1; });
  p = Info();
  EXPECT_EQ(p->DeviceIndex, -1);
  EXPECT_EQ(p->Device.sName, nullptr);
  EXPECT_EQ(p->Device.FlashType, 0u);
}

TEST_F(SpiWindowTest, ProjectChangesAndItsDisplayModeReachTheWindows) {
  pSim->Start();
  ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0);
  IMAGE pImg(Image({{0, {1}}}));
  ASSERT_NE(APP_CreateDataWindow(nullptr, pImg.release(), "w"), nullptr);
  EXPECT_EQ(Gui.DataWindows().back().ReadOnly, 0);
  /* a change of the project refreshes the summary and the menus */
  SelectModules(kVorder5, {}, false);
  Flash([](SPI_FLASH_PARAMS& f) { f.FlashType = SPI_FLASH_TYPE_EEPROM; });
  // No update is requested in this test, so the EEPROM type can reach the GUI only through the
  // project's own change notice.
  ASSERT_TRUE(Gui.HasProjectInfo());
  std::unique_ptr<APP_PROJECT_INFO> p(new APP_PROJECT_INFO());
  Gui.GetProjectInfo(p.get());
  EXPECT_EQ(p->Flash.FlashType, (uint32_t)SPI_FLASH_TYPE_EEPROM);
  EXPECT_EQ(Gui.MenuState<APP_MENU_STATE>().ProjectModified, 1);
  /* display mode 1: the windows are read-only */
  std::unique_ptr<SPI_PROJ_GENERAL> g(new SPI_PROJ_GENERAL());
  // The settings are read before they are written, so that only GUIMode changes.
  PROJ_GetGeneralSettings(g.get());
  g->GUIMode = 1;
  PROJ_SetGeneralSettings(g.get());
  APP_ApplyGUIModeToDataWindows();
  EXPECT_EQ(Gui.DataWindows().back().ReadOnly, 1);
  APP_ExitDataWindows();
}

TEST_F(SpiWindowTest, TheLibraryVersionCarriesItsRevisionMark) {
  // The last two digits of the version select the mark: 12 is the 12th letter, l; 28 is z and the
  // 2 beyond 26, z02; 00 gives no mark. The digits before them give V1.02.
  const struct {
    uint32_t    Version;
    const char* sText;
  } aCase[] = {{10212, "VezorEVI.dll V1.02l (DLL compiled "},
               {10228, "VezorEVI.dll V1.02z02 (DLL compiled "},
               {10200, "VezorEVI.dll V1.02 (DLL compiled "}};
  for (const auto& c : aCase) {
    // Set before the start, so that the library already reports this version when it is used.
    Library()["dll_version"] = c.Version;
    pSim->Start();
    Clear();
    APP_LogVersionInfo();
    EXPECT_TRUE(Logged(c.sText)) << Gui.LogText();
    EXPECT_TRUE(Logged("(Parvi SPI compiled ")) << Gui.LogText();
  }
}

}  // namespace
