/* The read job's two writers into the kit's real views: the demultiplexer
 * feeds the terminal views, the whole chunk goes to "All Terminals"; a
 * switch split across two reads switches in both. */
#include <memory>
#include <string>
#include <vector>

#include "CUSTTEXTVIEW.h"
#include "CustTextView.h"
#include "GUITEST.h"
#include "QVIEW_JOBS.h"
#include "QVIEWGUI_TestBench.h"

namespace {

using qvgui_test::Lines;

TEST(QvRealViews, ASplitSwitchSwitchesTheTerminalsAndAllTerminals) {
  std::vector<std::unique_ptr<CustTextView>> apView;
  for (int i = 0; i < QVIEW_NUM_TERMINALS; ++i) {
    CUSTTEXTVIEW_CONFIG Config = {"Terminal", CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE, 1000, 0};
    apView.emplace_back(new CustTextView(nullptr, &Config));
    QVIEW_State.apView[i] = apView.back().get();
  }
  CUSTTEXTVIEW_CONFIG AllConfig = {"All Terminals", CUSTTEXTVIEW_MODE_TERMINAL, CUSTTEXTVIEW_SCHEME_WHITE, 1000, 0};
  std::unique_ptr<CustTextView> pAll(new CustTextView(nullptr, &AllConfig));
  QVIEW_State.CurrentTerminal = 0;
  QVIEW_State.PendingSwitch = 0;
  const std::vector<std::string> aChunk = {"ab\xff", "3cd\n", std::string("\xff" "0e\0f\n", 6)};
  guitest::TestThread Reader([&] {
    for (const std::string& s : aChunk) {
      QVIEW_SplitTerminals(reinterpret_cast<const uint8_t*>(s.data()), (uint32_t)s.size());
      CUSTTEXTVIEW_AddTextAsyncLen(pAll.get(), s.data(), (uint32_t)s.size());
    }
  });
  ASSERT_TRUE(Reader.Join());
  guitest::settle();
  EXPECT_EQ(Lines(apView[0].get()), (std::vector<std::string>{"abef"}));
  EXPECT_EQ(Lines(apView[3].get()), (std::vector<std::string>{"cd"}));
  EXPECT_EQ(Lines(pAll.get()), (std::vector<std::string>{"00> ab", "03> cd", "00> ef"}));
  for (int i = 0; i < QVIEW_NUM_TERMINALS; ++i) {
    QVIEW_State.apView[i] = nullptr;
  }
}

}  // namespace
