/* SP_DevDb: the device database, built from the configuration into stable
 * C records on first use. Each record keeps its own copy of the device's
 * configuration and points only into that copy. A restart of the library
 * retires the database (the next call builds one from the new
 * configuration) but keeps it, so every pointer handed out stays valid
 * while the library is loaded. */
#include <cstring>
#include <deque>
#include <map>

#include "SP.h"

namespace {

/* What the library hands out for one loader: its algorithm description
 * (types 8 and 12, or "algo") or its parameter container ("pcv2"). */
struct DB_LOADER {
  bool HasAlgo = false;
  ZELVO_ALGO_INFO Algo;
  ZELVO_ALGO_API  Api;       /* 12 null slots, attached for "algo" */
  std::vector<uint8_t> PCV2;
};

struct DB_BANK {
  std::vector<ZELVO_FLASH_SECTOR_REGION> Regions;  /* with the all-zero end */
  std::deque<DB_LOADER> Loaders;                   /* as the bank's loaders */
};

struct DB_DEVICE {
  SP_DEVICE_CONF Conf;                  /* what the record points into */
  ZELVO_DEVICE_INFO Info;
  std::deque<DB_BANK> Banks;
};

std::deque<DB_DEVICE>* _pDb = nullptr;
std::vector<std::deque<DB_DEVICE>*>* _pRetired = nullptr;  /* databases before a restart */

struct ALGO_ID {
  uint32_t Number;
  uint32_t Variant;
};
/* Every algorithm description handed out (retired databases included). */
std::map<const ZELVO_ALGO_INFO*, ALGO_ID>* _pAlgoIds = nullptr;

const char* _CStr(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

/* Fills the description of one loader; the record points into L. */
void _BuildLoader(const SP_LOADER_CONF& L, DB_LOADER* p) {
  if (L.HasPCV2) {
    p->PCV2 = SP_BuildPCV2(L.Algo);
    return;
  }
  if (!L.HasAlgo && L.Type != 8 && L.Type != 12) {
    return;
  }
  p->HasAlgo = true;
  ZELVO_ALGO_INFO& A = p->Algo;
  std::memset(&A, 0, sizeof(A));
  std::memset(&p->Api, 0, sizeof(p->Api));
  if (L.HasAlgo) {
    std::memcpy(A.ProgramParam, L.Algo.ProgramParam, sizeof(A.ProgramParam));
    std::memcpy(A.EraseParam, L.Algo.EraseParam, sizeof(A.EraseParam));
    A.PageSizeShift = L.Algo.PageShift;
    A.ExtraRAM = L.Algo.ExtraRAM;
    A.Flags = (uint16_t)L.Algo.Flags;
    A.pAPI = &p->Api;
  }
  if (!L.Image.empty()) {
    A.pImageLE = L.Image.data();
    A.SizeImageLE = (uint32_t)L.Image.size();
  }
  if (!L.RAMCode.empty()) {
    A.pImageLE = L.RAMCode.data();
    A.SizeImageLE = (uint32_t)L.RAMCode.size();
  }
  if (!L.RAMCodeLarge.empty()) {
    A.pImageLE2 = L.RAMCodeLarge.data();
    A.SizeImageLE2 = (uint32_t)L.RAMCodeLarge.size();
  }
  SP_FillAlgoApi(L.Api, &p->Api);
  if (_pAlgoIds == nullptr) {
    _pAlgoIds = new std::map<const ZELVO_ALGO_INFO*, ALGO_ID>();  /* lives as long as the library */
  }
  (*_pAlgoIds)[&A] = {L.Algo.AlgoNumber, L.Algo.AlgoVariant};
}

/* The images part of a loader (device record and entry 59 share it). */
void _FillImages(const SP_LOADER_CONF& L, const DB_LOADER& D, ZELVO_DEVICE_BANK_IMAGES* p) {
  std::memset(p, 0, sizeof(*p));
  if (!L.Image.empty()) {
    p->pFirstLE = L.Image.data();
    p->SizeFirstLE = (uint32_t)L.Image.size();
  }
  if (!D.PCV2.empty()) {
    p->pPCV2 = D.PCV2.data();
    p->SizePCV2 = (uint32_t)D.PCV2.size();
  }
}

std::deque<DB_DEVICE>& _Db() {
  if (_pDb != nullptr) {
    return *_pDb;
  }
  _pDb = new std::deque<DB_DEVICE>();  /* lives as long as the library */
  for (const SP_DEVICE_CONF& Conf : SP_Session().Config.Devices) {
    _pDb->emplace_back();
    DB_DEVICE& Rec = _pDb->back();
    Rec.Conf = Conf;
    const SP_DEVICE_CONF& D = Rec.Conf;
    ZELVO_DEVICE_INFO& I = Rec.Info;
    std::memset(&I, 0, sizeof(I));
    I.SizeOfStruct = sizeof(I);
    I.sName = D.sName.c_str();
    I.sManu = D.sManu.c_str();
    I.RAMAddr = D.RAMAddr;
    I.RAMSize = D.RAMSize;
    I.Endian = D.Endian;
    I.Core = D.CoreId;
    I.ExpectedCoreId = D.ExpectedCoreId;
    I.aRAMArea[0][0] = D.RAMAddr;
    I.aRAMArea[0][1] = D.RAMSize;
    I.sScriptFile = _CStr(D.sScriptFile);
    I.sGuideText = _CStr(D.sGuideText);
    for (const auto& kv : D.Scripts) {
      I.aScript[kv.first].pData = kv.second.data();
      I.aScript[kv.first].Size = (uint32_t)kv.second.size();
    }
    for (size_t b = 0; b < D.Banks.size(); ++b) {
      const SP_BANK_CONF& B = D.Banks[b];
      Rec.Banks.emplace_back();
      DB_BANK& DB = Rec.Banks.back();
      DB.Regions = B.Regions;
      DB.Regions.push_back({0, 0, 0});
      for (const SP_LOADER_CONF& L : B.Loaders) {
        DB.Loaders.emplace_back();
        _BuildLoader(L, &DB.Loaders.back());
      }
      if (b >= 16) {
        continue;  /* the record holds 16 banks; the entries reach every bank */
      }
      ZELVO_DEVICE_BANK& Bank = I.aBank[b];
      Bank.sName = B.sName.c_str();
      Bank.sLoader = B.Loaders.empty() ? nullptr : _CStr(B.Loaders[0].sPath);
      Bank.AlgoType = B.Loaders.empty() ? 0 : B.Loaders[0].Type;
      Bank.BaseAddr = B.BaseAddr;
      Bank.paRegions = DB.Regions.data();
      if (!B.Loaders.empty()) {
        const DB_LOADER& DL = DB.Loaders.front();
        Bank.pAlgoInfo = DL.HasAlgo ? &DL.Algo : nullptr;
        _FillImages(B.Loaders.front(), DL, &I.aBankImages[b]);
      }
      if (b < 32) {
        I.aFlashArea[b][0] = B.BaseAddr;
        I.aFlashArea[b][1] = B.Size();
      }
      if (b == 0) {
        I.FlashAddr = B.BaseAddr;
      }
    }
  }
  return *_pDb;
}

/* The bank config of (index, bank address) in the database's copy; null when unknown. */
const SP_BANK_CONF* _Bank(int32_t DevIndex, uint64_t BankAddr, size_t* pBankIndex) {
  std::deque<DB_DEVICE>& Db = _Db();
  if (DevIndex < 0 || (size_t)DevIndex >= Db.size()) {
    return nullptr;
  }
  const std::vector<SP_BANK_CONF>& v = Db[DevIndex].Conf.Banks;
  for (size_t b = 0; b < v.size(); ++b) {
    if (v[b].BaseAddr == BankAddr) {
      if (pBankIndex != nullptr) {
        *pBankIndex = b;
      }
      return &v[b];
    }
  }
  return nullptr;
}

}  // namespace

void SP_RetireDeviceDb() {
  if (_pDb == nullptr) {
    return;
  }
  if (_pRetired == nullptr) {
    _pRetired = new std::vector<std::deque<DB_DEVICE>*>();  /* lives as long as the library */
  }
  _pRetired->push_back(_pDb);
  _pDb = nullptr;
}

/* A device is found by its name, else by its display name "<manufacturer>
 * <name>" (case ignored in both). The bare name is also the display name of
 * a device whose manufacturer is "Unspecified" or "Unknown". */
const SP_DEVICE_CONF* SP_FindDevice(const char* sName, int* pIndex) {
  const std::vector<SP_DEVICE_CONF>& v = SP_Session().Config.Devices;
  for (int Pass = 0; sName != nullptr && Pass < 2; ++Pass) {
    for (size_t i = 0; i < v.size(); ++i) {
      if (SP_IEquals(Pass == 0 ? v[i].sName : v[i].sManu + " " + v[i].sName, sName)) {
        if (pIndex != nullptr) {
          *pIndex = (int)i;
        }
        return &v[i];
      }
    }
  }
  return nullptr;
}

int SPI_DEVICE_GetIndex(const char* sDeviceName) {
  int i = -1;
  return SP_FindDevice(sDeviceName, &i) != nullptr ? i : -1;
}

int SPI_DEVICE_GetInfo(int32_t DeviceIndex, ZELVO_DEVICE_INFO* pInfo) {
  std::deque<DB_DEVICE>& Db = _Db();
  if (DeviceIndex == -1 && pInfo == nullptr) {
    int Report = SP_Session().Config.ReportDevices;
    return Report >= 0 ? Report : (int)Db.size();
  }
  if (DeviceIndex < 0 || (size_t)DeviceIndex >= Db.size() || pInfo == nullptr) {
    return -1;
  }
  uint32_t Size = std::min<uint32_t>(pInfo->SizeOfStruct, sizeof(ZELVO_DEVICE_INFO));
  if (Size < sizeof(uint32_t)) {
    return -1;
  }
  uint32_t Keep = pInfo->SizeOfStruct;
  std::memcpy(pInfo, &Db[DeviceIndex].Info, Size);
  pInfo->SizeOfStruct = Keep;
  return 0;
}

const char* SPI_DEVICE_GetLoaderName(int32_t DeviceIndex, uint64_t BankAddr, uint32_t LoaderIndex) {
  const SP_BANK_CONF* B = _Bank(DeviceIndex, BankAddr, nullptr);
  if (B == nullptr || LoaderIndex >= B->Loaders.size()) {
    return nullptr;
  }
  return B->Loaders[LoaderIndex].sName.c_str();
}

int SPI_DEVICE_SelectDialog(void* hParent, uint32_t Flags, void* pInfo) {
  (void)hParent;
  (void)Flags;
  (void)pInfo;
  SP_SESSION& S = SP_Session();
  if (S.Flags.count("hidedeviceselection") != 0 && S.Flags["hidedeviceselection"] != "0") {
    return -1;
  }
  if (!S.Config.sSelectDialog.empty()) {  /* the user's configured choice */
    return SPI_DEVICE_GetIndex(S.Config.sSelectDialog.c_str());
  }
  return S.SelDevice >= 0 ? S.SelDevice : -1;  /* no GUI: the selected device, else cancelled */
}

/* Entry 59: one loader of a bank; "Default" = the bank's first loader. */
int SP_EntryLoaderInfo(int32_t DevIndex, uint64_t BankAddr, const char* sLoader, ZELVO_LOADER_INFO* pInfo) {
  std::deque<DB_DEVICE>& Db = _Db();
  size_t b = 0;
  const SP_BANK_CONF* B = _Bank(DevIndex, BankAddr, &b);
  if (B == nullptr || pInfo == nullptr || pInfo->SizeOfStruct < sizeof(ZELVO_LOADER_INFO) || B->Loaders.empty()) {
    return -1;
  }
  size_t l = 0;
  while (l < B->Loaders.size() && sLoader != nullptr && !SP_IEquals(B->Loaders[l].sName, sLoader)) {
    ++l;
  }
  if (l == B->Loaders.size() && sLoader != nullptr && SP_IEquals(sLoader, "Default")) {
    l = 0;
  }
  if (l == B->Loaders.size()) {
    return -1;
  }
  const SP_LOADER_CONF& L = B->Loaders[l];
  const DB_BANK& DB = Db[DevIndex].Banks[b];
  const DB_LOADER& DL = DB.Loaders[l];
  ZELVO_DEVICE_BANK_IMAGES Img;
  _FillImages(L, DL, &Img);
  std::memset(pInfo, 0, sizeof(*pInfo));
  pInfo->SizeOfStruct = sizeof(*pInfo);
  pInfo->sName = L.sName.c_str();
  pInfo->sLoader = _CStr(L.sPath);
  pInfo->AlgoType = L.Type;
  pInfo->paRegions = DB.Regions.data();
  pInfo->pAlgoInfo = DL.HasAlgo ? &DL.Algo : nullptr;
  pInfo->pSecondLE = Img.pSecondLE;
  pInfo->pSecondBE = Img.pSecondBE;
  pInfo->pFirstLE = Img.pFirstLE;
  pInfo->pFirstBE = Img.pFirstBE;
  pInfo->SizeSecondLE = Img.SizeSecondLE;
  pInfo->SizeSecondBE = Img.SizeSecondBE;
  pInfo->SizeFirstLE = Img.SizeFirstLE;
  pInfo->SizeFirstBE = Img.SizeFirstBE;
  pInfo->pPCV2 = Img.pPCV2;
  pInfo->SizePCV2 = Img.SizePCV2;
  pInfo->sScriptRef = _CStr(L.sScript);
  pInfo->Flags = L.UseBankLayout ? 1u : 0u;
  return 0;
}

int SP_AlgoId(const ZELVO_ALGO_INFO* pInfo, uint32_t* pNumber, uint32_t* pVariant) {
  if (_pAlgoIds == nullptr || pInfo == nullptr) {
    return -1;
  }
  auto it = _pAlgoIds->find(pInfo);
  if (it == _pAlgoIds->end()) {
    return -1;
  }
  if (pNumber != nullptr) {
    *pNumber = it->second.Number;
  }
  if (pVariant != nullptr) {
    *pVariant = it->second.Variant;
  }
  return 0;
}

/* Entry 70: properties of one bank. */
int SP_EntryBankInfo(int32_t DevIndex, uint64_t BankAddr, ZELVO_BANK_INFO* pInfo) {
  std::deque<DB_DEVICE>& Db = _Db();
  size_t b = 0;
  const SP_BANK_CONF* B = _Bank(DevIndex, BankAddr, &b);
  if (B == nullptr || pInfo == nullptr || pInfo->SizeOfStruct < sizeof(ZELVO_BANK_INFO)) {
    return -1;
  }
  std::memset(pInfo, 0, sizeof(*pInfo));
  pInfo->SizeOfStruct = sizeof(*pInfo);
  pInfo->sName = B->sName.c_str();
  pInfo->sLoader = B->Loaders.empty() ? nullptr : _CStr(B->Loaders[0].sPath);
  pInfo->BaseAddr = B->BaseAddr;
  pInfo->Size = B->Size();
  pInfo->paRegions = Db[DevIndex].Banks[b].Regions.data();
  pInfo->Flags = B->EnabledByDefault ? ZELVO_BANK_FLAG_ENABLED : 0;
  return 0;
}

/* Entry 4: NUL-separated names ended by an empty one; group 0 = recent devices. */
int SP_EntryMRUGetList(uint32_t Group, char* sBuf, uint32_t BufSize) {
  SP_SESSION& S = SP_Session();
  if (Group != 0 || sBuf == nullptr || BufSize == 0) {
    return -1;
  }
  std::vector<std::string> Names;
  if (!S.sSelDeviceName.empty()) {
    Names.push_back(S.sSelDeviceName);
  }
  for (const std::string& s : S.Config.MRUDevices) {
    if (Names.empty() || !SP_IEquals(Names[0], s)) {
      Names.push_back(s);
    }
  }
  if (S.Config.MRUDevices.empty() && Names.empty() && !S.Config.Devices.empty()) {
    Names.push_back(S.Config.Devices[0].sName);
  }
  std::string sOut;
  for (const std::string& s : Names) {
    sOut += s;
    sOut += '\0';
  }
  sOut += '\0';
  if (sOut.size() > BufSize) {
    return -1;
  }
  std::memcpy(sBuf, sOut.data(), sOut.size());
  return (int)Names.size();
}
