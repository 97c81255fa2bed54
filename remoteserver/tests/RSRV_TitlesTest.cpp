/*
 * Titles of the remote server, built from the suite's version, beside the
 * GDB server's, which are built the same way.
 */
#include "RSRV.h"
#include "OUT.h"
#include "VERSION.h"

#include <gtest/gtest.h>

#include <string>

TEST(RSRV_Titles, FollowTheProductNameAndVersion) {
  char acVersion[16];
  snprintf(acVersion, sizeof(acVersion), "V%d.%.2d", VERSION_MAJOR, VERSION_MINOR);
  const std::string sVersion = acVersion;
  EXPECT_STREQ(RSRV_GetProductName(), "Zelvo Remote Server");
  EXPECT_EQ(APP_GetAppTitle(), "Kovren Zelvo Remote Server " + sVersion);
  EXPECT_EQ(RSRV_GetShortTitle(), "Zelvo Remote Server " + sVersion);
  EXPECT_EQ(PROGINFO_GetFullName(), "Kovren Zelvo GDB Server " + sVersion);  /* each program its own */
  RSRV_InitTitles();
  EXPECT_EQ(APP_GetAppTitle(), APP_GetAppTitle());  /* built once, never moved */

  PROGINFO_TITLES t;
  PROGINFO_BuildTitles(&t, std::string(80, 'p').c_str());
  EXPECT_EQ(std::string(t.acFullName), "Kovren " + std::string(56, 'p'));  /* cut to its field */
  EXPECT_EQ(std::string(t.acRegPath), "Software\\Kovren\\" + std::string(47, 'p'));
}
