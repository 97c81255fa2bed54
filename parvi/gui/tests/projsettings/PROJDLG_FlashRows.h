/*
 * The devices the Flash page's cases and its benchmark
 * add to their copy of the simulated library's configuration, each made
 * from a landed device:
 *   SIM-LAYOUT   one bank at 0x08000000 of 4 x 16 KB, 1 x 64 KB, 7 x 128 KB, two loaders
 *   SIM-LOADERS  one bank offering 40 loaders
 *   SIM-HUGE     one bank of 70000 sectors of 64 bytes (more than a bank's bitmap holds)
 *   SIM-FULL     one bank of 65536 sectors of 64 bytes (the benchmark)
 *   SIM-SMALL    as SIM-FULL with 16 sectors (the benchmark's reference)
 * and a project made for one of them.
 */
#ifndef PROJDLG_FLASHROWS_H
#define PROJDLG_FLASHROWS_H

#include <stdint.h>
#include <string.h>

#include <initializer_list>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "APP_DLGJOBS.h"
#include "MCUDB.h"
#include "PROJ.h"

inline void PROJDLG_AddFlashPageDevices(nlohmann::json& Devices) {
  nlohmann::json Base;
  for (const nlohmann::json& d : Devices) {
    if (d["name"] == "SIM-CM4F") {
      Base = d;
    }
  }
  if (Base.is_null()) {
    return;
  }
  nlohmann::json RAMCode;
  for (const nlohmann::json& l : Base["banks"][0]["loaders"]) {
    if (l["name"] == "RAMCode") {
      RAMCode = l;
    }
  }
  auto Make = [&](const char* sName, const nlohmann::json& Regions, int NumLoaders) {
    nlohmann::json d = Base;
    d["name"] = sName;
    nlohmann::json& b = d["banks"][0];
    b["name"] = std::string(sName) + " Flash";
    b["base"] = "0x08000000";
    b["regions"] = Regions;
    b["loaders"] = nlohmann::json::array();
    for (int i = 0; i < NumLoaders; ++i) {
      nlohmann::json l = RAMCode;
      l["name"] = i == 0 ? std::string("Default") : "Alt" + std::to_string(i);
      b["loaders"].push_back(l);
    }
    Devices.push_back(d);
  };
  /* The library wants each region's offset: where the sectors before it end. */
  auto Layout = [](std::initializer_list<std::pair<uint32_t, uint32_t>> a) {
    nlohmann::json j = nlohmann::json::array();
    uint32_t Offset = 0;
    for (const auto& r : a) {
      j.push_back(nlohmann::json::array({r.first, r.second, Offset}));
      Offset += r.first * r.second;
    }
    return j;
  };
  Make("SIM-LAYOUT", Layout({{4, 0x4000}, {1, 0x10000}, {7, 0x20000}}), 2);
  Make("SIM-LOADERS", Layout({{8, 0x4000}}), 40);
  Make("SIM-HUGE", Layout({{70000, 0x40}}), 1);
  Make("SIM-FULL", Layout({{65536, 0x40}}), 1);
  Make("SIM-SMALL", Layout({{16, 0x40}}), 1);
}

/* Worker thread: the open project made for the device as a new project
 * would be (every bank enabled, SWD at 4 MHz), unmodified; false when the
 * library has no such device. */
inline bool PROJDLG_MakeProjectFor(const char* sDevice) {
  int Dev = MCUDB_FindDevice(sDevice);
  if (Dev < 0) {
    return false;
  }
  APP_NEWPROJ_SETTINGS s;
  std::memset(&s, 0, sizeof(s));
  s.DeviceIndex = Dev;
  s.TargetIF = 1;
  s.Speed = 4000;
  s.EnabledBanks = 0xFFFF;
  APP_ApplyNewProjSettings(&s);
  PROJ_SetModified(0);
  return true;
}

#endif
