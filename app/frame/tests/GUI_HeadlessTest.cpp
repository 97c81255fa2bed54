/* The headless GUI services: boxes as log lines with their answers,
 * dialogs with queued answers, progress records with a cancel switch, data
 * windows as numbered handles, and calls from two threads at once. */
#include <thread>

#include "APP_FrameTestSupport.h"
#include "HEXEDIT.h"

namespace {

// Calls the GUI, progress and data-window functions the way a program does and then reads back,
// through the fixture's Gui object, what they recorded. Answers are queued before the call that
// takes them; with none queued a box gives its default and a dialog counts as cancelled. Records
// stay readable after their window or progress display was closed, which is why the tests can
// count them at the end. The last test runs the same calls on two threads at once.
struct GUI_Headless : public AppFrameTest {};

TEST_F(GUI_Headless, ABoxIsLoggedAndAnsweredByItsDefaultOrAQueuedAnswer) {
  // The cases build on each other and must keep their order. The fourth queues 0 for "Other box"
  // but shows "Erase chip", so it gets the default 1 and the answer stays queued; the fifth queues
  // nothing, shows "Other box" and takes that 0. A CheckQueued of -1 leaves the check box as it
  // was.
  struct Case {
    const char* sQueueFor;  /* null: nothing queued */
    int         Queued;
    int         CheckQueued;
    int         Answer;
    int         CheckState;
  } const aCase[] = {
      {nullptr, 0, -1, 1, 0},          /* the default */
      {"Erase chip", 0, -1, 0, 0},     /* matched by the title */
      {"whole chip", 0, 1, 0, 1},      /* matched by the text, check box ticked */
      {"Other box", 0, -1, 1, 0},      /* queued for another box: the default */
      {nullptr, 0, -1, 0, 0},          /* ... which is answered by the one queued before */
  };
  for (const Case& c : aCase) {
    if (c.sQueueFor != nullptr) {
      Gui.QueueBoxAnswer(c.sQueueFor, c.Queued, c.CheckQueued);
    }
    int Check = 0;
    // Only the fifth case appears under the other title. It is picked by its index, so a case
    // inserted before it means changing the 4.
    const char* sTitle = &c == &aCase[4] ? "Other box" : "Erase chip";
    // Answers are button numbers: 0 is "Yes", 1 is "No" and also the default, as the log lines
    // below spell out.
    int a = APP_MessageBox(sTitle, nullptr, "Erase the whole chip?", "Yes", "No", 1, "Do not ask again", &Check,
                           APP_BOX_QUESTION, -1, -1);
    EXPECT_EQ(a, c.Answer) << &c - aCase;
    EXPECT_EQ(Check, c.CheckState) << &c - aCase;
  }
  std::vector<GUI_HEADLESS::BOX> v = Gui.Boxes();
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[0].Kind, 512);
  EXPECT_EQ(v[0].CheckBox, "Do not ask again");
  EXPECT_EQ(Gui.LogLines()[0], "Box 512 [Erase chip] Erase the whole chip? {Yes / No} -> No\n");
  EXPECT_EQ(Gui.LogLines()[1], "Box 512 [Erase chip] Erase the whole chip? {Yes / No} -> Yes\n");
  // Without a title the call returns -1, without a window the default 1. Neither leaves a record,
  // so the count stays at 5.
  EXPECT_EQ(GUI_ShowCustMsgBox(Gui.Window(), nullptr, "text", "OK", nullptr, 0, nullptr, nullptr, 1024, -1, -1), -1);
  EXPECT_EQ(GUI_ShowCustMsgBox(nullptr, "t", "text", "OK", nullptr, 1, nullptr, nullptr, 1024, -1, -1), 1);
  EXPECT_EQ(Gui.Boxes().size(), 5u);
}

TEST_F(GUI_Headless, DialogsTakeQueuedAnswersOrAreCancelled) {
  char ac[64] = "/start";
  EXPECT_EQ(GUI_ShowFileDialogOpen(Gui.Window(), ac, sizeof(ac), "Open", "*.hex", nullptr), -1);
  Gui.QueueFileAnswer("/data/a.hex");
  // Open and save draw on the same queue: the first entry goes to the next open call, this one to
  // the save after it, where 100 characters meet a buffer of 64.
  Gui.QueueFileAnswer(std::string(100, 'x'));  /* does not fit the buffer: cancelled */
  EXPECT_EQ(GUI_ShowFileDialogOpen(Gui.Window(), ac, sizeof(ac), "Open", "*.hex", nullptr), 0);
  EXPECT_STREQ(ac, "/data/a.hex");
  EXPECT_EQ(GUI_ShowFileDialogSave(Gui.Window(), ac, sizeof(ac), "Save", "*.hex", nullptr), -1);
  // A cancelled dialog leaves the caller's path untouched.
  EXPECT_STREQ(ac, "/data/a.hex");
  EXPECT_EQ(GUI_ShowFileDialogSave(Gui.Window(), ac, sizeof(ac), nullptr, "*.hex", nullptr), -1);  /* no caption */
  // The cancelled first dialog was recorded too, with the start path as it stood before the second
  // call overwrote the buffer.
  EXPECT_EQ(Gui.Dialogs()[0].StartPath, "/start");

  uint32_t Addr = 0x1000, Size = 0x100;
  // Each item points at the caller's variable, so a queued answer arrives in Addr and Size in the
  // order of the items.
  EDITVALUE_ITEM aItem[] = {{0, 0xFFFFFFFF, &Addr, "Address", 1, 1}, {1, 0x10000, &Size, "Size", 1, 1}};
  // Nothing is queued yet: a result other than 0 means cancelled, and the variables keep their
  // values.
  EXPECT_NE(GUI_ShowEditValueDialog(Gui.Window(), "Range", aItem, 2), 0);
  EXPECT_EQ(Addr, 0x1000u);
  Gui.QueueValueAnswer({0x20000000, 0x400});
  EXPECT_EQ(GUI_ShowEditValueDialog(Gui.Window(), "Range", aItem, 2), 0);
  EXPECT_EQ(Addr, 0x20000000u);
  EXPECT_EQ(Size, 0x400u);
}

TEST_F(GUI_Headless, ACancelledProgressRecordSaysSo) {
  PROGRESS_INST* p = GUI_CreateProgress(Gui.Window(), "Erase", "Bank 0", 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Flags & PROGRESS_FLAG_HIDDEN, PROGRESS_FLAG_HIDDEN);  /* view mode 0 */
  PROGRESS_SetRange(p, 0, 10);
  PROGRESS_SetText(p, "Sector 1");
  EXPECT_EQ(PROGRESS_IsCanceled(p), 0);
  // The cancel takes effect once the value reaches 3: after two steps the record stands at 2 and
  // still says no, the third step turns the answer to 1.
  Gui.CancelProgress(3);
  PROGRESS_Advance(p, 1);
  PROGRESS_Advance(p, 1);
  EXPECT_EQ(PROGRESS_IsCanceled(p), 0);
  PROGRESS_Advance(p, 1);
  EXPECT_EQ(PROGRESS_IsCanceled(p), 1);
  // This only asks for the close. GUI_CloseProgress then ends the record and clears the caller's
  // pointer; the two leave separate marks, CloseRequested and Closed.
  PROGRESS_Close(p);
  GUI_CloseProgress(Gui.Window(), &p);
  EXPECT_EQ(p, nullptr);
  std::vector<GUI_HEADLESS::PROGRESS> v = Gui.Progress();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].Title, "Erase");
  EXPECT_EQ(v[0].Info, "Bank 0");
  EXPECT_EQ(v[0].Text, "Sector 1");
  EXPECT_EQ(v[0].Max, 10);
  EXPECT_EQ(v[0].Value, 3);
  EXPECT_TRUE(v[0].CloseRequested);
  EXPECT_TRUE(v[0].Closed);
  EXPECT_TRUE(v[0].Canceled);

  Gui.CancelProgress(0);  /* at once, also for records made later */
  // Set before the record is made, since its flags are checked right after creation: mode 0 gave
  // hidden above, mode 2 gives minimised.
  GUI_SetViewMode(Gui.Window(), 2);
  PROGRESS_INST* q = GUI_CreateProgress(Gui.Window(), "Program", nullptr, 0);
  EXPECT_EQ(q->Flags & PROGRESS_FLAG_MINIMIZED, PROGRESS_FLAG_MINIMIZED);
  EXPECT_EQ(PROGRESS_IsCanceled(q), 1);
  GUI_CloseProgress(Gui.Window(), &q);
  EXPECT_EQ(PROGRESS_IsCanceled(nullptr), -1);
}

TEST_F(GUI_Headless, DataWindowsAreNumberedAndTheNewestIsActive) {
  EXPECT_EQ(GUI_GetActiveDataWindow(Gui.Window()), nullptr);
  CHexEditor* a = GUI_CreateDataWindow(Gui.Window(), nullptr, "a.hex", 0, 0);
  CHexEditor* b = GUI_CreateDataWindow(Gui.Window(), nullptr, "b.hex", 1, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(GUI_GetActiveDataWindow(Gui.Window()), b);
  // A window chosen here comes before the newest one until it is closed.
  Gui.SetActiveDataWindow(a);
  EXPECT_EQ(GUI_GetActiveDataWindow(Gui.Window()), a);
  EXPECT_EQ(HEXEDIT_IsModified(a), 0);
  Gui.SetDataWindowModified(a, true);
  EXPECT_EQ(HEXEDIT_IsModified(a), 1);
  HEXEDIT_SetFilePath(a, "/img/a.hex");
  HEXEDIT_SetReadOnly(a, 1);
  HEXEDIT_NotifyDataChanged(a);
  EXPECT_EQ(Gui.DataWindows()[0].FilePath, "/img/a.hex");
  EXPECT_EQ(Gui.DataWindows()[0].ReadOnly, 1);
  EXPECT_EQ(Gui.DataWindows()[0].NumDataChanged, 1);
  GUI_CloseDataWindow(Gui.Window(), a);
  EXPECT_EQ(GUI_GetActiveDataWindow(Gui.Window()), b);  /* the newest open one again */
  // A closed handle may still be asked and answers -1 like null, which keeps it apart from 0 for
  // an open, unmodified window.
  EXPECT_EQ(HEXEDIT_IsModified(a), -1);
  EXPECT_EQ(HEXEDIT_IsModified(nullptr), -1);
  GUI_EnableDataWindowCheck(Gui.Window(), 0);
  EXPECT_FALSE(Gui.IsDataWindowCheckOn());
  // Windows are numbered from 1. Queries such as HEXEDIT_IsModified and the test's own switches on
  // Gui leave no line, so only the program's changes appear here.
  EXPECT_EQ(Gui.Calls(), (std::vector<std::string>{"CreateDataWindow 1 a.hex", "CreateDataWindow 2 b.hex",
                                                    "SetFilePath 1 /img/a.hex", "SetReadOnly 1 1",
                                                    "NotifyDataChanged 1", "CloseDataWindow 1",
                                                    "EnableDataWindowCheck 0"}));
}

TEST_F(GUI_Headless, StatusTitleAndTheRestAreStored) {
  GUI_SetStatusText(Gui.Window(), "Connected", 2);
  GUI_SetStatusText(Gui.Window(), "ignored", 4);
  GUI_SetStatusText(Gui.Window(), std::string(3000, 's').c_str(), 0);
  EXPECT_EQ(Gui.StatusText(2), "Connected");
  // 3000 characters are cut to 2047, what a buffer of 2048 bytes holds with its terminator; the
  // title below goes from 700 to 639 in the same way.
  EXPECT_EQ(Gui.StatusText(0).size(), 2047u);
  GUI_SetWindowTitle(Gui.Window(), std::string(700, 't').c_str());
  EXPECT_EQ(Gui.WindowTitle().size(), 639u);
  GUI_EnableGUI(Gui.Window(), 0);
  EXPECT_EQ(Gui.IsGUIEnabled(), 0);
  GUI_Close(Gui.Window());
  EXPECT_TRUE(Gui.IsCloseRequested());
}

TEST_F(GUI_Headless, TwoThreadsAtOnce) {
  // Each thread queues 0 for a box title of its own while the default is 1, so an answer lost or
  // taken by the other thread would show up as a 1 in the check after the join.
  auto Work = [&](int t) {
    for (int i = 0; i < 300; ++i) {
      GUI_Log(Gui.Window(), ("thread " + std::to_string(t)).c_str());
      Gui.QueueBoxAnswer("box " + std::to_string(t), 0);
      GUI_ShowCustMsgBox(Gui.Window(), ("box " + std::to_string(t)).c_str(), "text", "OK", "Cancel", 1, nullptr,
                         nullptr, 512, -1, -1);
      PROGRESS_INST* p = GUI_CreateProgress(Gui.Window(), "work", nullptr, 0);
      PROGRESS_SetRange(p, 0, 3);
      PROGRESS_Advance(p, 1);
      PROGRESS_IsCanceled(p);
      GUI_CloseProgress(Gui.Window(), &p);
      CHexEditor* w = GUI_CreateDataWindow(Gui.Window(), nullptr, "w", 0, 0);
      // The active window may belong to the other thread and may be closed between the two calls,
      // so the result is not checked.
      HEXEDIT_IsModified(GUI_GetActiveDataWindow(Gui.Window()));
      GUI_CloseDataWindow(Gui.Window(), w);
      GUI_SetStatusText(Gui.Window(), "busy", t);
      Gui.LogLines();
    }
  };
  std::thread Other(Work, 1);
  // The test's own thread is the second worker: 2 times 300 rounds give the 600 records expected
  // of each kind.
  Work(0);
  Other.join();
  EXPECT_EQ(Gui.Boxes().size(), 600u);
  for (const GUI_HEADLESS::BOX& b : Gui.Boxes()) {
    EXPECT_EQ(b.Answer, 0);  /* every box found the answer queued for it */
  }
  EXPECT_EQ(Gui.Progress().size(), 600u);
  EXPECT_EQ(Gui.DataWindows().size(), 600u);
}

}  // namespace
