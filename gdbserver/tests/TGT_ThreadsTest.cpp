/* The probe lock: five threads using the layer at once never overlap in
 * the library (the library's serialisation check counts overlaps), and a
 * thread that goes around the lock is caught, which shows the check works. */
#include <atomic>
#include <chrono>
#include <thread>

#include "TGT_TestBench.h"

namespace {

struct TgtThreads : public TgtBench {};

constexpr auto kRunTime = std::chrono::seconds(10);

/* The four kinds of layer users, one per thread, until the deadline. */
void _Use(int Kind, std::chrono::steady_clock::time_point End, std::atomic<int>* pOps) {
  uint8_t ab[64];
  while (std::chrono::steady_clock::now() < End) {
    switch (Kind) {
      case 0:
        TGT_ReadMem(0x20000000, ab, sizeof(ab));
        break;
      case 1:
        TGT_ReadRegByIndex((uint32_t)pOps->load() % 16, ab, 4);
        break;
      case 2:
        TGT_Halt();
        TGT_Continue();
        break;
      default:
        TGT_PollHalted();
        break;
    }
    pOps->fetch_add(1);
  }
}

void _RunFive(std::atomic<int>* pOps, bool Bypass) {
  auto End = std::chrono::steady_clock::now() + kRunTime;
  std::vector<std::thread> v;
  for (int k = 0; k < 4; ++k) {
    v.emplace_back(_Use, k, End, pOps);
  }
  v.emplace_back([End, pOps, Bypass] {
    uint8_t ab[16];
    while (std::chrono::steady_clock::now() < End) {
      if (Bypass) {
        ZELVO_ReadMemEx_64(0x20000000, sizeof(ab), ab, 0);  /* the binding directly, without the probe lock */
      } else {
        TGT_ReadMem(0x20000000, ab, sizeof(ab));
      }
      pOps->fetch_add(1);
    }
  });
  for (std::thread& t : v) {
    t.join();
  }
}

TEST_F(TgtThreads, FiveThreadsNeverCallTheLibraryAtOnce) {
  Connect(R"({"library": {"assert_serialised": true}})");
  std::atomic<int> Ops{0};
  _RunFive(&Ops, false);
  EXPECT_GT(Ops.load(), 100);
  EXPECT_EQ(m_pfViolations(), 0u);
}

TEST_F(TgtThreads, AThreadAroundTheLockIsCaught) {
  Connect(R"({"library": {"assert_serialised": true}})");
  std::atomic<int> Ops{0};
  _RunFive(&Ops, true);
  EXPECT_GT(m_pfViolations(), 0u);
  EXPECT_TRUE(HasLine("^ERROR: Concurrent library calls from two threads: ")) << TB_Output().substr(0, 2000);
}

}  // namespace
