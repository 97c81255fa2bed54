/* The GUI edition's rules without widgets: the error line, the dialog's
 * preselected speed and the typed clock. */
#include <string>

#include "SWOVIEW_TestSupport.h"

namespace {

using GuiRules = SwoViewTest;

// Checks text and number rules of the GUI by calling their functions directly, with no window. The
// error line and typed clock cases depend on their arguments alone, while the speed choice reads
// the list in the shared state, which its test refills for each case.
TEST_F(GuiRules, ErrorLinesEndInCrLfWithEveryBareLineFeedConverted) {
  struct CASE { const char* sText; const char* sWant; };
  const CASE aCase[] = {
      {"No target", "ERROR: No target\r\n"},
      {"a\nb\n", "ERROR: a\r\nb\r\n"},
      {"a\r\nb", "ERROR: a\r\nb\r\n"},
      {"", "ERROR: \r\n"},
  };
  for (const CASE& c : aCase) {
    char ac[SWOVIEW_MAX_ERROR_LINE];
    EXPECT_EQ(SWOVIEW_FormatErrorLine(ac, sizeof(ac), c.sText), strlen(c.sWant)) << c.sText;
    EXPECT_STREQ(ac, c.sWant);
  }
}

TEST_F(GuiRules, ALongErrorIsCutToTheLine) {
  // 3000 line feeds become 6000 characters, more than the buffer takes.
  std::string s(3000, '\n');  /* doubles when converted */
  char ac[SWOVIEW_MAX_ERROR_LINE];
  // The return value is the length actually stored, without the terminator, and not the length the
  // full text would have needed as with snprintf.
  EXPECT_EQ(SWOVIEW_FormatErrorLine(ac, sizeof(ac), s.c_str()), SWOVIEW_MAX_ERROR_LINE - 1u);
  EXPECT_EQ(strlen(ac), SWOVIEW_MAX_ERROR_LINE - 1u);
}

TEST_F(GuiRules, TheDialogPreselectsTheFirstSpeedNotAbove25MHz) {
  struct CASE { std::vector<uint32_t> Speeds; uint32_t Want; };
  const CASE aCase[] = {
      {{50000, 25000, 16667}, 25000},
      {{50000, 20000}, 20000},
      {{50000, 40000}, 0},  /* none fits */
      {{}, 0},
  };
  for (const CASE& c : aCase) {
    // The loop below fills just the first entries, so the reset has to clear what a longer list
    // left behind.
    SWOVIEW_ResetState();
    for (size_t i = 0; i < c.Speeds.size(); i++) {
      State().aSWOSpeedKHz[i] = c.Speeds[i];
    }
    State().aSWOSpeedKHz[SWOVIEW_NUM_SPEEDS] = 1;  /* the "-swofreq" entry is no compatible speed */
    EXPECT_EQ(SWOVIEW_PickSpeedKHz(SWOVIEW_DIALOG_MAX_KHZ), c.Want);
  }
}

TEST_F(GuiRules, ATypedClockIsDecimalOrZero) {
  struct CASE { const char* sText; uint32_t Want; };
  // Anything but a plain decimal number that fits 32 bits gives 0; blanks around it are accepted,
  // a hex prefix or trailing letters are not.
  const CASE aCase[] = {{"64000", 64000}, {" 48000 ", 48000}, {"", 0},       {"abc", 0},
                        {"0x100", 0},     {"12a", 0},         {"4294967296", 0}, {nullptr, 0}};
  for (const CASE& c : aCase) {
    EXPECT_EQ(SWOVIEW_ParseDecimalKHz(c.sText), c.Want) << (c.sText ? c.sText : "(null)");
  }
}

}  // namespace
