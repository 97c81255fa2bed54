/*
 * The project information tree on crafted records sent from a thread: bank
 * groups (collapsed, disabled), module lists, interface rows, host texts,
 * core ID, RAM, and no record.
 */
#include <QLabel>

#include "PARVIWIN_TestSupport.h"
#include "ProjInfoTree.h"

namespace {

// Feeds hand-made records to the tree of a real main window and reads the rows back as text. Start
// opens the sample project first; each Send then replaces what the tree shows with the test's
// record.
class ProjTreeTest : public ParviWindowTest {
protected:
  std::unique_ptr<APP_PROJECT_INFO> Info() {
    std::unique_ptr<APP_PROJECT_INFO> p(new APP_PROJECT_INFO);
    // Zeroing gives every field not set below a known value: banks are enabled, names are empty,
    // and neither the core ID check nor the JTAG chain is on.
    std::memset(p.get(), 0, sizeof(*p));
    p->IsOpen = 1;
    p->Jtag.TargetIF = 1;
    p->Jtag.Speed0 = 4000;
    p->Jtag.Speed1 = 12000;
    p->Flash.NumBanks = 1;
    p->Cpu.RAMAddr = 0x20000000;
    p->Cpu.RAMSize = 0x10000;
    std::strcpy(p->acCoreName, "Cortex-M4");
    std::strcpy(p->acDisplayName, "Sim SIM-CM4F");
    std::strcpy(p->acManufacturer, "Sim");
    std::strcpy(p->acBaseName, "board");
    return p;
  }
  // The record is passed by pointer to another thread and must live until Join returns; settle()
  // then lets the GUI thread show it. A failed ASSERT here leaves only Send, so the calling test
  // goes on.
  void Send(const APP_PROJECT_INFO* p) {
    guitest::TestThread t([&] { GUI_UpdateProjectInfo(pWin->Handle(), p, sizeof(*p)); });
    ASSERT_TRUE(t.Join());
    guitest::settle();
  }
  ProjInfoTree* Tree() const { return pWin->GetProjInfoTree(); }
  // Group 0 holds the project rows, 1 the target interface and 2 the MCU; bank groups start at
  // GetFirstBankGroup().
  QString V(int Group, const char* s) const { return Tree()->ValueOf(Group, s); }
};

TEST_F(ProjTreeTest, BanksGroupsAndTheirStates) {
  Start({"-openprj", Project()});
  auto p = Info();
  p->Flash.NumBanks = 3;
  for (int b = 0; b < 3; ++b) {
    p->Flash.aBanks[b].IsInternal = 1;
    // Gives bases 0, 0x1000 and 0x2000, so bank 2's row can be told from its neighbours'.
    p->Flash.aBanks[b].BaseAddr = 0x1000 * b;
    std::strcpy(p->Flash.aBanks[b].LoaderName, "Default");
    p->aBank[b].Size = 0x4000;
  }
  // Only bank 0 gets a name. Bank 2 keeps the empty one and falls back to its number, "Flash bank
  // 2".
  std::strcpy(p->Flash.aBanks[0].BankName, "Boot");
  p->Flash.aBanks[1].Disabled = 1;
  Send(p.get());
  int First = Tree()->GetFirstBankGroup();
  for (int b = 0; b < 3; ++b) {
    QTreeWidgetItem* g = Tree()->GetGroup(First + b);
    EXPECT_FALSE(g->isHidden()) << b;
    EXPECT_FALSE(g->isExpanded()) << b;
  }
  // The group after the last bank exists but is hidden: with NumBanks 3, offsets 0 to 2 are shown.
  EXPECT_TRUE(Tree()->GetGroup(First + 3)->isHidden());
  EXPECT_EQ(Tree()->GetGroup(First)->text(0), QStringLiteral("Boot"));
  EXPECT_EQ(Tree()->GetGroup(First + 2)->text(0), QStringLiteral("Flash bank 2"));
  EXPECT_EQ(Tree()->GetBankLabel(1)->text(), QStringLiteral("(disabled)"));
  EXPECT_TRUE(Tree()->GetGroup(First + 1)->isDisabled());
  EXPECT_FALSE(Tree()->GetGroup(First + 1)->flags() & Qt::ItemIsSelectable);
  EXPECT_TRUE(Tree()->GetGroup(First)->flags() & Qt::ItemIsSelectable);
  EXPECT_EQ(V(First + 2, "Type"), QStringLiteral("Internal bank 2"));
  EXPECT_EQ(V(First + 2, "Base address"), QStringLiteral("0x2000"));
  EXPECT_EQ(V(First + 2, "Loader"), QStringLiteral("Default"));
}

TEST_F(ProjTreeTest, TheValuesOfTheRows) {
  Start({"-openprj", Project()});
  auto p = Info();
  p->General.UseATEModuleSelection = 1;
  // Twelve selected modules are enough to break the list into two lines, the second beginning with
  // 11.
  for (int i = 0; i < 12; ++i) {
    p->General.aATEModuleSel[i] = 1;
  }
  p->Cpu.CheckCoreID = 1;
  p->Cpu.CoreID = 0x2BA01477;
  Send(p.get());
  EXPECT_EQ(V(0, "Project name"), QStringLiteral("board"));
  QStringList Lines = V(0, "Vorder modules").split(QLatin1Char('\n'));
  ASSERT_EQ(Lines.size(), 2);
  EXPECT_TRUE(Lines[1].startsWith(QStringLiteral("11"))) << Lines[1].toStdString();
  EXPECT_EQ(V(1, "Type"), QStringLiteral("SWD"));
  EXPECT_EQ(V(1, "Init. speed"), QStringLiteral("4000 kHz"));
  EXPECT_EQ(V(1, "Speed"), QStringLiteral("12000 kHz"));
  // TargetIF is 1 (SWD) here, so the rows for the JTAG chain have no value.
  EXPECT_TRUE(V(1, "TAP number").isEmpty());
  EXPECT_TRUE(V(1, "JTAG scan chain").isEmpty());
  EXPECT_EQ(V(2, "MCU"), QStringLiteral("Sim SIM-CM4F"));
  EXPECT_EQ(V(2, "Check core ID"), QStringLiteral("Yes (0x2BA01477)"));
  EXPECT_TRUE(V(2, "Use target RAM").endsWith(QStringLiteral(" @ 0x20000000"))) << V(2, "Use target RAM").toStdString();
  struct {
    uint32_t Mode;
    const char* sWant;
  } aHost[] = {{0, "USB [Device 2]"}, {1, "USB [SN 123456]"}, {2, "TCP/IP [Host 'lab-probe']"}, {7, "???"}};
  for (const auto& h : aHost) {
    // Port, serial number and host name are all filled in on each pass, so the mode alone decides
    // which one appears.
    p->General.ConnectMode = h.Mode;
    p->General.USBPort = 2;
    p->General.USBSerialNo = 123456;
    std::strcpy(p->General.HostName, "lab-probe");
    Send(p.get());
    EXPECT_EQ(V(0, "Host connection"), QString::fromLatin1(h.sWant));
  }
  /* a JTAG project with a chain set up */
  p->Jtag.TargetIF = 0;
  // With TargetIF 0 and MultipleTargets set, the chain rows are filled: TAP_Number 2 shows as "2",
  // and IRLen 9 appears under "IRPre".
  p->Jtag.Chain.MultipleTargets = 1;
  p->Jtag.Chain.TAP_Number = 2;
  p->Jtag.Chain.IRLen = 9;
  Send(p.get());
  EXPECT_EQ(V(1, "TAP number"), QStringLiteral("2"));
  EXPECT_EQ(V(1, "IRPre"), QStringLiteral("9"));
}

TEST_F(ProjTreeTest, NoRecordMeansADisabledEmptyTree) {
  Start({"-openprj", Project()});
  auto p = Info();
  // An open record goes first to show the tree enabled. Then only IsOpen changes, so the names and
  // banks still in the record must not keep any group visible.
  Send(p.get());
  EXPECT_TRUE(Tree()->isEnabled());
  p->IsOpen = 0;
  Send(p.get());
  EXPECT_FALSE(Tree()->isEnabled());
  for (int i = 0; i < Tree()->topLevelItemCount(); ++i) {
    EXPECT_TRUE(Tree()->GetGroup(i)->isHidden()) << i;
  }
}

}  // namespace
