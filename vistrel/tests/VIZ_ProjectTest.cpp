/*
 * The project: small hand-written files that each show one rule of the
 * reader, a full save checked by xmllint and Python's XML reader and read
 * back field for field (also written under a German desktop), and the life
 * cycle through the project jobs on the real worker.
 */
#include "VIZ_TestSupport.h"

#include <locale.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "SETUP.h"
#include "VIZ_ENGINE.h"
#include "VIZ_JOBS_Internal.h"
#include "VIZ_PROJECT.h"
#include "VIZ_PROJECTFILE.h"
#include "VIZ_SELECTION.h"
#include "VIZ_VIEW.h"

// Checks the project reader and writer from both sides. For reading, small builders put XML text
// together, a test writes it to its folder, and PROJ_ReadFile's result, boxes and nodes are
// compared with a table row. For saving, one builder fills a project that is saved on the worker
// and built again as the expected value after reading back. The tests that call the reader
// directly need no worker; the others call StartSim, then StartWorker, and wait for each job
// before looking at its effect. Symbol lists from the reader are released with VIZ_FreeSymbols.
class VizProject : public VizTest {
public:
  // Binary mode keeps the bytes as they are for exact comparisons. A file that cannot be opened
  // gives an empty string, so a caller comparing two files should know that one of them has
  // content.
  std::string Slurp(const std::string& sPath) {
    std::ifstream f(sPath, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // Writes the full length of the string, embedded NUL bytes included. The stream closes on
  // return, so a reader called next sees the whole file.
  void Write(const std::string& sPath, const std::string& sText) {
    std::ofstream f(sPath, std::ios::binary);
    f << sText;
  }
  /* Runs on the worker and waits. */
  void OnWorker(std::function<void()> Fn) { ASSERT_TRUE(TestWorkerWait(TestWorkerRun(std::move(Fn)))); }
};

namespace {

using ATTRS = std::vector<std::pair<std::string, std::string>>;

// Values go in unescaped. A caller that wants valid XML writes the entities itself, as in "lab
// &amp;amp; co", and a caller testing bad references can pass them through.
std::string _Element(const std::string& sName, const ATTRS& a) {
  std::string s = "<" + sName;
  for (const auto& kv : a) s += " " + kv.first + "=\"" + kv.second + "\"";
  return s + "/>";
}

// A symbol's attributes with changes: "Key=Value" sets (or adds), "-Key" removes.
std::string _Symbol(const std::string& sName, std::vector<std::string> Changes = {}) {
  // These defaults read without any box. NameWithParents is left out on purpose of the "complete"
  // case, which expects it to fall back to the name, and the colour 255, 0, 0 comes back as
  // 0xFFFF0000.
  ATTRS a = {{"Name", sName},         {"Address", "0x20000010"}, {"Type", "int"},         {"TypeID", "12"},
             {"Size", "4"},           {"GraphColorRed", "255"},  {"GraphColorGreen", "0"}, {"GraphColorBlue", "0"},
             {"ShowInGraph", "1"},    {"YOffset", "0"},          {"IsAutoConfig", "1"},   {"YResolution", "1"},
             {"MaxValue", "2147483647"}, {"File", "a.c"}};
  for (const std::string& c : Changes) {
    if (c[0] == '-') {
      // A key occurs once in the list, so the entry that slides into the gap after an erase needs
      // no look.
      for (size_t i = 0; i < a.size(); i++) {
        if (a[i].first == c.substr(1)) a.erase(a.begin() + (long)i);
      }
      continue;
    }
    // Splits at the first '=', so the value may contain more of them: "Type=short int" gives the
    // key "Type" and the value "short int".
    std::string k = c.substr(0, c.find('=')), v = c.substr(c.find('=') + 1);
    bool Found = false;
    for (auto& kv : a) {
      if (kv.first == k) kv.second = v, Found = true;
    }
    // A key that is not among the defaults, such as IsSigned, goes to the end.
    if (!Found) a.push_back({k, v});
  }
  return "<Symbol>" + _Element("Options", a) + "</Symbol>";
}

// The pieces of a file that cases vary. Left alone they make a file that reads with result 0 and
// no box, so a case that changes one piece shows the effect of that piece alone.
struct FILE_PARTS {
  // The version the reader takes without comment; 1.2 and 2.0 both bring the "newer file version"
  // box.
  std::string Version = "<FileVersion major=\"1\" minor=\"1\"/>";
  std::string Zelvo = "<Zelvo><Options Connection=\"1\" SerialNo=\"5\" TargetDevice=\"DEV\" TargetInterface=\"SWD\" "
                      "InterfaceSpeed=\"4000\"/></Zelvo>";
  // Empty leaves the whole Trigger element out, which is valid and reads as no trigger symbol.
  std::string Trigger;
  std::string Symbols = _Symbol("gA");
  std::string Root = "VistrelProject";
};

// Root is used for both the opening and the closing tag, so a changed root is still well-formed
// XML and fails only for its name.
std::string _File(const FILE_PARTS& p) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + p.Root + ">" + p.Version + "<Project><Configuration>" +
         p.Zelvo + "<ElfFile Name=\"\"/><Scope><Options TimeResolutionUs=\"1000\"/></Scope>" + p.Trigger +
         "</Configuration><Windows><Graph Show=\"1\"/><Watch Show=\"0\"/></Windows><SelectedSymbols>" + p.Symbols +
         "</SelectedSymbols></Project></" + p.Root + ">\n";
}

std::string _SelfPath() {
  char ac[4096];
  // readlink adds no terminator, so the string is built from the returned length; a failure gives
  // an empty path.
  ssize_t n = readlink("/proc/self/exe", ac, sizeof(ac) - 1);
  return n > 0 ? std::string(ac, (size_t)n) : std::string();
}

// Replaces the complete element, so an attribute not named in sAttrs is really absent and does not
// fall back to the one in FILE_PARTS.
std::string _Zelvo(const std::string& sAttrs) { return "<Zelvo><Options " + sAttrs + "/></Zelvo>"; }

// The vector borrows the nodes: they still belong to the list and must not be used after it is
// freed.
std::vector<VIZ_NODE*> _Nodes(const VIZ_SEL_ITEM* p) {
  std::vector<VIZ_NODE*> v;
  for (; p != nullptr; p = p->pNext) v.push_back(p->pNode);
  return v;
}

// Builds a node whose file name holds &, < and >, so that every save has to escape them.
// GraphColor stays as VIZ_NewNode leaves it, which LifeCycle relies on as "no colour".
VIZ_NODE* _Node(const char* sName, const char* sType, int TypeId, uint32_t Size, uint32_t Address) {
  VIZ_NODE* n = VIZ_NewNode();
  snprintf(n->Name, sizeof(n->Name), "%s", sName);
  snprintf(n->Type, sizeof(n->Type), "%s", sType);
  snprintf(n->File, sizeof(n->File), "%s", "src/R&D <main>.c");
  n->NameWithParents = strdup(sName);
  n->TypeID = TypeId;
  n->Size = Size;
  n->Address = Address;
  n->MaxValue = VIZ_MaxValueOfType(TypeId);
  n->IsClassified = 1;
  return n;
}

// The project of the save case: settings of every kind, a trigger, five symbols.
void _FullProject(VIZ_PROJECT* p, VIZ_SEL_ITEM** ppList) {
  // Clears padding and the unused tails of the text fields too; SaveCheckAndLoad compares the
  // settings with memcmp and would otherwise trip over leftover bytes.
  memset(p, 0, sizeof(*p));
  VIZ_SETTINGS& s = p->Settings;
  snprintf(s.acTargetDevice, sizeof(s.acTargetDevice), "%s", "DEV-7 \"fast\"");
  snprintf(s.acElfFile, sizeof(s.acElfFile), "%s", "");
  snprintf(s.acDataFile, sizeof(s.acDataFile), "%s", "/data/R&D <lab>/\"run\".csv");
  snprintf(s.acRawFile, sizeof(s.acRawFile), "%s", "/data/run.vraw");
  snprintf(s.acScriptFile, sizeof(s.acScriptFile), "%s", "/data/setup.jsf");
  snprintf(s.acIP, sizeof(s.acIP), "%s", "");
  snprintf(s.acNickname, sizeof(s.acNickname), "%s", "bench probe");
  // Larger than 2147483647, so a reader or writer that went through a signed 32-bit number would
  // lose it.
  s.SerialNo = 4000123456u;
  s.TargetInterface = VIZ_IF_SWD;
  s.InterfaceSpeed = 12000;
  s.IsQuorlSession = 0;
  s.IsQuorlWithTimeStamp = 1;
  s.IsQuorlPlus = 1;
  s.SamplingPeriod = 250;
  s.Connection = VIZ_CONN_USB;
  s.JTAG_DRPre = 2;
  s.JTAG_IRPre = 9;
  p->ShowGraph = 1;
  p->ShowWatch = 0;
  p->TimeResolutionUs = 1000000;
  VIZ_NODE* aNodes[5] = {_Node("gF", "float", VIZ_TYPE_F32, 4, 0x20000010),
                         _Node("gD", "double", VIZ_TYPE_F64, 8, 0x20000018),
                         _Node("gFlag", "volatile _Bool", VIZ_TYPE_BOOL, 1, 0x20000020),
                         _Node("gS", "long long int", VIZ_TYPE_S64, 8, 0x20000028),
                         _Node("a", "unsigned int", VIZ_TYPE_BITFIELD, 1, 0x20000038)};
  // Three bits from bit 5 up fill bits 5 to 7 of the one byte. This is the only symbol of the five
  // that is expected to carry BitSize and BitOffset in the file.
  aNodes[4]->BitSize = 3;
  aNodes[4]->BitOffset = 5;
  // _Node has already stored a copy of "a", which must be released before the longer name takes
  // its place.
  free(aNodes[4]->NameWithParents);
  aNodes[4]->NameWithParents = strdup("gB.a");
  // The doubles here and below have no short exact form or lie near the ends of the range.
  // 0.30000000000000004 needs 17 significant digits; written with fewer, it would come back as
  // another number.
  aNodes[0]->YOffset = 0.1;
  aNodes[1]->YOffset = -1e-300;
  aNodes[1]->YMinSampled = 1.0 / 3.0;
  aNodes[1]->YMaxSampled = 2.5e300;
  aNodes[1]->YAvgSampled = 0.30000000000000004;
  aNodes[2]->ShowInGraph = 0;
  aNodes[3]->YResolution = 2000;
  aNodes[3]->DrawStyle = 2;
  aNodes[3]->IsAutoConfig = 1;
  aNodes[3]->Offset = 17;
  uint32_t Color = 0xFF102030;
  for (VIZ_NODE* n : aNodes) {
    n->GraphColor = Color;
    // Adds one to red, green and blue each, from 0xFF102030 to 0xFF142434 for the fifth symbol, so
    // a colour given to the wrong symbol or channel shows up.
    Color += 0x00010101;
    VIZ_SEL_Append(ppList, n);
  }
  // Points into the list just built and owns nothing. The file holds only the name gD, so the
  // reader has to find the node again.
  p->Trigger.pSymbol = aNodes[1];
  // The sum is 0.30000000000000004 and not 0.3, so a rounded level would be noticed.
  p->Trigger.Level = 0.1 + 0.2;
  p->Trigger.On = 1;
  p->Trigger.Rise = 1;
}

// Goes field by field because a node holds pointers, such as NameWithParents, that differ between
// two equal nodes. A new saved field needs a line here to be covered.
void _ExpectSameNode(const VIZ_NODE* a, const VIZ_NODE* b) {
  EXPECT_STREQ(a->Name, b->Name);
  EXPECT_STREQ(a->NameWithParents, b->NameWithParents);
  EXPECT_STREQ(a->Type, b->Type);
  EXPECT_STREQ(a->File, b->File);
  EXPECT_EQ(a->TypeID, b->TypeID);
  EXPECT_EQ(a->Address, b->Address);
  EXPECT_EQ(a->Size, b->Size);
  EXPECT_EQ(a->BitSize, b->BitSize);
  EXPECT_EQ(a->BitOffset, b->BitOffset);
  EXPECT_EQ(a->DrawStyle, b->DrawStyle);
  EXPECT_EQ(a->YResolution, b->YResolution);
  EXPECT_EQ(a->IsAutoConfig, b->IsAutoConfig);
  EXPECT_EQ(a->ShowInGraph, b->ShowInGraph);
  EXPECT_EQ(a->GraphColor, b->GraphColor);
  EXPECT_EQ(a->Offset, b->Offset);
  for (auto f : {&VIZ_NODE::YOffset, &VIZ_NODE::YMinSampled, &VIZ_NODE::YMaxSampled, &VIZ_NODE::YAvgSampled,
                 &VIZ_NODE::MaxValue}) {
    // Compares the bits, which is stricter than ==: that would take 0.0 and -0.0 as equal.
    EXPECT_EQ(memcmp(&(a->*f), &(b->*f), sizeof(double)), 0) << a->Name << ": " << a->*f << " vs " << b->*f;
  }
}

}  // namespace

TEST_F(VizProject, LoadCases) {
  // Result 0 is a full read, 1 a read that left symbols out and -1 a failure. The number of boxes
  // has to match exactly, so an empty list means that no box may appear. Without a Check only the
  // result and the boxes are compared.
  struct ROW {
    const char* sWhat;
    FILE_PARTS  Parts;
    int         Result;
    std::vector<std::string> Boxes;  // parts of the box texts, in order
    std::function<void(const VIZ_PROJECT&, const std::vector<VIZ_NODE*>&)> Check = nullptr;
  };
  const std::string sNewer = "The project has a newer file version";
  // Starts from the defaults and applies one change, so a row names only what it is about.
  auto Parts = [](std::function<void(FILE_PARTS&)> f) {
    FILE_PARTS p;
    f(p);
    return p;
  };
  std::vector<ROW> aRows = {
      {"complete", FILE_PARTS(), 0, {},
       [](const VIZ_PROJECT& p, const std::vector<VIZ_NODE*>& v) {
         EXPECT_EQ(p.Settings.SerialNo, 5u);
         EXPECT_EQ(p.Settings.SamplingPeriod, 1000u);  // default
         EXPECT_EQ(p.Settings.TargetInterface, (uint32_t)VIZ_IF_SWD);
         EXPECT_EQ(p.ShowGraph, 1);
         // An ASSERT inside a lambda leaves only the lambda, which is enough to keep v[0] from
         // being read on an empty list.
         ASSERT_EQ(v.size(), 1u);
         EXPECT_STREQ(v[0]->NameWithParents, "gA");  // defaults to the name
         EXPECT_EQ(v[0]->GraphColor, 0xFFFF0000u);
       }},
      {"newer minor", Parts([](FILE_PARTS& p) { p.Version = "<FileVersion major=\"1\" minor=\"2\"/>"; }), 0, {sNewer}},
      {"newer major", Parts([](FILE_PARTS& p) { p.Version = "<FileVersion major=\"2\" minor=\"0\"/>"; }), 0, {sNewer}},
      {"no major", Parts([](FILE_PARTS& p) { p.Version = "<FileVersion minor=\"1\"/>"; }), 0,
       {"Project file major version can not be determined!\nIt might not be compatible"}},
      {"no minor", Parts([](FILE_PARTS& p) { p.Version = "<FileVersion major=\"1\"/>"; }), 0,
       {"Project file minor version can not be determined!"}},
      {"no FileVersion", Parts([](FILE_PARTS& p) { p.Version = ""; }), -1, {}},
      {"other root", Parts([](FILE_PARTS& p) { p.Root = "ParviProject"; }), -1, {}},
      {"existing session", Parts([](FILE_PARTS& p) { p.Zelvo = _Zelvo("Connection=\"4\""); }), 0, {},
       [](const VIZ_PROJECT& p, const std::vector<VIZ_NODE*>&) {
         // Connection 4 reads with no device, interface or speed at all, while the USB row after
         // it fails because the device is missing.
         EXPECT_EQ(p.Settings.IsExistingSession, 1);
         EXPECT_EQ(p.Settings.TargetInterface, 0u);
       }},
      {"USB without device", Parts([](FILE_PARTS& p) {
         p.Zelvo = _Zelvo("Connection=\"1\" TargetInterface=\"SWD\" InterfaceSpeed=\"4000\"");
       }), -1, {}},
      {"IP without host", Parts([](FILE_PARTS& p) {
         p.Zelvo = _Zelvo("Connection=\"2\" TargetDevice=\"D\" TargetInterface=\"SWD\" InterfaceSpeed=\"1\"");
       }), -1, {}},
      {"IP", Parts([](FILE_PARTS& p) {
         // JTAG_IRPre is optional, so text in place of its number is no error. The required
         // YOffset further down fails the file for the same mistake.
         p.Zelvo = _Zelvo("Connection=\"2\" IP=\"lab &amp; co\" TargetDevice=\"D\" TargetInterface=\"cJTAG\" "
                          "InterfaceSpeed=\"1\" JTAG_IRPre=\"x\"");
       }), 0, {},
       [](const VIZ_PROJECT& p, const std::vector<VIZ_NODE*>&) {
         EXPECT_EQ(p.Settings.Connection, (uint32_t)VIZ_CONN_IP);
         EXPECT_STREQ(p.Settings.acIP, "lab & co");
         EXPECT_EQ(p.Settings.TargetInterface, (uint32_t)VIZ_IF_CJTAG);
         EXPECT_EQ(p.Settings.JTAG_IRPre, 0u);  // not a number: the default
       }},
      {"FINE", Parts([](FILE_PARTS& p) {
         p.Zelvo = _Zelvo("Connection=\"1\" TargetDevice=\"D\" TargetInterface=\"FINE\" InterfaceSpeed=\"1\"");
       }), 0, {},
       [](const VIZ_PROJECT& p, const std::vector<VIZ_NODE*>&) { EXPECT_EQ(p.Settings.TargetInterface, 3u); }},
      {"fine", Parts([](FILE_PARTS& p) {
         // Interface names are matched with their case: "FINE" above reads as 3, "fine" is
         // refused, and so is "swd" below.
         p.Zelvo = _Zelvo("Connection=\"1\" TargetDevice=\"D\" TargetInterface=\"fine\" InterfaceSpeed=\"1\"");
       }), -1, {}},
      {"swd", Parts([](FILE_PARTS& p) {
         p.Zelvo = _Zelvo("Connection=\"1\" TargetDevice=\"D\" TargetInterface=\"swd\" InterfaceSpeed=\"1\"");
       }), -1, {}},
      {"derived TypeID", Parts([](FILE_PARTS& p) {
         // Without a usable TypeID the reader derives it from Type, Size and IsSigned. Two signed
         // bytes give 11 and eight unsigned ones 9; _Bool gives 5 even behind volatile, and a
         // signed four-byte float gives 1, not the 12 that int has.
         p.Symbols = _Symbol("s16", {"-TypeID", "IsSigned=1", "Size=2", "Type=short int"}) +
                     _Symbol("b", {"-TypeID", "IsSigned=0", "Size=1", "Type=volatile _Bool"}) +
                     _Symbol("f", {"TypeID=99", "IsSigned=1", "Size=4", "Type=float"}) +
                     _Symbol("u", {"-TypeID", "IsSigned=0", "Size=8", "Type=unsigned long long"});
       }), 0, {},
       [](const VIZ_PROJECT&, const std::vector<VIZ_NODE*>& v) {
         ASSERT_EQ(v.size(), 4u);
         EXPECT_EQ(v[0]->TypeID, 11);
         EXPECT_EQ(v[1]->TypeID, 5);
         EXPECT_EQ(v[2]->TypeID, 1);  // out of range: derived as if absent
         EXPECT_EQ(v[3]->TypeID, 9);
       }},
      {"no TypeID and no IsSigned", Parts([](FILE_PARTS& p) { p.Symbols = _Symbol("x", {"-TypeID"}); }), -1, {}},
      {"trigger on the last of equal names", Parts([](FILE_PARTS& p) {
         p.Trigger = "<Trigger><Options Level=\"2.5\" Symbol=\"x\" On=\"1\" Auto=\"0\" Rise=\"1\" Fall=\"0\"/></Trigger>";
         // Two symbols are called x and one X. The trigger must take the one at index 2: the last
         // match wins, and X does not count because case matters.
         p.Symbols = _Symbol("x") + _Symbol("y") + _Symbol("x", {"Address=0x20000020"}) + _Symbol("X");
       }), 0, {},
       [](const VIZ_PROJECT& p, const std::vector<VIZ_NODE*>& v) {
         ASSERT_EQ(v.size(), 4u);
         EXPECT_EQ(p.Trigger.pSymbol, v[2]);
         EXPECT_EQ(p.Trigger.Level, 2.5);
         EXPECT_EQ(p.Trigger.On, 1);
       }},
      {"no trigger element", FILE_PARTS(), 0, {},
       [](const VIZ_PROJECT& p, const std::vector<VIZ_NODE*>&) { EXPECT_EQ(p.Trigger.pSymbol, nullptr); }},
      {"size 0 and 70000 skipped", Parts([](FILE_PARTS& p) {
         // A bad size costs only the symbol itself: one box each for zero and huge, the symbol
         // between them is kept, and the result is 1 rather than -1.
         p.Symbols = _Symbol("zero", {"Size=0"}) + _Symbol("ok") + _Symbol("huge", {"Size=70000"});
       }), 1,
       {"Project file: symbol zero has an invalid size and was not loaded.",
        "Project file: symbol huge has an invalid size and was not loaded."},
       [](const VIZ_PROJECT&, const std::vector<VIZ_NODE*>& v) {
         ASSERT_EQ(v.size(), 1u);
         EXPECT_STREQ(v[0]->Name, "ok");
       }},
      {"sizes over one record", Parts([](FILE_PARTS& p) {
         // The limit holds for the sum. a and b take 32768 + 32764 = 65532 bytes together, and one
         // byte more, for c, is already refused.
         p.Symbols = _Symbol("a", {"Size=32768"}) + _Symbol("b", {"Size=32764"}) + _Symbol("c", {"Size=1"});
       }), 1, {"symbol c has an invalid size"}},
      {"YResolution 0 reads 1", Parts([](FILE_PARTS& p) { p.Symbols = _Symbol("r", {"YResolution=0"}); }), 0, {},
       [](const VIZ_PROJECT&, const std::vector<VIZ_NODE*>& v) {
         ASSERT_EQ(v.size(), 1u);
         EXPECT_EQ(v[0]->YResolution, 1u);
       }},
      {"a required number that is none", Parts([](FILE_PARTS& p) {
         // A bad required number fails the whole file, not just its symbol; the good symbol in
         // front of it does not turn the result into 1.
         p.Symbols = _Symbol("ok") + _Symbol("r", {"YOffset=abc"}) + _Symbol("never");
       }), -1, {}},
      {"control characters and bad UTF-8", Parts([](FILE_PARTS& p) {
         // &#0; and &#xD800; name no character that XML allows and &bogus; is no known entity, yet
         // the symbol must load with its bytes unchanged.
         p.Symbols = _Symbol("\x01\xff\xfe&#0;&#xD800;&bogus;");
       }), 0, {},
       [](const VIZ_PROJECT&, const std::vector<VIZ_NODE*>& v) {
         ASSERT_EQ(v.size(), 1u);
         EXPECT_STREQ(v[0]->Name, "\x01\xff\xfe&#0;&#xD800;&bogus;");  // unknown references stay as written
       }},
  };
  for (const ROW& r : aRows) {
    SCOPED_TRACE(r.sWhat);
    // Drops the boxes of the row before, which would spoil the count below.
    Gui.Clear();
    Write(P("case.vistrel"), _File(r.Parts));
    VIZ_PROJECT   Project;
    // Starts out empty because the free at the end of the round also runs after a failed read.
    VIZ_SEL_ITEM* pList = nullptr;
    EXPECT_EQ(PROJ_ReadFile(P("case.vistrel").c_str(), &Project, &pList), r.Result);
    std::vector<std::string> Boxes = Gui.BoxTexts();
    // Must hold before the loop, which uses the same index for both lists.
    ASSERT_EQ(Boxes.size(), r.Boxes.size()) << (Boxes.empty() ? "" : Boxes[0]);
    for (size_t i = 0; i < Boxes.size(); i++) EXPECT_NE(Boxes[i].find(r.Boxes[i]), std::string::npos) << Boxes[i];
    // Runs before the list is freed, since both the nodes and the trigger's symbol live in it.
    if (r.Check) r.Check(Project, _Nodes(pList));
    VIZ_FreeSymbols(nullptr, pList);
  }
}

TEST_F(VizProject, FilesThatDoNotParse) {
  const std::string sGood = _File(FILE_PARTS());
  struct ROW {
    const char* sWhat;
    std::string Text;
    int         Result;
  };
  std::string sDeep;
  for (int i = 0; i < 150; i++) sDeep += "<a>";
  const ROW aRows[] = {
      {"garbage", "not xml at all", -1},
      {"empty", "", -1},
      {"trailing NUL bytes", sGood + std::string(64, '\0'), 0},
      {"nested deeper than the parser allows", "<VistrelProject>" + sDeep, -1},
      {"a 10 MB attribute", "<VistrelProject><FileVersion major=\"" + std::string(10 << 20, '7') + "\"/></VistrelProject>",
       -1},
  };
  // a file cut anywhere reads or fails, but never reads past what is there
  for (size_t n = 0; n < sGood.size(); n += 7) {
    Write(P("cut.vistrel"), sGood.substr(0, n));
    VIZ_PROJECT   Project;
    VIZ_SEL_ITEM* pList = nullptr;
    EXPECT_LE(PROJ_ReadFile(P("cut.vistrel").c_str(), &Project, &pList), 1) << n;
    VIZ_FreeSymbols(nullptr, pList);
  }
  for (const ROW& r : aRows) {
    SCOPED_TRACE(r.sWhat);
    Gui.Clear();
    Write(P("bad.vistrel"), r.Text);
    VIZ_PROJECT   Project;
    VIZ_SEL_ITEM* pList = nullptr;
    EXPECT_EQ(PROJ_ReadFile(P("bad.vistrel").c_str(), &Project, &pList), r.Result);
    VIZ_FreeSymbols(nullptr, pList);
  }
  Gui.Clear();
  VIZ_PROJECT   Project;
  VIZ_SEL_ITEM* pList = nullptr;
  EXPECT_EQ(PROJ_ReadFile(P("missing.vistrel").c_str(), &Project, &pList), -1);
  // A file that cannot be opened is reported to the user with its path, in exactly one box.
  ASSERT_EQ(Gui.BoxTexts().size(), 1u);
  EXPECT_EQ(Gui.BoxTexts()[0], "Failed to open project file " + P("missing.vistrel") + ".");
}

namespace {

// The full project's save on the worker of a started program.
void _SaveFull(VizProject* t, const std::string& sPath, int* pResult) {
  // The lambda captures locals by reference, which works because OnWorker returns only after the
  // worker has run it.
  t->OnWorker([&] {
    PROJ_CreateProject(sPath.c_str());
    VIZ_PROJECT   Project;
    VIZ_SEL_ITEM* pList = nullptr;
    _FullProject(&Project, &pList);
    // The list is not freed here: these installed symbols are the ones the save writes. They go in
    // before the project, whose trigger points to one of them.
    GUI_InstallSymbols(VIZ_GetMainWindow(), nullptr, pList, 0);
    PROJ_SetProject(&Project);
    *pResult = PROJ_Save(sPath.c_str());
  });
}

}  // namespace

TEST_F(VizProject, SaveCheckAndLoad) {
  StartSim();
  StartWorker();
  const std::string sPath = P("full.vistrel");
  // No result of a save, so it shows if the worker never ran the function.
  int r = -9;
  _SaveFull(this, sPath, &r);
  ASSERT_EQ(r, 0);
  // Outside tools look at the file first, because a mistake shared by the program's own writer and
  // reader would cancel out when read back.
  EXPECT_EQ(TestRunCommand("xmllint --noout '" + sPath + "'"), 0);
  // A failed assert makes python3 exit with a nonzero status. The script also fixes the order of
  // elements and attributes, which the comparison after reading back does not look at.
  const char* sCheck = R"PY(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == 'VistrelProject'
assert [e.tag for e in root] == ['FileVersion', 'Project'], [e.tag for e in root]
assert root[0].attrib == {'major': '1', 'minor': '1'}
proj = root[1]
assert [e.tag for e in proj] == ['Configuration', 'Windows', 'SelectedSymbols']
conf = proj[0]
assert [e.tag for e in conf] == ['Zelvo', 'ScriptFile', 'ElfFile', 'DataFile', 'RawFile', 'Scope', 'Trigger'], [e.tag for e in conf]
z = conf[0][0]
assert list(z.attrib) == ['Connection', 'IsQuorlSession', 'IsQuorlWithTimeStamp', 'IsQuorlPlus', 'SamplingPeriod',
    'SerialNo', 'JTAG_IRPre', 'JTAG_DRPre', 'IP', 'TargetDevice', 'Nickname', 'InterfaceSpeed', 'TargetInterface'], list(z.attrib)
assert z.get('TargetInterface') == 'SWD' and z.get('Connection') == '1' and z.get('TargetDevice') == 'DEV-7 "fast"'
assert conf[3].get('Name') == '/data/R&D <lab>/"run".csv'
assert list(conf[6][0].attrib) == ['Level', 'Symbol', 'On', 'Auto', 'Rise', 'Fall']
assert conf[6][0].get('Symbol') == 'gD'
assert [e.tag for e in proj[1]] == ['Graph', 'Watch']
syms = [s[0] for s in proj[2]]
assert len(syms) == 5
order = ['Name', 'Address', 'Type', 'TypeID', 'Size', 'GraphColorRed', 'GraphColorGreen', 'GraphColorBlue',
    'YMinSampled', 'YMaxSampled', 'YAvgSampled', 'Offset', 'ShowInGraph', 'YOffset', 'IsAutoConfig', 'YResolution',
    'MaxValue', 'File', 'DrawStyle', 'NameWithParents']
for s in syms[:4]:
    assert list(s.attrib) == order, list(s.attrib)
assert list(syms[4].attrib) == order + ['BitSize', 'BitOffset']
assert syms[0].get('Address') == '0x20000010'
assert syms[4].get('BitSize') == '3' and syms[4].get('BitOffset') == '5'
assert syms[0].get('File') == 'src/R&D <main>.c'
)PY";
  Write(P("check.py"), sCheck);
  EXPECT_EQ(TestRunCommand("python3 '" + P("check.py") + "' '" + sPath + "'"), 0);

  VIZ_PROJECT   Expected, Read;
  VIZ_SEL_ITEM* pExpected = nullptr;
  VIZ_SEL_ITEM* pRead = nullptr;
  // Builds the expected project anew, with nodes of its own, as the first set was installed in the
  // program.
  _FullProject(&Expected, &pExpected);
  ASSERT_EQ(PROJ_ReadFile(sPath.c_str(), &Read, &pRead), 0);
  std::vector<VIZ_NODE*> a = _Nodes(pExpected), b = _Nodes(pRead);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++) _ExpectSameNode(a[i], b[i]);
  // Works on raw bytes because _FullProject clears the structure first. A setting that is filled
  // there but not saved or not read fails here.
  EXPECT_EQ(memcmp(&Expected.Settings, &Read.Settings, sizeof(VIZ_SETTINGS)), 0);
  EXPECT_EQ(Read.ShowGraph, Expected.ShowGraph);
  EXPECT_EQ(Read.ShowWatch, Expected.ShowWatch);
  EXPECT_EQ(Read.TimeResolutionUs, Expected.TimeResolutionUs);
  EXPECT_EQ(memcmp(&Read.Trigger.Level, &Expected.Trigger.Level, sizeof(double)), 0);
  // The trigger has to point to the node of the list just read, gD at index 1; an equal name would
  // not be enough.
  EXPECT_EQ(Read.Trigger.pSymbol, b[1]);
  EXPECT_EQ(Read.Trigger.On, 1);
  EXPECT_EQ(Read.Trigger.Rise, 1);
  VIZ_FreeSymbols(nullptr, pExpected);
  VIZ_FreeSymbols(nullptr, pRead);

  // The same save by a process on a German desktop gives the same bytes.
  const std::string sGerman = P("german.vistrel");
  // Needs a process of its own because the locale applies to the whole process. The filter runs
  // just the one test below, and the variable tells it where to save.
  std::string sCmd = "env LOCPATH='" VIZ_TEST_LOCPATH "' LC_ALL=de_DE.UTF-8 VIZ_TEST_SAVE_TO='" + sGerman + "' '" +
                     _SelfPath() + "' --gtest_filter=VizProject.SaveUnderTheDesktopLocale >/dev/null";
  ASSERT_EQ(TestRunCommand(sCmd), 0);
  // A single decimal comma in place of a point would make the two files differ.
  EXPECT_EQ(Slurp(sGerman), Slurp(sPath));
}

TEST_F(VizProject, SaveUnderTheDesktopLocale) {
  // The variable is both the switch and the target path. A skipped test also ends with status 0,
  // so it is the byte comparison in SaveCheckAndLoad that proves a file was written.
  const char* sTo = getenv("VIZ_TEST_SAVE_TO");
  if (sTo == nullptr) GTEST_SKIP() << "run by SaveCheckAndLoad";
  // Takes the locale from the environment; a null result means that the German locale could not be
  // loaded.
  ASSERT_NE(setlocale(LC_ALL, ""), nullptr);
  ASSERT_STREQ(localeconv()->decimal_point, ",");  // the desktop's locale is in force
  // Has to follow the setlocale call above, which sets all categories and would bring the comma
  // back.
  VIZ_SetNumericLocale();
  StartSim();
  StartWorker();
  int r = -9;
  _SaveFull(this, sTo, &r);
  EXPECT_EQ(r, 0);
}

TEST_F(VizProject, LifeCycle) {
  StartSim();
  StartWorker();
  const std::string sPath = P("life.vistrel");
  // Stops before the closing bracket, so the checks can add "]" for a saved project and " *]" for
  // a modified one.
  const std::string sTitle = "Kovren Vistrel V9.64 - [" + sPath;
  ASSERT_EQ(APP_PostCreateProject(sPath.c_str()), 0);
  ASSERT_TRUE(TestWorkerBarrier());
  EXPECT_TRUE(PROJ_IsOpen());
  // A new project counts as modified from the start, as nothing of it is on disk yet.
  EXPECT_EQ(PROJ_GetModified(), 1);
  EXPECT_EQ(Gui.Title(), sTitle + " *]");

  // a selected symbol without a colour: the save fails and the counter stays
  VIZ_NODE* pNode = _Node("gX", "int", VIZ_TYPE_S32, 4, 0x20000000);
  // The test keeps pNode and changes its colour through it later, which is possible only until the
  // project is closed.
  ASSERT_EQ(VIZ_AddSelected(pNode), 0);
  Gui.Clear();
  // The 0 says that the job was queued, not that the save worked. The failure shows in the counter
  // and the box after the barrier.
  ASSERT_EQ(APP_SaveProject(), 0);
  ASSERT_TRUE(TestWorkerBarrier());
  EXPECT_EQ(PROJ_GetModified(), 1);
  EXPECT_EQ(Gui.BoxTexts(), std::vector<std::string>{"Failed to save project file"});
  // The failed save must not leave a file behind.
  EXPECT_NE(access(sPath.c_str(), F_OK), 0);

  pNode->GraphColor = 0xFF00FF00;
  ASSERT_EQ(APP_SaveProject(), 0);
  ASSERT_TRUE(TestWorkerBarrier());
  EXPECT_EQ(PROJ_GetModified(), 0);
  EXPECT_EQ(Gui.Title(), sTitle + "]");
  const std::string sSaved = Slurp(sPath);
  ASSERT_FALSE(sSaved.empty());
  char acCurrent[260] = "";
  OnWorker([&] { SETUP_GetCurrentProject(acCurrent, sizeof(acCurrent)); });
  EXPECT_EQ(acCurrent, sPath);

  // a write that fails half-way keeps the counter and the old file
  PROJ_MarkModified();
  // Runs in a forked child because the size limit applies to a whole process and would stay in
  // force for the rest of the test.
  std::vector<pid_t> Child = TestForkChildren(1, [](int) {
    // Writing past the limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write fails with an error the save can handle.
    signal(SIGXFSZ, SIG_IGN);
    // 200 bytes are less than the project needs, so the write breaks off in the middle.
    struct rlimit Limit = {200, 200};
    setrlimit(RLIMIT_FSIZE, &Limit);
    return PROJ_SaveProject() == -1 && PROJ_GetModified() == 1 ? 0 : 1;
  });
  ASSERT_EQ(Child.size(), 1u);
  int Status = -1;
  ASSERT_EQ(waitpid(Child[0], &Status, 0), Child[0]);
  // Asks for a normal exit as well as status 0, since a child ended by a signal has no exit status
  // to trust.
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
  // The old file must survive byte for byte, so a save may not write over it in place.
  EXPECT_EQ(Slurp(sPath), sSaved);
  EXPECT_EQ(PROJ_GetModified(), 1);

  // closing a modified project asks once; "Yes" with a failing save keeps it open and modified
  pNode->GraphColor = 0;
  Gui.Clear();
  // Answer 0 is "Yes" and 1 is "No". It is queued beforehand because the box opens and is answered
  // while the close is running on the worker.
  Gui.QueueBoxAnswer("has been modified", 0);
  int Close = 9;
  OnWorker([&] { Close = PROJ_CloseProject(); });
  EXPECT_EQ(Close, -1);
  EXPECT_TRUE(PROJ_IsOpen());
  EXPECT_EQ(PROJ_GetModified(), 1);
  EXPECT_EQ(Gui.BoxTexts(), (std::vector<std::string>{
                                "The Vistrel project has been modified.\nDo you want to save your changes?",
                                "Failed to save project file"}));
  // ... and so does the exit: job 1 hands back exit state 0
  Gui.QueueBoxAnswer("has been modified", 0);
  VIZ_SetExitState(1);
  ASSERT_EQ(APP_PostExit(), 0);
  ASSERT_TRUE(TestWorkerBarrier());
  // 0 instead of the 2 of a completed exit: the failed save has called the exit off.
  EXPECT_EQ(VIZ_GetExitState(), 0);
  EXPECT_TRUE(PROJ_IsOpen());

  // "No" discards: the file keeps what was saved, nothing stays selected
  Gui.Clear();
  Gui.QueueBoxAnswer("has been modified", 1);
  OnWorker([&] { Close = PROJ_CloseProject(); });
  EXPECT_EQ(Close, 0);
  EXPECT_EQ(PROJ_GetModified(), 0);
  EXPECT_EQ(VIZ_GetSelectedCount(), 0u);
  EXPECT_EQ(Gui.BoxTexts().size(), 1u);
  EXPECT_EQ(Slurp(sPath), sSaved);

  // open: counter 0, no " *"; the symbol comes back
  int32_t Result = 9;
  ASSERT_EQ(APP_PostOpenProjFile(nullptr, sPath.c_str(), &Result, nullptr), 0);
  ASSERT_TRUE(TestWorkerBarrier());
  EXPECT_EQ(Result, 0);
  EXPECT_EQ(PROJ_GetModified(), 0);
  EXPECT_EQ(Gui.Title(), sTitle + "]");
  ASSERT_EQ(VIZ_GetSelectedCount(), 1u);
  EXPECT_STREQ(VIZ_GetSelected()->pNode->Name, "gX");

  // a file that fails to read is neither current nor recent, and no project is open
  const std::string sBad = P("bad.vistrel");
  Write(sBad, "<VistrelProject>");
  ASSERT_EQ(APP_PostOpenProjFile(nullptr, sBad.c_str(), &Result, nullptr), 0);
  ASSERT_TRUE(TestWorkerBarrier());
  // The job reports -2 for a file that does not read, where PROJ_ReadFile itself returns -1.
  EXPECT_EQ(Result, -2);
  // The project open before is gone too: a failed open does not bring it back.
  EXPECT_FALSE(PROJ_IsOpen());
  OnWorker([&] { SETUP_GetCurrentProject(acCurrent, sizeof(acCurrent)); });
  EXPECT_EQ(acCurrent, sPath);
  EXPECT_EQ(std::string(APP_GetMRUEntry(VIZ_MRU_PROJECTS, 0)), sPath);
  EXPECT_EQ(Gui.Title(), "Kovren Vistrel V9.64");
}

TEST_F(VizProject, CommandLineConnection) {
  StartSim();
  StartWorker();
  const std::string sPath = P("x.vistrel");
  Write(sPath, _File(FILE_PARTS()));
  struct ROW {
    std::vector<std::string> Args;
    uint32_t    Connection;
    uint32_t    SerialNo;
    const char* sNickname;
    const char* sIP;
  };
  // The file itself says USB and serial number 5. Digits after -USB replace the number; other text
  // becomes the nickname and sets the number to 0; -IP changes the connection and host but keeps
  // the 5.
  const ROW aRows[] = {
      {{"-openprj", sPath}, VIZ_CONN_USB, 5, "", ""},
      {{"-openprj", sPath, "-USB", "123456"}, VIZ_CONN_USB, 123456, "", ""},
      {{"-openprj", sPath, "-USB", "myprobe"}, VIZ_CONN_USB, 0, "myprobe", ""},
      {{"-openprj", sPath, "-IP", "host1"}, VIZ_CONN_IP, 5, "", "host1"},
  };
  for (const ROW& r : aRows) {
    SCOPED_TRACE(::testing::PrintToString(r.Args));
    // Every round starts up again in the same process, so the project of the previous command line
    // has to be dropped first.
    VIZ_TEST_ResetCommandLineProject();
    StartWorker(r.Args);
    ASSERT_TRUE(PROJ_IsOpen());
    char acPath[260];
    PROJ_GetPath(acPath, sizeof(acPath));
    EXPECT_EQ(acPath, sPath);
    VIZ_SETTINGS s;
    PROJ_GetSettings(&s);
    EXPECT_EQ(s.Connection, r.Connection);
    EXPECT_EQ(s.SerialNo, r.SerialNo);
    EXPECT_STREQ(s.acNickname, r.sNickname);
    EXPECT_STREQ(s.acIP, r.sIP);
    // More than two arguments means a connection option, and the settings it changes count as a
    // modification of the project.
    EXPECT_EQ(PROJ_GetModified(), r.Args.size() > 2 ? 1 : 0);
    // "No" throws the change away, so the file stays as written for the next row. The first row is
    // unmodified and asks nothing.
    Gui.QueueBoxAnswer("has been modified", 1);
    OnWorker([] { PROJ_CloseProject(); });
  }

  // start action 1 opens the current project without a dialog
  OnWorker([&] { SETUP_SetCurrentProject(sPath.c_str()); });
  ASSERT_EQ(APP_SetStartAction(1), 0);
  OnWorker([] { PROJ_Open("", 1); });  // another project is open before
  Gui.Clear();
  StartWorker();
  EXPECT_TRUE(PROJ_IsOpen());
  char acPath[260];
  PROJ_GetPath(acPath, sizeof(acPath));
  EXPECT_EQ(acPath, sPath);
  EXPECT_EQ(Gui.Count(VIZ_REQ_NEW_PROJECT_DIALOG), 0);
  // No record of kind "open" may exist, so the project came up without a file dialog.
  for (const VIZ_GUI_HEADLESS::RECORD& rec : Gui.Records()) EXPECT_NE(rec.Kind, "open");
}

TEST_F(VizProject, TheFuzzSeedsRead) {
  const std::string sDir = ZELVO_SOURCE_DIR "/vistrel/tests/data/projects/";
  struct ROW {
    const char* sFile;
    int         Result;
    size_t      NumBoxes;  // version warnings
    size_t      NumSymbols;
  };
  // A version warning adds a box but leaves the result at 0. The counts belong to the files in the
  // data folder, so a changed seed needs its row changed too.
  const ROW aRows[] = {{"usb.vistrel", 0, 0, 3}, {"existing.vistrel", 0, 1, 0}, {"ip.vistrel", 0, 2, 1}};
  for (const ROW& r : aRows) {
    SCOPED_TRACE(r.sFile);
    Gui.Clear();
    VIZ_PROJECT   Project;
    VIZ_SEL_ITEM* pList = nullptr;
    EXPECT_EQ(PROJ_ReadFile((sDir + r.sFile).c_str(), &Project, &pList), r.Result);
    EXPECT_EQ(Gui.BoxTexts().size(), r.NumBoxes);
    EXPECT_EQ(VIZ_SEL_Count(pList), r.NumSymbols);
    VIZ_FreeSymbols(nullptr, pList);
  }
}
