/*
 * What the sample-store tests share: selected nodes of chosen types,
 * records built from a layout, and the store prepared and fed on the
 * real worker.
 *
 *   VIZ_NODE* a = Select("a", VIZ_TYPE_U32, 4);
 *   Prepare();                                  // rings, time stamps, layout, recording
 *   RECORDS r(this);  r.Add(10, {7});  Feed(r);
 */
#ifndef VIZ_STORESUPPORT_H
#define VIZ_STORESUPPORT_H

#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VIZ_ENGINE.h"
#include "VIZ_PROJECT.h"
#include "VIZ_SAMPLING.h"
#include "VIZ_SELECTION.h"
#include "VIZ_STORE.h"
#include "VIZ_TestSupport.h"

class VizStoreTest : public VizTest {
public:
  std::vector<VIZ_NODE*> Nodes;

  /* Runs on the worker and waits (long feeds get a long bound). */
  void OnWorker(std::function<void()> Fn, uint32_t Ms = 120000) {
    ASSERT_TRUE(TestWorkerWait(TestWorkerRun(std::move(Fn)), Ms));
  }
  void Start() {
    StartSim();
    StartWorker();
  }
  /* A selected node without a tree (the selection owns it). */
  VIZ_NODE* Select(const char* sName, int TypeID, uint32_t Size, uint32_t BitSize = 0, uint32_t BitOffset = 0) {
    VIZ_NODE* p = VIZ_NewNode();
    snprintf(p->Name, sizeof(p->Name), "%s", sName);
    p->NameWithParents = VIZ_NODE_BuildPath(p);
    p->TypeID = TypeID;
    p->Size = Size;
    p->BitSize = BitSize;
    p->BitOffset = BitOffset;
    p->IsClassified = 1;
    EXPECT_EQ(VIZ_AddSelected(p), 0);
    Nodes.push_back(p);
    return p;
  }
  /* Rings and time stamps cleared, positions 0, layout computed, recording. */
  void Prepare(bool QuorlWithoutTimeStamp = false) {
    int r = -9;
    OnWorker([&] {
      VIZ_RefreshSettings();
      VIZ_GetWorkingSettings()->IsQuorlSession = QuorlWithoutTimeStamp;
      VIZ_GetWorkingSettings()->IsQuorlWithTimeStamp = 0;
      r = VIZ_ClearTimeStamps() | VIZ_AllocRings();
      VIZ_ResetRings();
      VIZ_ComputeRecordLayout();
      VIZ_SetNotRecording(0);
    });
    ASSERT_EQ(r, 0);
  }
  void Feed(const std::vector<uint8_t>& v) {
    OnWorker([&] { EXPECT_EQ(APP_ProcessRecords((uint32_t)v.size(), v.data()), 0); });
  }
  /* A project on disk, so that the trigger's changes count. */
  void OpenProject() {
    ASSERT_EQ(APP_PostCreateProject(P("store.vistrel").c_str()), 0);
    ASSERT_TRUE(TestWorkerBarrier());
    ASSERT_TRUE(PROJ_IsOpen());
  }
  void SetTrigger(VIZ_NODE* pNode, double Level, int Rise, int Fall, int On = 1) {
    VIZ_TRIGGER t = {};
    t.pSymbol = pNode;
    t.Level = Level;
    t.On = (uint8_t)On;
    t.Rise = (uint8_t)Rise;
    t.Fall = (uint8_t)Fall;
    PROJ_SetTrigger(&t);
  }
  uint64_t SlotValue(const VIZ_NODE* pNode, uint32_t i) { return VIZ_LoadSlot(VIZ_GetSampleSlot(pNode, i)); }
  std::string Slurp(const std::string& sPath) {
    std::ifstream f(sPath, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
};

/* Records of the selection's layout: a time stamp (unless left out) and
 * each node's value, given as the slot's 8 bytes. */
struct RECORDS {
  std::vector<uint8_t> Bytes;
  const std::vector<VIZ_NODE*>* pNodes;
  bool WithTimeStamp;
  explicit RECORDS(const VizStoreTest* t, bool TimeStamp = true) : pNodes(&t->Nodes), WithTimeStamp(TimeStamp) {}
  void Add(uint32_t TimeStamp, const std::vector<uint64_t>& Values) {
    if (WithTimeStamp) {
      for (int b = 0; b < 4; b++) Bytes.push_back((uint8_t)(TimeStamp >> (8 * b)));
    }
    for (size_t i = 0; i < pNodes->size(); i++) {
      const uint64_t v = i < Values.size() ? Values[i] : 0;
      for (uint32_t b = 0; b < (*pNodes)[i]->Size; b++) Bytes.push_back(b < 8 ? (uint8_t)(v >> (8 * b)) : 0);
    }
  }
};

inline uint64_t F32Bits(float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  return u;
}
inline uint64_t F64Bits(double d) {
  uint64_t u;
  memcpy(&u, &d, 8);
  return u;
}

#endif
