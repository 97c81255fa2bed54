/*
 * The symbol tree built from the fixture in each debug format: paths,
 * sample types, the node budget, the depth limit, file nodes, and the
 * bit-field values read back from the file's initial data.
 */
#include "ELF.h"
#include "TESTSUPPORT.h"
#include "VIZ_ENGINE.h"
#include "VIZ_GUI.h"
#include "VIZ_SELECTION.h"
#include "VIZ_SYMBOLS.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct TREE {
  VIZ_NODE*                          pRoot = nullptr;
  ELF_FILE*                          pElf = nullptr;
  std::map<std::string, VIZ_NODE*>   Path;      // first node of each path
  std::vector<VIZ_NODE*>             Files;
  std::vector<std::string>           Warnings;
  uint32_t                           MaxDepth = 0;
  ~TREE() {
    VIZ_FreeTree(pRoot);
    ELF_Close(pElf);
  }
};

void _Warning(void* pContext, const char* sText) { static_cast<TREE*>(pContext)->Warnings.push_back(sText); }

void _Index(TREE* t, VIZ_NODE* p, uint32_t Depth) {
  for (; p != nullptr; p = p->pNextSibling) {
    if (p->IsFileNode) t->Files.push_back(p);
    if (p->NameWithParents != nullptr) t->Path.emplace(p->NameWithParents, p);
    if (Depth > t->MaxDepth) t->MaxDepth = Depth;
    _Index(t, p->pFirstChild, Depth + 1);
  }
}

std::string _Fixture(const char* sVariant) {
  return std::string(ZELVO_BINARY_DIR) + "/vistrel/fixtures/tree_" + sVariant + ".elf";
}

void _Build(TREE* t, const char* sVariant) {
  t->pElf = ELF_Open(_Fixture(sVariant).c_str(), 1);
  ASSERT_NE(t->pElf, nullptr) << _Fixture(sVariant);
  VIZ_BUILD_HOOKS Hooks = {};
  Hooks.pfWarning = _Warning;
  Hooks.pContext = t;
  VIZ_BUILD_STATS Stats = {};
  ASSERT_EQ(VIZ_BuildTree(t->pElf, &t->pRoot, &Stats, &Hooks), 0);
  _Index(t, t->pRoot, 0);
}

// The initial bytes of the file at a target address (little endian).
uint64_t _Read(ELF_FILE* pElf, uint32_t Address, uint32_t Size) {
  for (uint32_t i = 0; i < ELF_GetNumSections(pElf); i++) {
    const ELF_SECTION* s = ELF_GetSection(pElf, i);
    const uint8_t*     d = ELF_GetSectionData(pElf, i);
    if (s == nullptr || d == nullptr || s->sh_addr == 0) continue;
    if (Address >= s->sh_addr && Address + Size <= s->sh_addr + s->sh_size) {
      uint64_t v = 0;
      for (uint32_t k = 0; k < Size; k++) v |= (uint64_t)d[Address - s->sh_addr + k] << (8 * k);
      return v;
    }
  }
  ADD_FAILURE() << "no initial data at " << Address;
  return 0;
}

class SymbolTree : public ::testing::TestWithParam<const char*> {};

TEST_P(SymbolTree, PathsTypesAndBudget) {
  TREE t;
  _Build(&t, GetParam());
  if (HasFailure()) return;
  struct ROW {
    const char* sPath;
    int         TypeID;
    uint32_t    Size;
  } const aRow[] = {
      {"s.a[2].x", 11, 2},          {"s.a[2].y", 11, 2},       {"s.<Anonymous>.f", 1, 4},
      {"s.<Anonymous>.u", 8, 4},    {"s.n", 12, 4},            {"gU8", 6, 1},
      {"gFlag", 5, 1},              {"gF", 1, 4},              {"gD", 2, 8},
      {"gS64", 13, 8},              {"gU64", 9, 8},            {"gNotFloat", 8, 4},
      {"g2D[1][2]", 11, 2},         {"gB.big", 9, 8},          {"gOther", 12, 4},
      {"s", 0, 0},                  {"gLong[29999]", 6, 1},
  };
  for (const ROW& r : aRow) {
    auto it = t.Path.find(r.sPath);
    ASSERT_NE(it, t.Path.end()) << r.sPath;
    EXPECT_EQ(it->second->TypeID, r.TypeID) << r.sPath;
    if (r.Size != 0) {
      EXPECT_EQ(it->second->Size, r.Size) << r.sPath;
    }
  }
  EXPECT_EQ(t.Path.count("gLong[30000]"), 0u);
  EXPECT_EQ(t.Path.count("gAtZero"), 0u);
  EXPECT_EQ(t.Path.at("s.a[2].x")->Address, t.Path.at("s")->Address + 4 + 2 * 4);
  EXPECT_EQ(t.Path.at("g2D[1][2]")->Address, t.Path.at("g2D")->Address + 10);
  EXPECT_EQ(t.Path.at("s")->IsClassified, 0);
  EXPECT_EQ(t.Path.at("s")->pFirstChild->IsClassified, 1);
  EXPECT_EQ(t.Path.at("gU8")->MaxValue, 255);

  // 30000 element nodes over both dimensions of the huge array, and one warning.
  uint32_t nHuge = 0;
  for (auto& kv : t.Path) {
    if (kv.first.rfind("gHuge[", 0) == 0) nHuge++;
  }
  EXPECT_EQ(nHuge, 30000u);
  int nWarn = 0;
  for (auto& w : t.Warnings) {
    if (w == "Array gHuge: only the first 30000 elements are shown.") nWarn++;
  }
  EXPECT_EQ(nWarn, 1);

  // The 40-level type stops at the depth limit (file node + 33 levels).
  EXPECT_LE(t.MaxDepth, 34u);
  EXPECT_EQ(t.Path.count("gDeep.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.in.leaf"), 0u);

  // A second unit of tree.c follows tree2.c: three file nodes.
  ASSERT_EQ(t.Files.size(), 3u);
  EXPECT_STREQ(t.Files[0]->File, t.Files[2]->File);
  EXPECT_STRNE(t.Files[0]->File, t.Files[1]->File);
}

TEST_P(SymbolTree, BitFieldsReadTheirOwnBits) {
  TREE t;
  _Build(&t, GetParam());
  if (HasFailure()) return;
  struct {
    const char* sPath;
    uint64_t    Value;
  } const aField[] = {{"gB.a", 0x5}, {"gB.b", 0x1abcdef}, {"gB.c", 0x12345678ab}, {"gB.d", 0xdeadbeef}};
  for (auto& f : aField) {
    const VIZ_NODE* p = t.Path.at(f.sPath);
    ASSERT_GE(p->Size, 1u);
    ASSERT_LE(p->Size, 8u);
    uint64_t Raw = _Read(t.pElf, p->Address, p->Size);
    uint64_t Mask = p->BitSize >= 64 ? ~0ull : ((1ull << p->BitSize) - 1);
    if (p->TypeID != 14) {
      // clang describes a field that fills its whole unit as a plain member.
      EXPECT_EQ(p->BitSize, 0u) << f.sPath;
      Mask = p->Size >= 8 ? ~0ull : ((1ull << (8 * p->Size)) - 1);
    }
    EXPECT_EQ((Raw >> p->BitOffset) & Mask, f.Value) << f.sPath << " at " << p->Address;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SymbolTree, ::testing::Values("gcc4", "gcc5", "clang5"));

// Every leaf of the tree of each fixture against gdb: the tree fixtures and
// the symbol database's C and C++ fixtures (base classes among them).
class SymbolTreeGdb : public ::testing::TestWithParam<const char*> {};

TEST_P(SymbolTreeGdb, EveryLeafEqualsGdb) {
  std::string sElf = std::string(ZELVO_BINARY_DIR) + "/vistrel/" + GetParam() + ".elf";
  std::string sOut;
  int Exit = TestRunCommand(std::string("python3 " VIZ_TEST_DIR "/gdb_tree.py " ZELVO_BIN_DIR "/vzsymdump ") + sElf, &sOut);
  EXPECT_EQ(Exit, 0) << sOut;
  EXPECT_NE(sOut.find("checked "), std::string::npos) << sOut;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SymbolTreeGdb,
                         ::testing::Values("fixtures/tree_gcc4", "fixtures/tree_gcc5", "fixtures/tree_clang5",
                                           "symbols/fixtures/dwarf4", "symbols/fixtures/dwarf5",
                                           "symbols/fixtures/clang5"));

TEST(SymbolNode, ScaleSteps) {
  VIZ_NODE* p = VIZ_NewNode();
  ASSERT_NE(p, nullptr);
  std::vector<uint32_t> Walk;
  for (int i = 0; i < 10; i++) {
    VIZ_NODE_ScaleUp(p, p->YResolution + 1 < 60 ? p->YResolution + 1 : 60);
    Walk.push_back(p->YResolution);
    if (p->YResolution >= 60) break;
  }
  EXPECT_EQ(Walk, (std::vector<uint32_t>{2, 5, 10, 20, 50, 100}));
  p->YResolution = 20;
  VIZ_NODE_ScaleUp(p, 21);
  EXPECT_EQ(p->YResolution, 50u);
  VIZ_NODE_ScaleDown(p, 49);  // one step: 50 -> 20
  EXPECT_EQ(p->YResolution, 20u);
  p->YResolution = 50;
  VIZ_NODE_ScaleDown(p, 19);  // 50 -> 20 -> 10
  EXPECT_EQ(p->YResolution, 10u);
  VIZ_NODE_ScaleDown(p, 0);
  EXPECT_EQ(p->YResolution, 1u);
  p->YResolution = 1500000000;
  VIZ_NODE_ScaleUp(p, 0xFFFFFFFFu);
  EXPECT_EQ(p->YResolution, 2000000000u);
  p->YResolution = 40;
  VIZ_NODE_ScaleDown(p, 39);
  EXPECT_EQ(p->YResolution, 20u);
  VIZ_FreeNode(p);
}

TEST(SymbolNode, SelectionCountsFlagsAndCurrentMark) {
  VIZ_NODE* pFile = VIZ_NewNode();  // the tree owns A and B
  pFile->IsFileNode = 1;
  VIZ_NODE* pA = VIZ_AddChild(pFile);
  VIZ_NODE* pB = VIZ_AddChild(pFile);
  VIZ_ClearSelected();
  VIZ_TakeSelectionChanged();
  EXPECT_EQ(VIZ_AddSelected(pA), 0);
  EXPECT_EQ(VIZ_AddSelected(pB), 0);
  EXPECT_EQ(VIZ_GetSelectedCount(), 2u);
  EXPECT_EQ(VIZ_TakeSelectionChanged(), 1);
  EXPECT_EQ(VIZ_TakeSelectionChanged(), 0);
  VIZ_SetCurrentSymbol(pA);
  VIZ_SetCurrentSymbol(pB);
  EXPECT_EQ(pA->IsCurrent, 0);
  EXPECT_EQ(pB->IsCurrent, 1);
  pB->pTableItem = pB;
  EXPECT_EQ(VIZ_RemoveSelected(pB), 0);
  EXPECT_EQ(pB->IsCurrent, 0);
  EXPECT_EQ(pB->pTableItem, nullptr);
  EXPECT_EQ(VIZ_RemoveSelected(pB), -1);
  EXPECT_EQ(VIZ_GetSelected()->pNode, pA);
  EXPECT_EQ(VIZ_GetSelectedCount(), 1u);
  EXPECT_EQ(VIZ_AddSelected(VIZ_NewNode()), 0);  // a node of no tree: the list owns it (LSan sees it freed)
  VIZ_ClearSelected();
  EXPECT_EQ(VIZ_GetSelectedCount(), 0u);
  VIZ_FreeTree(pFile);

  // channel symbols of a plain Quorl session: built into a list, installed, owned by it
  VIZ_SEL_ITEM* pList = nullptr;
  VIZ_NODE*     pC = VIZ_AddChannelSymbol(&pList, 2, VIZ_TYPE_S16, 1, "Speed");
  ASSERT_NE(pC, nullptr);
  ASSERT_NE(VIZ_AddChannelSymbol(&pList, 4, VIZ_TYPE_F32, 1, "Load"), nullptr);
  EXPECT_EQ(VIZ_AddChannelSymbol(&pList, 4, 15, 1, "Bad"), nullptr);
  EXPECT_STREQ(pC->NameWithParents, "Speed");
  EXPECT_EQ(pC->MaxValue, 32767.0);
  EXPECT_EQ(pC->IsClassified, 1);
  GUI_InstallSymbols(nullptr, nullptr, pList, 0);  // no GUI: installed at once
  EXPECT_EQ(VIZ_GetSelectedCount(), 2u);
  VIZ_ClearSymbols();
  EXPECT_EQ(VIZ_GetSelectedCount(), 0u);
}

}  // namespace
