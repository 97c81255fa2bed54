/* The finders of job 0: where each tool keeps its registry keys, its name
 * and the folders and file names of its copies of the probe library. Each
 * fills a zeroed record and lists it only when a copy is present. */
#include "internal/DLLUPD_Internal.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

const uint32_t kV32 = SYS_REG_FLAG_VIEW_32;
const uint32_t kV64 = SYS_REG_FLAG_VIEW_64;
const SYS_HKEY kLM = SYS_HKEY_LOCAL_MACHINE;
const SYS_HKEY kCU = SYS_HKEY_CURRENT_USER;

struct Key {  /* an open key, closed at the end of its scope */
  SYS_HKEY h;
  Key(SYS_HKEY hRoot, const std::string& sPath, uint32_t View) : h(SYS_REG_OpenKey(hRoot, sPath.c_str(), View)) {}
  ~Key() { SYS_REG_CloseKey(h); }
  // Copying is ruled out because two objects would close the same handle twice.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  explicit operator bool() const { return h != nullptr; }
  // A key that failed to open yields an empty text, because DLLUPD__ReadText checks for null. The
  // finders can therefore skip the test of the key itself and check only the text they need.
  std::string Text(const char* sName, size_t Max = 255) const { return DLLUPD__ReadText(h, sName, Max); }
};

DLLUPD_INSTALL Zeroed() {
  DLLUPD_INSTALL r;
  memset(&r, 0, sizeof(r));
  return r;
}

// Flag and folder belong together: DLLUPD_CheckDllPresent passes over a variant that lacks either.
// The target field holds 64 bytes, not the 256 of the folder fields, hence the explicit size.
void SetVariant(DLLUPD_INSTALL& r, int Variant, const std::string& sDir, const char* sTarget) {
  r.aReplace[Variant] = 1;
  DLLUPD__Set(r.aacDllDir[Variant], sDir);
  DLLUPD__Set(r.aacTargetName[Variant], sTarget, sizeof(r.aacTargetName[Variant]));
}

/* Lists the record when one of its set variants is present; Rule: 0 none, 'A' or 'B'. */
void Add(DLLUPD_JOB* pJob, DLLUPD_INSTALL& r, int Rule = 0) {
  // These must start at 0, as the check writes only the flag of the variant it found.
  int f32 = 0, f64 = 0, fArm = 0;
  if (DLLUPD_CheckDllPresent(&r, &f32, &f64, &fArm) != 0) return;
  // Both rules narrow the record to the copy that was found. The check stops at the first hit in
  // the order 32, 64, arm64, so with VezorEVI.dll and Zelvo_x64.dll in one folder only f32 is 1
  // and the 64-bit variant is switched off. Rule 0 leaves the set variants as they are, even those
  // whose file was not seen.
  if (Rule == 'A') {
    if (f32) { r.aReplace[DLLUPD_V64] = 0; r.aReplace[DLLUPD_VARM] = 0; }
    if (f64) { r.aReplace[DLLUPD_V32] = 0; r.aReplace[DLLUPD_VARM] = 0; }
  } else if (Rule == 'B') {
    if (f32) r.aReplace[DLLUPD_V64] = 0;
    if (f64) r.aReplace[DLLUPD_V32] = 0;
  }
  // The list keeps its own heap copy, so the callers' records may live on the stack. The result is
  // ignored: a folder already listed, or a failed allocation, just adds no row.
  DLLUPD_AddInstallation(pJob, &r);
}

// The format may hold one or two %s; with one, printf ignores the surplus argument. Results longer
// than 255 characters are cut.
std::string Fmt(const char* sFormat, const std::string& a, const std::string& b = std::string()) {
  char ac[DLLUPD_TEXT_LEN];
  snprintf(ac, sizeof(ac), sFormat, a.c_str(), b.c_str());
  return ac;
}

// Shared by the two finders below, which differ in key list and product name. apKeys must end with
// a null pointer, since the loop has no count.
void Velmont(DLLUPD_JOB* pJob, uint32_t View, const char* const* apKeys, const char* sProduct) {
  // The user's keys come first. When both roots name the same folder, DLLUPD_AddInstallation keeps
  // the earlier record, so the user's entry wins.
  const SYS_HKEY ahRoot[2] = {kCU, kLM};
  for (SYS_HKEY hRoot : ahRoot) {
    for (const char* const* ps = apKeys; *ps != nullptr; ++ps) {
      for (const std::string& v : DLLUPD__SubKeys(hRoot, *ps, View)) {
        std::string sKey = std::string(*ps) + "\\" + v;
        // In the user's hive DestDir is read one level deeper: for a subkey "V8" the path ends in
        // "\V8\OrganizationDefaults", while under the machine root it ends in "\V8".
        if (hRoot == kCU) sKey += "\\OrganizationDefaults";
        Key k(hRoot, sKey, View);
        std::string sDest = k.Text("DestDir");
        if (sDest.empty()) continue;
        DLLUPD_INSTALL r = Zeroed();
        r.Kind = DLLUPD_KIND_VELMONT;
        std::string sDir = DLLUPD__Join(sDest, "bin");
        // The bin folder is stored as the installation folder, so it is also what duplicates are
        // compared by.
        DLLUPD__Set(r.acInstallDir, sDir);
        DLLUPD__Set(r.acName, Fmt("%s %s", sProduct, v));
        SetVariant(r, DLLUPD_V32, sDir, "VezorEVI.dll");
        SetVariant(r, DLLUPD_V64, sDir, "Zelvo_x64.dll");
        SetVariant(r, DLLUPD_VARM, sDir, "Zelvo_arm64.dll");
        Add(pJob, r, 'A');
      }
    }
  }
}

void VelmontArm(DLLUPD_JOB* pJob, uint32_t View) {
  static const char* const apKeys[] = {"SOFTWARE\\Kovren\\Kovren Velmont\\Installer",
                                       "SOFTWARE\\Kovren\\Kovren Velmont for ARM\\Installer", nullptr};
  Velmont(pJob, View, apKeys, "Kovren Velmont ARM");
}

void VelmontRiscV(DLLUPD_JOB* pJob, uint32_t View) {
  static const char* const apKeys[] = {"SOFTWARE\\Kovren\\Kovren Velmont for RISC-V\\Installer", nullptr};
  Velmont(pJob, View, apKeys, "Kovren Velmont RISC-V");
}

void Brevik(DLLUPD_JOB* pJob, uint32_t View) {
  // The second list is the parent of the first, so its subkeys can include "Version" itself. That
  // one is passed over unless it has an InstallPath of its own, and a folder reached through both
  // lists is added once.
  static const char* const apKeys[] = {"SOFTWARE\\Kovren\\Brevik\\Version", "SOFTWARE\\Kovren\\Brevik"};
  for (const char* sList : apKeys) {
    for (const std::string& v : DLLUPD__SubKeys(kCU, sList, View)) {
      Key k(kCU, std::string(sList) + "\\" + v, View);
      std::string sPath = k.Text("InstallPath");
      if (sPath.empty()) continue;
      DLLUPD_INSTALL r = Zeroed();
      r.Kind = DLLUPD_KIND_BREVIK;
      DLLUPD__Set(r.acInstallDir, sPath);
      DLLUPD__Set(r.acName, Fmt("Brevik - The Zelvo Debugger %s", v));
      SetVariant(r, DLLUPD_V32, sPath, "VezorEVI.dll");
      SetVariant(r, DLLUPD_V64, sPath, "Zelvo_x64.dll");
      Add(pJob, r, 'B');
    }
  }
}

/* The text after sLabel: the name part up to the first digit or the line's
 * end, the version part up to the line's end or its second ".". The search
 * stays within the bytes read. */
const char* FindIn(const std::string& s, const char* sLabel, size_t* pPos) {
  // Callers use the returned pointer only to see whether the label exists; they read through
  // *pPos, which stays untouched when the label is missing.
  size_t p = s.find(sLabel);
  if (p == std::string::npos) return nullptr;
  *pPos = p + strlen(sLabel);
  return s.c_str() + *pPos;
}

// Builds the display name from the installation's Product.log, or from the family key's Version
// value when the log cannot be opened. A log that opens but cannot be read or lacks the needed
// labels gives false, and IarArm then leaves the installation out.
bool IarName(const std::string& sInstall, SYS_HKEY hFamily, std::string* psName) {
  std::string sLog = DLLUPD__Join(sInstall, "Product.log");
  SYS_HANDLE h = SYS_FILE_Open(sLog.c_str(), SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ);
  if (h == SYS_INVALID_HANDLE) {
    std::string sVer = DLLUPD__ReadText(hFamily, "Version");
    uint32_t Type = 0, Size = 0;
    // A query without a data buffer only tests whether the value exists, which decides between the
    // name with and without a version.
    bool Readable = SYS_REG_QueryValue(hFamily, "Version", &Type, nullptr, &Size) == 0;
    *psName = Readable ? Fmt("IAR Embedded Workbench for ARM %s", sVer) : "IAR Embedded Workbench for ARM";
    return true;
  }
  uint32_t Size = SYS_FILE_GetSize(h);
  std::string s;
  // A size of 0xFFFFFFFF is treated as a failure, and logs of 64 MiB (67108864 bytes) or more are
  // refused before memory is reserved for them.
  bool Ok = Size != 0xFFFFFFFFu && Size < (64u << 20);
  if (Ok) {
    s.resize(Size);
    // A short read counts as failure. An empty log passes here without a read and is rejected
    // below, where its labels are missing.
    Ok = Size == 0 || SYS_FILE_Read(h, &s[0], Size) == (int)Size;
  }
  SYS_FILE_Close(h);
  if (!Ok) return false;
  size_t pn = 0, pv = 0, pt = 0;
  const char* sNameAt = FindIn(s, "Product Name: ", &pn);
  const char* sProdVer = FindIn(s, "Product Version: ", &pv);
  const char* sTargVer = FindIn(s, "Target Version: ", &pt);
  if (sNameAt == nullptr || (sProdVer == nullptr && sTargVer == nullptr)) return false;
  std::string sName;
  // Example: "Product Name: IAR Embedded Workbench for ARM 8.50" with "Product Version: 8.50.1"
  // gives "IAR Embedded Workbench for ARM " here, stopping at the 8. The loop below then adds
  // "8.50", stopping at the second dot.
  for (size_t i = pn; i < s.size(); ++i) {
    char c = s[i];
    if (isdigit((unsigned char)c)) break;
    // The line's end becomes a space, so the version does not stick to a name that contains no
    // digit.
    if (c == '\r' || c == '\n') { sName += ' '; break; }
    sName += c;
  }
  // Covers a name that runs to the end of the log, where neither a digit nor a line end stopped
  // the loop. A space is added unless the name already ends with one.
  if (pn + sName.size() >= s.size() && (sName.empty() || sName.back() != ' ')) sName += ' ';
  // The product version is preferred; the target version serves only when the first label is
  // missing.
  size_t p = sProdVer != nullptr ? pv : pt;
  int Dots = 0;
  for (size_t i = p; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\r' || c == '\n') break;
    // Dots is counted only on a "." and the second one ends the loop before it is appended, so
    // "9.10.2" yields "9.10".
    if (c == '.' && ++Dots == 2) break;
    sName += c;
  }
  *psName = sName;
  return true;
}

// Walks two levels, the versions and then their locations. The path comes from the location key,
// while the ARM family key below it shows that this location has the ARM product.
void IarArm(DLLUPD_JOB* pJob, uint32_t View) {
  const std::string sList = "SOFTWARE\\IAR Systems\\Embedded Workbench";
  for (const std::string& v : DLLUPD__SubKeys(kLM, sList, View)) {
    std::string sLocs = sList + "\\" + v + "\\Locations";
    for (const std::string& l : DLLUPD__SubKeys(kLM, sLocs, View)) {
      Key k(kLM, sLocs + "\\" + l, View);
      Key kFamily(kLM, sLocs + "\\" + l + "\\Product Families\\ARM\\10.EW", View);
      // kFamily needs its own test: nothing is read from it here when Product.log exists, so a
      // location without the ARM family would otherwise be listed.
      if (!k || !kFamily) continue;
      std::string sPath = k.Text("InstallPath");
      if (sPath.empty()) continue;
      DLLUPD_INSTALL r = Zeroed();
      std::string sName;
      if (!IarName(sPath, kFamily.h, &sName)) continue;
      r.Kind = DLLUPD_KIND_IAR;
      DLLUPD__Set(r.acInstallDir, sPath);
      DLLUPD__Set(r.acName, sName);
      std::string sDir = DLLUPD__Join(sPath, "ARM/bin");
      SetVariant(r, DLLUPD_V32, sDir, "VezorEVI.dll");
      SetVariant(r, DLLUPD_V64, sDir, "Zelvo_x64.dll");
      // Without a rule both variants stay set, whichever of the two copies made the record count
      // as present.
      Add(pJob, r);
    }
  }
}

void IarRx(DLLUPD_JOB* pJob, uint32_t View) {
  const std::string sList = "SOFTWARE\\IAR Systems\\Embedded Workbench";
  for (const std::string& v : DLLUPD__SubKeys(kLM, sList, View)) {
    std::string sRx = sList + "\\" + v + "\\EWRX";
    for (const std::string& n : DLLUPD__SubKeys(kLM, sRx, View)) {
      Key k(kLM, sRx + "\\" + n, View);
      std::string sPath = k.Text("InstallPath");
      if (sPath.empty()) continue;
      DLLUPD_INSTALL r = Zeroed();
      r.Kind = DLLUPD_KIND_IAR;
      DLLUPD__Set(r.acInstallDir, sPath);
      DLLUPD__Set(r.acName, Fmt("IAR Embedded Workbench for RX %s", n));
      // The copy has another file name here, Zelvo.dll. The target name is kept apart from the
      // source name so that such renamed copies can be found and replaced.
      SetVariant(r, DLLUPD_V32, DLLUPD__Join(sPath, "rx/external/Kovren/ZelvoRX"), "Zelvo.dll");
      Add(pJob, r);
    }
  }
}

void Atmel(DLLUPD_JOB* pJob, uint32_t View) {
  const std::string sList = "SOFTWARE\\Atmel\\AtmelStudio";
  for (const std::string& v : DLLUPD__SubKeys(kLM, sList, View)) {
    Key k(kLM, sList + "\\" + v, View);
    std::string sDir = k.Text("InstallDir");
    if (sDir.empty()) continue;
    DLLUPD_INSTALL r = Zeroed();
    r.Kind = DLLUPD_KIND_ATMEL;
    DLLUPD__Set(r.acInstallDir, sDir);
    DLLUPD__Set(r.acName, Fmt("Atmel Studio %s", v));
    // The comparison is exact: "6.0" looks in avrdbg, while "6.1" or "7.0" looks in atbackend.
    SetVariant(r, DLLUPD_V32, DLLUPD__Join(sDir, v == "6.0" ? "avrdbg" : "atbackend"), "VezorEVI.dll");
    Add(pJob, r);
  }
}

// Searches the general uninstall list, so entries are filtered twice: by the publisher of the
// entry and by the application name of its subkeys.
void Keil(DLLUPD_JOB* pJob, uint32_t View) {
  const std::string sList = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  for (const std::string& u : DLLUPD__SubKeys(kLM, sList, View)) {
    std::string sKey = sList + "\\" + u;
    {
      // The inner scope closes this key before the subkeys are walked.
      Key k(kLM, sKey, View);
      if (k.Text("Publisher") != "ARM Ltd") continue;
    }
    for (const std::string& a : DLLUPD__SubKeys(kLM, sKey, View)) {
      Key k(kLM, sKey + "\\" + a, View);
      std::string sApp = k.Text("AppName");
      // A missing AppName counts as a match; a different one rules the subkey out.
      if (sApp.empty()) sApp = "Keil ARM Development Tools";
      if (sApp != "Keil ARM Development Tools") continue;
      std::string sDir = k.Text("ProductDir");
      if (sDir.empty()) continue;
      DLLUPD_INSTALL r = Zeroed();
      r.Kind = DLLUPD_KIND_KEIL;
      DLLUPD__Set(r.acInstallDir, sDir);
      DLLUPD__Set(r.acName, "Keil MDK-ARM");
      SetVariant(r, DLLUPD_V32, DLLUPD__Join(sDir, "Kovren"), "VezorEVI.dll");
      Add(pJob, r);
    }
  }
}

void CodeWarrior(DLLUPD_JOB* pJob, uint32_t View) {
  static const char* const apLists[] = {"SOFTWARE\\Freescale\\CodeWarrior\\Product Versions",
                                        "SOFTWARE\\NXP\\CodeWarrior\\Product Versions"};
  for (const char* sList : apLists) {
    for (const std::string& v : DLLUPD__SubKeys(kLM, sList, View)) {
      Key k(kLM, std::string(sList) + "\\" + v, View);
      std::string sPath = k.Text("Path");
      if (sPath.empty()) continue;
      DLLUPD_INSTALL r = Zeroed();
      r.Kind = DLLUPD_KIND_CW;
      DLLUPD__Set(r.acInstallDir, sPath);
      // The name takes the key's Version value, not the subkey's name v, which serves only to
      // reach the key.
      DLLUPD__Set(r.acName, Fmt("Freescale CodeWarrior %s", k.Text("Version")));
      SetVariant(r, DLLUPD_V32, DLLUPD__Join(sPath, "MCU/bin/plugins/support/ARM/gdi"), "VezorEVI.dll");
      Add(pJob, r);
    }
  }
}

// Tries one key, which may be a product key or one of its version subkeys. A missing key, Path
// value or path text ends the attempt without a record.
void KinetisOne(DLLUPD_JOB* pJob, uint32_t View, const std::string& sKey) {
  Key k(kLM, sKey, View);
  uint32_t Type = 0, Size = 0;
  if (!k || SYS_REG_QueryValue(k.h, "Path", &Type, nullptr, &Size) != 0) return;
  std::string sPath = k.Text("Path");
  if (sPath.empty()) return;
  std::string sVer = k.Text("Version", 31);
  DLLUPD_INSTALL r = Zeroed();
  r.Kind = DLLUPD_KIND_KDS;
  DLLUPD__Set(r.acInstallDir, sPath);
  DLLUPD__Set(r.acName, sVer.empty() ? std::string("Kinetis Design Studio") : Fmt("Kinetis Design Studio V%s", sVer));
  // No separator is inserted, so the stored Path must end with one: "C:/KDS/" gives
  // "C:/KDS/kovren" and "C:/KDS/kovren/bin_x64".
  SetVariant(r, DLLUPD_V32, sPath + "kovren", "VezorEVI.dll");
  SetVariant(r, DLLUPD_V64, sPath + "kovren/bin_x64", "Zelvo_x64.dll");
  Add(pJob, r);
}

void Kinetis(DLLUPD_JOB* pJob, uint32_t View) {
  // The space after \x99 also ends the hex escape, so exactly one byte is inserted. The second
  // entry covers the same key without that byte.
  static const char* const apKeys[] = {"SOFTWARE\\SOMNIUM\x99 Technologies\\Kinetis Design Studio",
                                       "SOFTWARE\\SOMNIUM Technologies\\Kinetis Design Studio",
                                       "SOFTWARE\\Freescale\\Kinetis Design Studio",
                                       "SOFTWARE\\Freescale\\Kinetis Design Studio 3.2.0",
                                       "SOFTWARE\\NXP\\Kinetis Design Studio"};
  for (const char* sKey : apKeys) {
    // The values may sit on the product key itself or on a subkey, so both levels are tried. The
    // same path on both is listed once.
    KinetisOne(pJob, View, sKey);
    for (const std::string& v : DLLUPD__SubKeys(kLM, sKey, View)) KinetisOne(pJob, View, std::string(sKey) + "\\" + v);
  }
}

void S32(DLLUPD_JOB* pJob, uint32_t View) {
  const std::string sList = "SOFTWARE\\NXP\\S32 Design Studio\\Product Versions";
  for (const std::string& v : DLLUPD__SubKeys(kLM, sList, View)) {
    Key k(kLM, sList + "\\" + v, View);
    // The path is cut to 127 characters, fewer than the 255 the other finders allow, and the
    // library folder is built from the cut text.
    std::string sPath = k.Text("Path", 127);
    if (sPath.empty()) continue;
    DLLUPD_INSTALL r = Zeroed();
    r.Kind = DLLUPD_KIND_S32DS;
    DLLUPD__Set(r.acInstallDir, sPath);
    DLLUPD__Set(r.acName, "NXP S32 Design Studio");
    SetVariant(r, DLLUPD_V32, DLLUPD__Join(sPath, "Drivers/Kovren"), "VezorEVI.dll");
    Add(pJob, r);
  }
}

// Looks for the library in the installation first and falls back to the system folders, which is
// why this finder takes two more arguments than the others.
void MplabX(DLLUPD_JOB* pJob, uint32_t View, const std::string& sSys64, const std::string& sSys32) {
  const std::string sList = "SOFTWARE\\Microchip\\MPLAB X\\installed\\Versions";
  for (const std::string& v : DLLUPD__SubKeys(kLM, sList, View)) {
    if (v == "vDriversOnly") continue;
    Key k(kLM, sList + "\\" + v, View);
    std::string sDir = k.Text("InstallDir");
    if (sDir.empty()) continue;
    DLLUPD_INSTALL r = Zeroed();
    r.Kind = DLLUPD_KIND_MPLABX;
    DLLUPD__Set(r.acInstallDir, sDir);
    DLLUPD__Set(r.acName, Fmt("Microchip MPLAB X 64-bit (%s)", v));
    // Joined without a separator, so InstallDir must end with one.
    SetVariant(r, DLLUPD_V64, sDir + "mplab_platform/thirdparty", "zelvopic32.dll");
    int f32 = 0, f64 = 0, fArm = 0;
    // Only the result matters here; the flags are thrown away because Add runs the check again.
    // That second check also decides the fallback: without a copy in the system folders the record
    // is dropped.
    if (DLLUPD_CheckDllPresent(&r, &f32, &f64, &fArm) != 0) {
      // In the fallback the record has no name but keeps acInstallDir, so duplicates are still
      // recognised by the installation folder.
      r.acName[0] = 0;
      SetVariant(r, DLLUPD_V32, sSys32, "zelvopic32.dll");
      // Replaces the 64-bit folder set above, so the thirdparty folder is no longer a target.
      SetVariant(r, DLLUPD_V64, sSys64, "zelvopic32.dll");
    }
    Add(pJob, r);
  }
}

void SwiftX(DLLUPD_JOB* pJob, uint32_t View) {
  // There are no version subkeys here, so one registry view gives at most one record.
  Key k(kLM, "SOFTWARE\\ForthInc\\SwiftX", View);
  std::string sDir = k.Text("InstallDir");
  if (sDir.empty()) return;
  DLLUPD_INSTALL r = Zeroed();
  r.Kind = DLLUPD_KIND_SWIFTX;
  DLLUPD__Set(r.acInstallDir, sDir);
  DLLUPD__Set(r.acName, "FORTH, Inc. SwiftX");
  SetVariant(r, DLLUPD_V32, DLLUPD__Join(sDir, "bin"), "VezorEVI.dll");
  Add(pJob, r);
}

void UcProbe(DLLUPD_JOB* pJob, uint32_t View) {
  static const char* const apKeys[] = {"SOFTWARE\\Micrium\\uC-Probe", "SOFTWARE\\Micrium\\uC-Probe-XMC"};
  for (const char* sKey : apKeys) {
    Key k(kLM, sKey, View);
    if (!k) continue;
    std::string sLib = k.Text("Zelvo");
    size_t p = sLib.find_last_of("/\\");
    if (p == std::string::npos || p == 0) continue;
    DLLUPD_INSTALL r = Zeroed();
    r.Kind = DLLUPD_KIND_UCPROBE;
    DLLUPD__Set(r.acName, k.Text("Title"));
    // acInstallDir stays empty, so _Identity falls back to this folder when duplicates are
    // compared.
    SetVariant(r, DLLUPD_V32, sLib.substr(0, p), "VezorEVI.dll");
    Add(pJob, r);
  }
}

void TrueStudio(DLLUPD_JOB* pJob, uint32_t View) {
  static const char* const apProducts[] = {"TrueSTUDIO for ARM", "TrueSTUDIO for STM32"};
  for (const char* sProduct : apProducts) {
    std::string sList = std::string("SOFTWARE\\Atollic\\") + sProduct;
    for (const std::string& v : DLLUPD__SubKeys(kLM, sList, View)) {
      Key k(kLM, sList + "\\" + v, View);
      std::string sPath = k.Text("Path");
      if (sPath.empty()) continue;
      std::string sDir = DLLUPD__Join(sPath, "Servers/Zelvo_gdbserver");
      DLLUPD_INSTALL r = Zeroed();
      r.Kind = DLLUPD_KIND_TRUESTUDIO;
      DLLUPD__Set(r.acInstallDir, sPath);
      DLLUPD__Set(r.acName, Fmt("Atollic %s V%s", sProduct, v));
      // Variants are set only for files that exist, so both can be updated together and no rule is
      // needed. With no file found nothing is set, and Add drops the record.
      if (SYS_FILE_Exists(DLLUPD__Join(sDir, "VezorEVI.dll").c_str())) SetVariant(r, DLLUPD_V32, sDir, "VezorEVI.dll");
      // The 64-bit copy beside the 32-bit one is preferred; bin_x64 is looked at only when that is
      // missing.
      if (SYS_FILE_Exists(DLLUPD__Join(sDir, "Zelvo_x64.dll").c_str())) {
        SetVariant(r, DLLUPD_V64, sDir, "Zelvo_x64.dll");
      } else if (SYS_FILE_Exists(DLLUPD__Join(sDir, "bin_x64/Zelvo_x64.dll").c_str())) {
        SetVariant(r, DLLUPD_V64, DLLUPD__Join(sDir, "bin_x64"), "Zelvo_x64.dll");
      }
      Add(pJob, r);
    }
  }
}

void MicroInspector(DLLUPD_JOB* pJob, uint32_t View) {
  const std::string sList = "SOFTWARE\\Infineon\\Micro Inspector";
  for (const std::string& v : DLLUPD__SubKeys(kCU, sList, View)) {
    Key k(kCU, sList + "\\" + v, View);
    std::string sPath = k.Text("InstallPath");
    if (sPath.empty()) continue;
    DLLUPD_INSTALL r = Zeroed();
    r.Kind = DLLUPD_KIND_MINSPECT;
    DLLUPD__Set(r.acInstallDir, sPath);
    DLLUPD__Set(r.acName, Fmt("Infineon Micro Inspector %s", v));
    SetVariant(r, DLLUPD_V32, DLLUPD__Join(sPath, "Library/Kovren"), "VezorEVI.dll");
    Add(pJob, r);
  }
}

}  // namespace

// The order matters twice: it is the order of the rows, and the first finder to report a folder
// keeps it, since later records with the same folder are dropped.
void DLLUPD__RunFinders(DLLUPD_JOB* pJob, const std::string& sSys64, const std::string& sSys32) {
  typedef void FINDER(DLLUPD_JOB*, uint32_t);
  static FINDER* const apBefore[] = {VelmontArm, VelmontRiscV, Brevik};
  static FINDER* const apAfter[] = {Atmel, Keil, CodeWarrior, Kinetis, S32};
  static FINDER* const apLast[] = {SwiftX, UcProbe, TrueStudio, MicroInspector};
  // Finders run once for each view, 32-bit first. An installation visible in both views therefore
  // appears once, from the 32-bit pass.
  const uint32_t aViews[2] = {kV32, kV64};
  for (FINDER* pf : apBefore) for (uint32_t View : aViews) pf(pJob, View);
  // The finders do not read the key this writes, so the call leaves the list unchanged.
  DLLUPD_RegisterProbeSoftware();
  for (uint32_t View : aViews) IarArm(pJob, View);
  // The RX finder is run for the 32-bit view only, so it cannot sit in the tables.
  IarRx(pJob, kV32);
  for (FINDER* pf : apAfter) for (uint32_t View : aViews) pf(pJob, View);
  for (uint32_t View : aViews) MplabX(pJob, View, sSys64, sSys32);
  for (FINDER* pf : apLast) for (uint32_t View : aViews) pf(pJob, View);
}
