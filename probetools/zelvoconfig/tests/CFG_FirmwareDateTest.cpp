/* Firmware compile dates: parsed from the firmware string, compared with the
 * library's own firmware for the probe, shown as the table cell text. */
#include <gtest/gtest.h>

#include <string>

#include "CFG_TestSupport.h"

namespace {

std::string _Cell(const char* sFW, const char* sHost) {
  FW_DATE Probe, Host;
  FWINFO_Parse(sFW, &Probe);
  Probe.Flags |= FW_DATE_FILLED;  /* as FWINFO_Set takes a string in */
  char ac[128];
  if (sHost == nullptr) {
    FWINFO_Format(ac, sizeof(ac), &Probe, nullptr);
  } else {
    FWINFO_Parse(sHost, &Host);
    Host.Flags |= FW_DATE_FILLED;
    FWINFO_Format(ac, sizeof(ac), &Probe, &Host);
  }
  return ac;
}

TEST(FirmwareDate, CellTexts) {
  const char kMar21[] = "Zelvo SIM V11 compiled Mar 21 2024 14:05:33";
  struct CASE { const char* sFW; const char* sHost; const char* sCell; };
  const CASE aCase[] = {
      {kMar21, nullptr, "2024 Mar 21 14:05"},
      {kMar21, "Zelvo SIM V11 compiled Apr 02 2024 09:00:00", "2024 Mar 21 14:05 (Old)"},  /* host newer */
      {kMar21, "Zelvo SIM V11 compiled Feb 29 2024 23:59:59", "2024 Mar 21 14:05 (New)"},  /* host older */
      {kMar21, kMar21, "2024 Mar 21 14:05"},
      {kMar21, "Zelvo SIM V11 compiled Mar 21 2024 14:05:59", "2024 Mar 21 14:05"},  /* seconds do not count */
      {"Zelvo compiled MAR 21 2024 14:05:33", "Zelvo compiled Apr 02 2024 09:00:00", "2024 Mar 21 (Invalidated)"},
      {"Zelvo compiled Jan 02 2023BTL", "Zelvo compiled Apr 02 2024 09:00:00", "2023 Jan 2 (BTL)"},
      {"Zelvo compiled Mar  1 2024 08:09:10", nullptr, "2024 Mar 1 08:09"},  /* a blank-padded day */
      {"Zelvo SIM V11 without a date", "Zelvo compiled Apr 02 2024 09:00:00", ""},
      {"Zelvo compiled Mar xx 2024 14:05:33", nullptr, ""},  /* an unreadable number leaves no half date */
      {"Zelvo compiled Mar 21 2024", nullptr, ""},           /* no time at the end of the text */
      {"Zelvo compiled Mar 21 20", nullptr, ""},
      {"Zelvo compiled Ma", nullptr, ""},
      {"Zelvo compiled Dec 20 9999 20:20:00", "Zelvo compiled Dec 20 2024 20:20:00", "9999 Dec 20 20:20 (New)"},
      {"Zelvo compiled Dec 20 9999 20:20:00", "Zelvo compiled Dec 20 5555 20:20:00", "9999 Dec 20 20:20 (New)"},
      {"Zelvo compiled Dec 20 2024 20:20:00", "Zelvo compiled Dec 20 9999 20:20:00", "2024 Dec 20 20:20 (Old)"},
  };
  for (const CASE& c : aCase) {
    EXPECT_EQ(_Cell(c.sFW, c.sHost), c.sCell) << c.sFW << " / " << (c.sHost ? c.sHost : "-");
  }
}

TEST(FirmwareDate, ParseResultsAndFields) {
  FW_DATE d;
  EXPECT_EQ(FWINFO_Parse("X compiled Mar 21 2024 14:05:33", &d), 0);
  EXPECT_EQ(d.Year, 2024);
  EXPECT_EQ(d.Month, 3);
  EXPECT_EQ(d.Day, 21);
  EXPECT_EQ(d.Hour, 14);
  EXPECT_EQ(d.Minute, 5);
  EXPECT_EQ(d.Second, 33);
  EXPECT_EQ(d.Flags, FW_DATE_MONTH | FW_DATE_TIME);
  EXPECT_EQ(FWINFO_Parse("X compiled Jan 02 2023BTL", &d), 0);
  EXPECT_EQ(d.Flags, FW_DATE_MONTH | FW_DATE_BOOTLOADER);
  EXPECT_EQ(FWINFO_Parse("X compiled mar 21 2024 14:05:33", &d), 0);
  EXPECT_EQ(d.Flags, FW_DATE_MONTH | FW_DATE_INVALIDATED | FW_DATE_TIME);
  const char* const aBad[] = {"no date at all", "X compiled ", "X compiled Mar ", "X compiled Mar 21 2024 xx:05:33", nullptr};
  for (const char* s : aBad) {
    EXPECT_EQ(FWINFO_Parse(s, &d), FWINFO_ERR_GENERAL) << (s ? s : "null");
    EXPECT_EQ(d.Flags, 0) << (s ? s : "null");
  }
}

/* Minutes and comparison in 64 bits: a date after the year 6008 does not
 * wrap past a date of this century. */
TEST(FirmwareDate, ComparisonOfFarDates) {
  FW_DATE a, b;
  FWINFO_Parse("compiled Dec 20 9999 20:20:00", &a);
  FWINFO_Parse("compiled Mar 21 2024 14:05:33", &b);
  a.Flags |= FW_DATE_FILLED;
  b.Flags |= FW_DATE_FILLED;
  EXPECT_EQ(FWINFO_ToMinutes(&a), 20LL + 20 * 60 + 20 * 1440 + 12 * 44640 + 9999LL * 535680 - 1071406080);
  EXPECT_EQ(FWINFO_Compare(&a, &b), FWINFO_NEWER);
  EXPECT_EQ(FWINFO_Compare(&b, &a), FWINFO_OLDER);
  EXPECT_EQ(FWINFO_Compare(&a, &a), FWINFO_EQUAL);
  FW_DATE Pre2000;  /* comes out at -1 minutes, and is still a date */
  FWINFO_Parse("compiled Dec 31 1999 23:59:00", &Pre2000);
  Pre2000.Flags |= FW_DATE_FILLED;
  EXPECT_EQ(FWINFO_ToMinutes(&Pre2000), -1);
  EXPECT_EQ(FWINFO_Compare(&Pre2000, &b), FWINFO_OLDER);
  FW_DATE Btl;
  FWINFO_Parse("compiled Jan 02 2023BTL", &Btl);
  Btl.Flags |= FW_DATE_FILLED;
  EXPECT_EQ(FWINFO_ToMinutes(&Btl), -1);
  EXPECT_EQ(FWINFO_Compare(&Btl, &b), FWINFO_INCOMPARABLE);
  EXPECT_EQ(FWINFO_Compare(&b, &Btl), FWINFO_INCOMPARABLE);
}

/* The host date comes from the library's firmware for the probe, asked once;
 * a stand-alone programmer gets the download link instead and no question. */
TEST_F(CfgTest, HostFirmwareIsAskedOnceAndNotForProgrammers) {
  Sim.Config["probes"] = {{{"serial", 123456}, {"firmware", "Zelvo SIM V11 compiled Mar 21 2024 14:05:33"},
                           {"host_firmware", "Zelvo SIM V11 compiled Apr 02 2024 09:00:00"}}};
  StartSim();
  EMU_INFO r = {};
  r.SerialNo = 123456;
  FWINFO_Set("Zelvo SIM V11 compiled Mar 21 2024 14:05:33", &r);
  FWINFO_Set("Zelvo SIM V11 compiled Mar 21 2024 14:05:33", &r);
  EXPECT_EQ(Calls("GetEmbeddedFWString").size(), 1u);
  char ac[64];
  FWINFO_Format(ac, sizeof(ac), &r.HostFW, nullptr);
  EXPECT_STREQ(ac, "2024 Apr 2 09:00");
  FWINFO_Format(ac, sizeof(ac), &r.ProbeFW, &r.HostFW);
  EXPECT_STREQ(ac, "2024 Mar 21 14:05 (Old)");
  EXPECT_EQ(r.sHostFWLink, nullptr);

  Sim.MarkTrace();
  const uint32_t aProgrammer[] = {870000001u, 899999999u};
  for (uint32_t SN : aProgrammer) {
    EMU_INFO p = {};
    p.SerialNo = SN;
    p.HostFW.Flags = FW_DATE_FILLED | FW_DATE_MONTH | FW_DATE_TIME;
    FWINFO_Set("Vorder V5 compiled Mar 21 2024 14:05:33", &p);
    ASSERT_NE(p.sHostFWLink, nullptr) << SN;
    EXPECT_EQ(std::string(p.sHostFWLink).rfind("Check <a href=", 0), 0u);
    EXPECT_EQ(p.HostFW.Flags & FW_DATE_FILLED, 0) << SN;
    EXPECT_EQ(p.ProbeFW.Flags & FW_DATE_FILLED, FW_DATE_FILLED) << SN;
  }
  EXPECT_TRUE(Calls("GetEmbeddedFWString").empty());
  EMU_INFO q = {};
  q.SerialNo = 880000000u;  /* between the two ranges: a probe */
  FWINFO_Set("Zelvo SIM V11 compiled Mar 21 2024 14:05:33", &q);
  EXPECT_EQ(q.sHostFWLink, nullptr);
  EXPECT_EQ(Calls("GetEmbeddedFWString").size(), 1u);
}

}  // namespace
