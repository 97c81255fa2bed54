/* SP_Target: building a target from its configuration (memory map from its
 * device, flash contents from the state folder or the flash image), the
 * state folder's flash files, Connect and the scan-chain and core identity
 * calls. A target is built once per process and kept across Close, like the
 * real board that stays powered between two sessions. */
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "SP.h"
#include "SP_BackDoor.h"

#define SP_BACKDOOR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string _FlashFile(const SP_TARGET* pT, const SP_BUS_REGION& r) {
  char ac[32];
  std::snprintf(ac, sizeof(ac), "_flash_%08X.bin", r.Win.Base);
  return SP_Session().Config.sStateDir + "/" + pT->pConf->sName + ac;
}

const SP_DEVICE_CONF* _DeviceOf(const SP_TARGET_CONF* pConf) {
  SP_SESSION& S = SP_Session();
  if (!pConf->sDevice.empty()) {
    const SP_DEVICE_CONF* p = SP_FindDevice(pConf->sDevice.c_str(), nullptr);
    if (p != nullptr) {
      return p;
    }
  }
  if (S.SelDevice >= 0) {
    return &S.Config.Devices[S.SelDevice];
  }
  return S.Config.Devices.empty() ? nullptr : &S.Config.Devices[0];
}

/* Virtual time of a target in microseconds: its instructions at its clock. */
uint64_t _VirtualUs(void* pUser) {
  SP_TARGET* pT = static_cast<SP_TARGET*>(pUser);
  uint64_t Hz = pT->pConf->CPUHz != 0 ? pT->pConf->CPUHz : 1;
  return pT->pCore ? pT->pCore->InstCount() * 1000000u / Hz : 0;
}

std::string _NorFile(const SP_TARGET* pT, uint32_t Base) {
  char ac[32];
  std::snprintf(ac, sizeof(ac), "_nor_%08X.bin", Base);
  return SP_Session().Config.sStateDir + "/" + pT->pConf->sName + ac;
}

void _NorAccessError(void*) { SP_Session().HasError = true; }

/* The device's NOR chips, each in a window of its own; contents from the
 * state folder. */
void _AddNor(SP_TARGET* pT) {
  if (pT->pDevice == nullptr) {
    return;
  }
  for (const SP_NOR_CONF& N : pT->pDevice->Nor) {
    auto p = std::make_shared<SP_NOR>(N, &_VirtualUs, &_NorAccessError, pT);
    if (pT->Bus.AddWindow({N.Base, p->WindowSize(), SP_WIN_MMIO}, "NOR") != 0) {
      SP_WarnOut("Device %s: NOR flash window 0x%08X overlaps another window", pT->pDevice->sName.c_str(), N.Base);
      continue;
    }
    pT->Bus.Find(N.Base)->pMmio = p;
    pT->Nors.push_back(p);
    std::vector<uint8_t> Data;
    if (!SP_Session().Config.sStateDir.empty() && SP_ReadFile(_NorFile(pT, N.Base), &Data)) {
      std::memcpy(p->Array()->data(), Data.data(), std::min(Data.size(), p->Array()->size()));
    }
  }
}

/* The flash controller in its register window, when there is flash. */
void _AddFlashCtrl(SP_TARGET* pT) {
  const SP_FLASHCTRL_CONF& FC = pT->pConf->FlashCtrl;
  bool HasFlash = false;
  for (const SP_BUS_REGION& r : pT->Bus.Regions()) {
    HasFlash |= r.Win.Kind == SP_WIN_FLASH;
  }
  if (FC.Base == 0 || !HasFlash) {
    return;
  }
  if (pT->Bus.AddWindow({FC.Base, 0x1000, SP_WIN_MMIO}) != 0) {
    SP_WarnOut("Target %s: flash controller window 0x%08X overlaps another window", pT->pConf->sName.c_str(),
               FC.Base);
    return;
  }
  pT->pFlashCtrl = std::make_shared<SP_FLASH_CTRL>(&pT->Bus, FC, &_VirtualUs, pT);
  pT->Bus.Find(FC.Base)->pMmio = pT->pFlashCtrl;
}

}  // namespace

bool SP_TargetExecutes(const SP_TARGET_CONF* pConf, const SP_DEVICE_CONF* pDevice) {
  if (!pConf->sCore.empty()) {
    return pConf->sCore == "cortex-m";
  }
  uint32_t Family = pDevice != nullptr ? pDevice->Family : 14;
  bool CortexM = Family == 1 || Family == 3 || Family == 6 || Family == 14;
  return CortexM && (pDevice == nullptr || pDevice->Endian != 1);
}

SP_TARGET* SP_GetTarget(const SP_TARGET_CONF* pConf) {
  SP_SESSION& S = SP_Session();
  std::unique_ptr<SP_TARGET>& pSlot = S.Targets[pConf->sName];
  if (pSlot) {
    return pSlot.get();
  }
  pSlot.reset(new SP_TARGET());
  SP_TARGET* pT = pSlot.get();
  pT->pConf = pConf;
  pT->pDevice = _DeviceOf(pConf);
  uint32_t VectorTable = 0;
  uint32_t FirstFlash = 0;  /* where the first bank's sectors start */
  if (pT->pDevice != nullptr) {
    const SP_DEVICE_CONF& D = *pT->pDevice;
    if (D.RAMSize > 0 && pT->Bus.AddWindow({D.RAMAddr, D.RAMSize, SP_WIN_RAM}) != 0) {
      SP_WarnOut("Device %s: RAM window overlaps another window", D.sName.c_str());
    }
    for (size_t b = 0; b < D.Banks.size(); ++b) {
      const SP_BANK_CONF& B = D.Banks[b];
      /* The bank's window covers its sectors only: bytes between the base
       * and the first sector are no flash, so writes there fail. */
      uint32_t First = B.FirstOffset();
      bool OnNor = false;  /* a bank of NOR chips on the external bus: the chips are its memory */
      for (const SP_NOR_CONF& N : D.Nor) {
        OnNor |= B.BaseAddr + First < (uint64_t)N.Base + (uint64_t)N.Size * N.Chips && N.Base < B.BaseAddr + B.Size();
      }
      if (OnNor) {
        continue;
      }
      if (b == 0) {
        VectorTable = B.BaseAddr;
        FirstFlash = B.BaseAddr + First;
      }
      if (pT->Bus.AddWindow({B.BaseAddr + First, B.Size() - First, SP_WIN_FLASH}, B.sName) != 0) {
        SP_WarnOut("Device %s: flash bank %s overlaps another window", D.sName.c_str(), B.sName.c_str());
        continue;
      }
      std::vector<uint32_t> Starts;
      for (const ZELVO_FLASH_SECTOR_REGION& r : B.Regions) {
        for (uint32_t i = 0; i < r.NumSectors; ++i) {
          Starts.push_back(r.Offset - First + i * r.SectorSize);
        }
      }
      Starts.push_back(B.Size() - First);
      pT->Bus.SetSectors(B.BaseAddr + First, Starts);
    }
  }
  for (const SP_BUS_WINDOW& w : pConf->Mmio) {
    if (pT->Bus.AddWindow(w) != 0) {
      SP_WarnOut("Target %s: register window 0x%08X overlaps another window", pConf->sName.c_str(), w.Base);
    }
  }
  uint32_t Family = pT->pDevice != nullptr ? pT->pDevice->Family : 14;
  if (SP_IsCortexMFamily(Family)) {
    SP_AddCycleCounter(pT);  /* DEMCR and the DWT, on both cores */
  }
  bool Executes = SP_TargetExecutes(pConf, pT->pDevice);
  SP_AddTraceWindows(pT);
  _AddNor(pT);
  _AddFlashCtrl(pT);  /* last: it keeps pointers into the windows */
  SP_AddSpiChip(pT);
  /* Flash contents: the state folder wins over the configured image. */
  bool FromState = false;
  if (!S.Config.sStateDir.empty()) {
    for (SP_BUS_REGION& r : pT->Bus.Regions()) {
      std::vector<uint8_t> Data;
      if (r.Win.Kind == SP_WIN_FLASH && SP_ReadFile(_FlashFile(pT, r), &Data)) {
        std::memcpy(r.Data.data(), Data.data(), std::min(Data.size(), r.Data.size()));
        FromState = true;
      }
    }
  }
  if (!FromState && !pConf->sFlashImage.empty()) {
    std::vector<uint8_t> Image;
    SP_BUS_REGION* pFlash = pT->Bus.Find(FirstFlash);
    size_t Skip = FirstFlash - VectorTable;  /* the image starts at the bank base */
    std::string sWhy;
    if (!SP_ReadFile(pConf->sFlashImage, &Image, &sWhy)) {
      SP_WarnOut("Target %s: flash image not loaded: %s", pConf->sName.c_str(), sWhy.c_str());
    } else if (pFlash != nullptr && pFlash->Win.Kind == SP_WIN_FLASH && Image.size() > Skip) {
      std::memcpy(pFlash->Data.data(), Image.data() + Skip, std::min(Image.size() - Skip, pFlash->Data.size()));
    }
  }
  pT->CP15 = pConf->CP15;
  pT->SystemRegs = pConf->SystemRegs;
  SP_CORE_CONF CC;
  CC.CoreId = pT->pDevice != nullptr ? pT->pDevice->CoreId : 0x0E0100FFu;
  CC.Family = pT->pDevice != nullptr ? pT->pDevice->Family : 14;
  CC.ResetRegs = pConf->ResetRegs;
  CC.HaltScript = pConf->HaltScript;
  CC.CPUHz = pConf->CPUHz;
  CC.VectorTable = VectorTable;
  CC.FPU = pConf->FPU;
  CC.pfIsBigEndian = [](const void* pUser) { return SP_TargetIsBigEndian(static_cast<const SP_TARGET*>(pUser)); };
  CC.pUser = pT;
  if (Executes) {
    std::string sErr;
    pT->pCore = SP_CreateCortexMCore(&pT->Bus, CC, &sErr);
    if (!pT->pCore) {
      SP_WarnOut("Target %s: %s; its core executes nothing", pConf->sName.c_str(), sErr.c_str());
    }
  }
  if (!pT->pCore) {
    pT->pCore = SP_CreateVirtualCore(&pT->Bus, CC);
  }
  return pT;
}

void SP_PersistTarget(SP_TARGET* pT) {
  SP_SESSION& S = SP_Session();
  if (S.Config.sStateDir.empty() || pT == nullptr) {
    return;
  }
  mkdir(S.Config.sStateDir.c_str(), 0777);
  for (const SP_BUS_REGION& r : pT->Bus.Regions()) {
    if (r.Win.Kind != SP_WIN_FLASH) {
      continue;
    }
    std::string sPath = _FlashFile(pT, r);
    SP_SaveStateFile("flash contents", sPath, r.Data);
  }
  for (const std::shared_ptr<SP_NOR>& p : pT->Nors) {
    std::string sPath = _NorFile(pT, p->Conf().Base);
    SP_SaveStateFile("NOR flash contents", sPath, *p->Array());
  }
  SP_PersistSpiChip(pT);
  SP_JtagPersist(pT);
}

int SP_ConnectTarget() {
  SP_SESSION& S = SP_Session();
  if (S.OpenProbe < 0) {
    SP_ErrorOut("Cannot connect to target: no probe is open");
    return -1;
  }
  if (S.TargetAbsent) {
    SP_ErrorOut("Target not connected (simulated)");
    return -1;
  }
  if (S.Connected) {
    return 0;
  }
  if (S.pTarget == nullptr) {
    SP_ErrorOut("Cannot connect to target: no target is attached to the probe");
    return -1;
  }
  ZELVO_HW_STATUS St;
  SPI_GetHWStatus(&St);
  if (St.VTarget < 1000) {
    SP_ErrorOut("Cannot connect to target: target voltage too low (%u mV)", St.VTarget);
    return -1;
  }
  if (SP_ConnServerUnlock(S.pTarget) != 0) {
    return -1;
  }
  S.Connected = true;
  SP_CORE& C = *S.pTarget->pCore;
  if (!S.pTarget->Started) {
    /* first connection after power-up: the core comes out of reset */
    S.pTarget->Started = true;
    C.Reset();
    if (S.pTarget->pConf->StartsRunning) {
      C.Go();
    }
  }
  SP_LogOut("Found %s core, device %s", "Cortex-M", S.pTarget->pDevice != nullptr ? S.pTarget->pDevice->sName.c_str() : "Unspecified");
  return 0;
}

SP_TARGET* SP_ConnectedTarget() {
  SP_SESSION& S = SP_Session();
  if (SP_ConnectTarget() != 0) {
    return nullptr;
  }
  return S.pTarget;
}

int SPI_Connect(void) {
  int r = SP_ConnectTarget();
  if (r == 0) {
    SP_TelnetStart();  /* the Quorl telnet server runs while the probe is connected */
  }
  return r;
}

/*********************************************************************
 * Scan chain and core identity
 */
namespace {
const SP_TARGET_CONF* _TargetConf() {
  SP_SESSION& S = SP_Session();
  return S.pTarget != nullptr ? S.pTarget->pConf : nullptr;
}
}  // namespace

void SPI_GetIdData(ZELVO_ID_DATA* p) {
  if (p == nullptr) {
    return;
  }
  std::memset(p, 0, sizeof(*p));
  const SP_TARGET_CONF* t = _TargetConf();
  if (t == nullptr || SP_Session().TargetAbsent) {
    return;
  }
  p->NumDevices = (int32_t)t->Chain.size();
  for (size_t i = 0; i < t->Chain.size(); ++i) {
    p->ScanLen += t->Chain[i].IRLen;
    if (i < 3) {
      p->aId[i] = t->Chain[i].IdCode;
      p->aScanLen[i] = (uint8_t)t->Chain[i].IRLen;
      p->aIrRead[i] = 1;
      p->aScanRead[i] = 1;
    }
  }
}

void SPI_GetConfigData(int32_t* pNumDevices, int32_t* pScanLen) {
  ZELVO_ID_DATA d;
  SPI_GetIdData(&d);
  if (pNumDevices != nullptr) {
    *pNumDevices = d.NumDevices;
  }
  if (pScanLen != nullptr) {
    *pScanLen = (int32_t)d.ScanLen;
  }
}

uint32_t SPI_JTAG_GetDeviceId(uint32_t DeviceIndex) {
  const SP_TARGET_CONF* t = _TargetConf();
  return t != nullptr && DeviceIndex < t->Chain.size() ? t->Chain[DeviceIndex].IdCode : 0;
}

int SPI_JTAG_GetDeviceInfo(uint32_t DeviceIndex, ZELVO_JTAG_DEVICE_INFO* pInfo) {
  const SP_TARGET_CONF* t = _TargetConf();
  if (t == nullptr || DeviceIndex >= t->Chain.size() || pInfo == nullptr) {
    return -1;
  }
  pInfo->sName = t->Chain[DeviceIndex].sName.c_str();
  pInfo->IRLen = t->Chain[DeviceIndex].IRLen;
  return 0;
}

uint32_t SPI_GetId(void) {
  const SP_TARGET_CONF* t = _TargetConf();
  return t != nullptr && SP_Session().Connected && !t->Chain.empty() ? t->Chain[0].IdCode : 0;
}

int SPI_GetScanLen(void) {
  int32_t n = 0, Len = 0;
  SPI_GetConfigData(&n, &Len);
  return Len;
}

int SPI_GetIRLen(void) { return SPI_GetScanLen(); }

int SPI_GetDeviceFamily(void) {
  SP_SESSION& S = SP_Session();
  if (S.pTarget != nullptr && S.Connected && S.pTarget->pDevice != nullptr) {
    return (int)S.pTarget->pDevice->Family;
  }
  return 0;
}

uint32_t SPI_CORE_GetFound(void) {
  SP_SESSION& S = SP_Session();
  return S.pTarget != nullptr && S.Connected ? S.pTarget->pCore->Conf().CoreId : 0;
}

void SPI_Core2CoreName(uint32_t Core, char* sBuf, uint32_t BufSize) {
  struct ROW { uint32_t Id; const char* sName; };
  static const ROW aCore[] = {
      {0x010000FFu, "Cortex-M0"}, {0x030000FFu, "Cortex-M3"}, {0x0E0000FFu, "Cortex-M4"},
      {0x0E0100FFu, "Cortex-M7"}, {0x0E0200FFu, "Cortex-M33"}, {0x060100FFu, "Cortex-M23"},
  };
  static const ROW aFamily[] = {
      {1, "Cortex-M0"}, {3, "Cortex-M3"}, {6, "Cortex-M23"}, {14, "Cortex-M4"}, {7, "ARM7"},
      {9, "ARM9"}, {19, "RISC-V"}, {20, "Cortex-A"},
  };
  const char* sName = "Unknown";
  if (Core < 256) {
    for (const ROW& r : aFamily) {
      if (r.Id == Core) {
        sName = r.sName;
      }
    }
  } else {
    for (const ROW& r : aCore) {
      if (r.Id == Core) {
        sName = r.sName;
      }
    }
  }
  SP_CopyText(sBuf, BufSize, sName);
}

/* Items 1 (FPU), 271 (security extensions) and 273 (PACBTI) answer 1 or 0;
 * every other item 0. */
int SPI_GetDebugInfo(uint32_t Index, uint32_t* pInfo) {
  SP_SESSION& S = SP_Session();
  if (pInfo == nullptr || S.pTarget == nullptr) {
    return -1;
  }
  const SP_TARGET_CONF& T = *S.pTarget->pConf;
  switch (Index) {
    case 1:
      *pInfo = T.FPU ? 1 : 0;
      break;
    case 0x10F:
      *pInfo = T.SecurityExt ? 1 : 0;
      break;
    case 0x111:
      *pInfo = T.PACBTI ? 1 : 0;
      break;
    default:
      *pInfo = 0;
      break;
  }
  return 0;
}

bool SP_TargetIsBigEndian(const SP_TARGET* pTarget) {
  const SP_DEVICE_CONF* d = pTarget != nullptr ? pTarget->pDevice : nullptr;
  if (d == nullptr) {
    return false;
  }
  return d->Endian == 1 || (d->Endian == 2 && SP_Session().BigEndian);
}

/* The chain position is kept; GetConfigData keeps describing the chain. */
void SPI_ConfigJTAG(int32_t IRPre, int32_t DRPre) {
  SP_SESSION& S = SP_Session();
  S.IRPre = IRPre;
  S.DRPre = DRPre;
}

/* The library takes the chain's description as given (the simulated chain
 * answers its own IDCODEs); the trace line carries each record's three
 * values and its name. -1 for a null list or a record that is not 24 bytes. */
int SPI_JTAG_ConfigDevices(uint32_t NumDevices, const ZELVO_JTAG_DEVICE_CONF* paConf) {
  if (paConf == nullptr && NumDevices > 0) {
    return -1;
  }
  std::string s = ",\"devices\":[";
  int r = 0;
  for (uint32_t i = 0; i < NumDevices; ++i) {
    const ZELVO_JTAG_DEVICE_CONF& d = paConf[i];
    s += std::string(i > 0 ? "," : "") + "{\"IRLen\":" + std::to_string(d.IRLen) + ",\"IRPrint\":" +
         std::to_string(d.IRPrint) + ",\"Id\":" + std::to_string(d.Id) + ",\"name\":";
    SP_JsonString(s, d.sName);
    s += "}";
    if (d.SizeOfStruct != sizeof(ZELVO_JTAG_DEVICE_CONF)) {
      r = -1;
    }
  }
  SP_TraceCallExtra(s + "]");
  return r;
}

int SPI_SetEndian(uint32_t BigEndian) {
  SP_Session().BigEndian = BigEndian == 1;
  return 0;
}

int SPI_CORE_Select(uint32_t Core) {
  (void)Core;
  return 0;
}

/* The target's cable: while it is off the probe stays open, IsConnected
 * answers 0, memory accesses fail and Connect fails; plugged in again the
 * target waits for the next Connect (or the next access, which connects). */
void SP_SetTargetConnected(bool Connected) {
  SP_SESSION& S = SP_Session();
  S.TargetAbsent = !Connected;
  if (!Connected) {
    S.Connected = false;
  }
}

SP_BACKDOOR_EXPORT void SIMPROBE_SetTargetConnected(int Connected) {
  SP_SESSION& S = SP_Session();
  std::lock_guard<std::recursive_mutex> Guard(S.Lock);
  SP_SetTargetConnected(Connected != 0);
}
