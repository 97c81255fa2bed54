/*
 * What the SPI programmer's tests share: the framework's fixture
 * (APP_FrameTestSupport.h: a private folder as the user's configuration
 * folder and registry, the headless GUI services as the main window, the
 * settings file opened) with ParviSPI's table installed. Project fixtures
 * are copied from spiflash/tests/data/ into the test's folder, so saves
 * never touch the source tree; records are handed around on the heap.
 *
 *   TEST_F(SpiTest, Something) { ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0); ... }
 */
#ifndef SPI_TESTSUPPORT_H
#define SPI_TESTSUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "APP_FrameTestSupport.h"
#include "APP_SPI.h"
#include "FLASHDB_Internal.h"
#include "PROJFILE.h"
#include "PROJ_SPI.h"
#include "SPI_FLASH.h"
#include "TESTSUPPORT.h"

class SpiTest : public AppFrameTest {
protected:
  void SetUp() override {
    AppFrameTest::SetUp();
    APP_LoadRecentFileLists(10);  /* as the program's start does (none stored yet) */
  }
  void InstallProgram() override { APP_UseParviSPI(); }
  void ReleaseProgram() override {
    PROJ_SetChangedNotifier(nullptr);
    FLASHDB_Free();
  }
  void TearDown() override {
    if (PROJ_IsOpen() == 1) {  /* leave nothing open for the next case of this process */
      PROJ_SetModified(0);
      PROJ_Close();
    }
    AppFrameTest::TearDown();
  }
  static std::string Source(const std::string& sName) {
    return std::string(ZELVO_SOURCE_DIR) + "/spiflash/tests/data/" + sName;
  }
  /* A copy of a fixture of spiflash/tests/data/ in the test's folder. */
  std::string Fixture(const std::string& sName) {
    std::string sTo = P(sName);
    EXPECT_TRUE(TestCopyFile(Source(sName), sTo)) << sName;
    return sTo;
  }
  /* A project file of the test's own (lines end with CR LF as written). */
  std::string ProjectFile(const std::string& sName, const std::string& sText) {
    WriteText(P(sName), sText);
    return P(sName);
  }
  /* The live record (zeros without a project). */
  static std::unique_ptr<SPI_PROJ_DATA> Live() {
    std::unique_ptr<SPI_PROJ_DATA> p(new SPI_PROJ_DATA());
    if (PROJ_IsOpen() == 1) {
      PROJ_GetGeneralSettings(&p->General);
      PROJ_GetCpuSettings(&p->Cpu);
      PROJ_GetFlashParams(&p->Flash);
      PROJ_GetProductionSettings(&p->Production);
      PROJ_GetPerformanceSettings(&p->DisableSkipBlankDataOnProgram);
    }
    return p;
  }
  /* The project text the store holds now. */
  static std::string StoreText() {
    int n = PROJFILE_GetText(nullptr, 0);
    if (n < 0) {
      return "<none>";
    }
    std::string s(n + 1, '\0');
    PROJFILE_GetText(&s[0], (uint32_t)s.size());
    s.resize(n);
    return s;
  }
  /* An EEPROM of the device database. */
  static void AddEeprom(const char* sName) {
    FLASHDB_DEVICE d = {};
    d.sVendor = "Test";
    d.sName = sName;
    d.FlashType = 3;
    ASSERT_EQ(FLASHDB__AddDevice(&d, 0), 0);
  }
};

#endif
