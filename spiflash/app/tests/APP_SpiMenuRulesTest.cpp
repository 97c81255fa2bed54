/* The menu enable rules over crafted state bytes. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "APP_SPIAPP.h"

namespace {

/* The state in its byte order: recent projects, recent files, data
 * windows, active modified, project, modified, connected, module
 * selection, NOR. */
APP_MENU_STATE State(const char* sBits) {
  APP_MENU_STATE s = {};
  uint8_t* p = reinterpret_cast<uint8_t*>(&s);
  for (size_t i = 0; i < sizeof(s) && sBits[i] != 0; ++i) {
    p[i] = sBits[i] == '1';
  }
  return s;
}

/* The enables as bits in the record's order. */
std::string Enables(const APP_MENU_STATE& s) {
  APP_MENU_ENABLES e;
  APP_GetMenuEnables(&s, &e);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&e);
  std::string r;
  for (size_t i = 0; i < sizeof(e); ++i) {
    r += p[i] ? '1' : '0';
  }
  return r;
}

TEST(SpiMenuRulesTest, StatesAndWhatTheyEnable) {
  const struct {
    const char* sWhat;
    const char* sState;
    const char* sEnables;  /* recent files/projects, data, save data, save prj, prj, test+read, erase, image,
                              connect, reads disconnect */
  } aCase[] = {
      {"nothing at all", "000000000", "00000000000"},
      {"recent lists only", "110000000", "11000000000"},
      {"a NOR project, unmodified, no data", "000010001", "00000111010"},
      {"a NOR project with a modified data window", "001110001", "00110111110"},
      {"modified project", "000011001", "00001111010"},
      {"FRAM: no erase", "001010000", "00100110110"},
      {"module selection: no target action, the file actions stay", "001011011", "00101100000"},
      {"connected with module selection: disconnect stays", "001010111", "00100100011"},
      {"connected without a project", "000000100", "00000000011"},
      {"data windows without a project", "001100000", "00110000000"},
  };
  for (const auto& c : aCase) {
    EXPECT_EQ(Enables(State(c.sState)), c.sEnables) << c.sWhat;
  }
}

TEST(SpiMenuRulesTest, ANullStateEnablesNothing) {
  APP_MENU_ENABLES e;
  std::memset(&e, 1, sizeof(e));
  APP_GetMenuEnables(nullptr, &e);
  EXPECT_EQ(e.Connect, 0);
  EXPECT_EQ(e.ProjectActions, 0);
  APP_GetMenuEnables(nullptr, nullptr);  /* no crash */
}

}  // namespace
