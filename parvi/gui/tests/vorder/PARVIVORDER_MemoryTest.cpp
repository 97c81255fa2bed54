/*
 * The Vorder file dialog when the heap refuses a block: a request, the job
 * record of its post, a name list, the kept selection, a bigger entry
 * buffer and the first one. Each refused action does nothing (the
 * programmer's folder and the PC folder are the witnesses) and frees what
 * it had (LeakSanitizer at the end of the case); a refused buffer shows the
 * entries it has room for. Every case names the block that failed by its
 * size in the heap's message, so a failure taken by another allocation
 * shows as such.
 */
#include <cstring>
#include <functional>
#include <mutex>

#include <QDir>

#include "APP_JOBS.h"
#include "PARVIVORDER_TestSupport.h"
#include "SYS_MEM.h"

namespace {

using guitest::ModalAnswerer;

/* Keeps the heap's messages (any thread) instead of showing them. */
class HeapMessages {
public:
  HeapMessages() { m_pfOld = SYS_SetMessageBoxHandler(_Keep); }
  ~HeapMessages() {
    SYS_TEST_FailAllocations(0);
    SYS_SetMessageBoxHandler(m_pfOld);
    std::lock_guard<std::mutex> G(_Lock);
    _Texts.clear();
  }
  size_t Count() {
    std::lock_guard<std::mutex> G(_Lock);
    return _Texts.size();
  }
  /* The texts seen since the last call. */
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> G(_Lock);
    std::vector<std::string> v;
    v.swap(_Texts);
    return v;
  }

private:
  static int _Keep(const char* sText, const char* sTitle, uint32_t Flags) {
    (void)sTitle;
    (void)Flags;
    std::lock_guard<std::mutex> G(_Lock);
    _Texts.push_back(sText != nullptr ? sText : "");
    return SYS_IDOK;
  }
  static std::mutex _Lock;
  static std::vector<std::string> _Texts;
  SYS_MESSAGEBOX_HANDLER* m_pfOld;
};
std::mutex HeapMessages::_Lock;
std::vector<std::string> HeapMessages::_Texts;

std::string _Refused(uint32_t Size) {
  char ac[64];
  std::snprintf(ac, sizeof(ac), "Failed to allocate 0x%08X bytes of memory!", Size);
  return ac;
}

const uint32_t kRequest = (uint32_t)sizeof(VORDERFILE_REQUEST);
const uint32_t kEntry = (uint32_t)sizeof(VORDERFILE_ENTRY);

QString g_sPcFolder;
QString _Chooser(int, QWidget*, const QString&, const QString&, const QString&, QString*, QFileDialog::Options) {
  return g_sPcFolder;
}

class VorderMemoryTest : public VorderDialogTest {
protected:
  HeapMessages Heap;

  /* Fails the allocation after NumPasses good ones while pfAct runs. */
  static void Refusing(uint32_t NumPasses, const std::function<void()>& pfAct) {
    SYS_TEST_FailAllocationsAfter(NumPasses, 1);
    pfAct();
    SYS_TEST_FailAllocations(0);
  }
  void ClickHeader(int Section) const {
    QHeaderView* p = Tbl()->horizontalHeader();
    QTest::mouseClick(p->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(p->sectionViewportPosition(Section) + 5, 5));
  }
};

/* Each action with one of its blocks refused: nothing changes anywhere,
 * and the dialog goes on working. */
TEST_F(VorderMemoryTest, ARefusedRequestOrNameListDoesNothing) {
  Tree();
  Open();
  const std::string sPc = P("pc");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(sPc)));
  g_sPcFolder = QString::fromStdString(sPc);
  QTUTIL_TEST_SetFileDialogHook(_Chooser);
  const std::string sDrop = P("drop.bin");
  TestWriteFile(sDrop, "dropped");
  Put("late.txt", "made after the first listing");
  struct CASE {
    const char* sWhat;
    std::vector<std::string> aSel;
    uint32_t NumPasses;
    uint32_t FailedSize;
    std::function<void()> pfAct;
    std::function<void()> pfCheck;
  } aCase[] = {
      {"refresh: the request", {}, 0, kRequest, [&] { QTest::keyClick(Tbl(), Qt::Key_F5); },
       [&] { EXPECT_LT(RowOf("late.txt"), 0); }},
      {"refresh: the job record of the post", {}, 1, (uint32_t)sizeof(APP_JOB),
       [&] {
         BoxCloser Boxes;
         QTest::keyClick(Tbl(), Qt::Key_F5);
              },
       [&] { EXPECT_LT(RowOf("late.txt"), 0); }},
      {"delete: the name list", {"A.TXT"}, 0, 6,
       [&] {
         ModalAnswerer Ask([&](QWidget* w) { guitest::clickButtonByText(w, "Yes"); },
                           ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
         QTest::keyClick(Tbl(), Qt::Key_Delete);
         EXPECT_FALSE(Ask.answered()) << "no question without the names";
       },
       [&] { EXPECT_TRUE(Exists("A.TXT")); }},
      {"delete: the request after Yes", {"A.TXT"}, 2, kRequest,  /* the names, the question's text */
       [&] {
         ModalAnswerer Ask([&](QWidget* w) { guitest::clickButtonByText(w, "Yes"); },
                           ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
         QTest::keyClick(Tbl(), Qt::Key_Delete);
         EXPECT_TRUE(Ask.answered());
       },
       [&] { EXPECT_TRUE(Exists("A.TXT")); }},
      {"rename: the request", {"x.bin"}, 0, kRequest,
       [&] {
         ModalAnswerer Name([](QWidget* w) { w->close(); }, ModalAnswerer::ByTitle("Rename 'x.bin'"));
         QTest::keyClick(Tbl(), Qt::Key_F2);
         EXPECT_FALSE(Name.answered()) << "no name asked without a request";
       },
       [&] { EXPECT_TRUE(Exists("x.bin")); }},
      {"new folder: the request", {}, 0, kRequest,
       [&] {
         std::unique_ptr<ModalAnswerer> pName(NameAnswer("New folder", "Fresh"));
         pDlg->GetAction("New folder")->trigger();
         EXPECT_TRUE(pName->answered());
       },
       [&] { EXPECT_FALSE(Exists("Fresh")); }},
      {"transfer to PC: the request", {"x.bin"}, 0, kRequest,
       [&] { QTest::mouseClick(pDlg->GetTransferButton(), Qt::LeftButton); },
       [&] { EXPECT_TRUE(QDir(g_sPcFolder).isEmpty()); }},
      {"transfer to PC: the name list", {"x.bin"}, 1, 6,
       [&] { QTest::mouseClick(pDlg->GetTransferButton(), Qt::LeftButton); },
       [&] { EXPECT_TRUE(QDir(g_sPcFolder).isEmpty()); }},
      {"drop: the request", {}, 0, kRequest,
       [&] { DropUrls({QUrl::fromLocalFile(QString::fromStdString(sDrop))}, RowPoint(RowOf("LOG"))); },
       [&] { EXPECT_FALSE(Exists("LOG/drop.bin")); }},
      {"drop: the name list", {}, 1, (uint32_t)sDrop.size() + 1,
       [&] { DropUrls({QUrl::fromLocalFile(QString::fromStdString(sDrop))}, RowPoint(RowOf("LOG"))); },
       [&] { EXPECT_FALSE(Exists("LOG/drop.bin")); }},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    Select(c.aSel);
    Activate();
    Heap.Take();
    Refusing(c.NumPasses, c.pfAct);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Heap.Take(), std::vector<std::string>{_Refused(c.FailedSize)});
    c.pfCheck();
  }
  QTUTIL_TEST_SetFileDialogHook(nullptr);
  /* nothing was left behind, and every action works again */
  Key(Qt::Key_F5);
  EXPECT_GE(RowOf("late.txt"), 0);
  EXPECT_TRUE(Heap.Take().empty());
  DropUrls({QUrl::fromLocalFile(QString::fromStdString(sDrop))}, RowPoint(RowOf("LOG")));
  EXPECT_EQ(TestReadFile(Fs("LOG/drop.bin")), "dropped");
}

/* A header click whose selection memory is refused sorts and keeps
 * nothing selected; the next click keeps the selection again. */
TEST_F(VorderMemoryTest, ARefusedSelectionMemorySortsWithoutTheSelection) {
  Tree();
  Open();
  Select({"x.bin", "README"});
  Activate();
  Refusing(0, [&] { ClickHeader(0); });
  EXPECT_EQ(Heap.Take(), std::vector<std::string>{_Refused(4 * kEntry)});
  EXPECT_EQ(pDlg->GetSortKey(), 0);
  EXPECT_LT(RowOf("README"), RowOf("x.bin"));
  EXPECT_TRUE(Selected().empty());
  Select({"x.bin", "README"});
  ClickHeader(0);
  EXPECT_GT(RowOf("README"), RowOf("x.bin"));
  EXPECT_EQ(Selected(), (std::vector<std::string>{"x.bin", "README"}));
}

/* The bigger buffer of a 40-file folder refused on the worker: the 16
 * entries read are shown; the next listing grows the buffer. */
TEST_F(VorderMemoryTest, ARefusedBiggerBufferShowsTheEntriesRead) {
  Many("many40", 40);
  Open();
  {
    guitest::WorkerGate Gate;
    ASSERT_TRUE(Gate.Posted());
    TypePathNoWait("many40");  /* request and job record made here */
    SYS_TEST_FailAllocations(1);
    Gate.Open();
    EXPECT_TRUE(guitest::tryUntil([&] { return Heap.Count() > 0; }, kWaitMs));  /* taken on the worker */
    SYS_TEST_FailAllocations(0);
  }
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Heap.Take(), std::vector<std::string>{_Refused(80 * kEntry)});
  EXPECT_EQ(Names().size(), 16u);
  EXPECT_EQ(pDlg->GetMaxEntries(), 16u);
  Key(Qt::Key_F5);
  EXPECT_EQ(Names().size(), 40u);
  EXPECT_EQ(pDlg->GetMaxEntries(), 80u);
}

/* Without its first buffer the dialog lists into a buffer of the size the
 * programmer reports. */
TEST_F(VorderMemoryTest, ARefusedFirstBufferGrowsOnTheFirstListing) {
  Tree();
  StartWith(kNamed);
  Refusing(1, [&] { pDlg = new VorderFileDialog(pWin, GUI_OnVorderFileAction); });  /* after the Lock */
  pDlg->show();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Heap.Take(), std::vector<std::string>{_Refused(VORDERFILE_START_ENTRIES * kEntry)});
  EXPECT_EQ(Names().size(), 7u);
  EXPECT_EQ(pDlg->GetMaxEntries(), 14u);
}

}  // namespace
