/* QLOG_Main: the logger's course. Banner, options and prompts, the probe
 * session, the control-block search, the channel, then the logging loop
 * until a key, a read fault or a failed write. */
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <memory>
#include <thread>

#include "CONSOLE.h"
#include "PROBE.h"
#include "QLOG.h"
#include "SYS.h"
#include "UTIL.h"

namespace {

constexpr uint32_t kSearchPeriodMs = 2;
constexpr std::chrono::milliseconds kPass(2);  /* one read every 2 ms */
constexpr uint32_t kRatePeriodMs = 500;
constexpr int kSearching = -2;
const char* const kSeparator = "------------------------------------------------------------ \n";

char _acLogDir[SYS_MAX_PATH];

void _PrintBanner(void) {
  CONSOLE_Printf("KOVREN Zelvo Quorl Logger");
  CONSOLE_Printf("\nCompiled %s %s\n", __DATE__, __TIME__);
  CONSOLE_Printf("(c) Kovren. All rights reserved.\nwww.kovren.invalid\n\n");
  CONSOLE_Printf("Default logfile path: %s\n\n", _acLogDir);
  CONSOLE_Printf("%s\n", kSeparator);
}

int _Error(const char* sText) {
  CONSOLE_Printf("\nERROR: %s", sText);
  return -1;
}

/* A key press: a non-zero byte; the end of input sets the quit flag. */
bool _KeyPressed(void) {
  int Key = SYS_KEYS_Poll(0);
  if (Key == SYS_KEY_END) {
    QLOG_Options.Quit = 1;
    return false;
  }
  return Key > 0;
}

/* Waits while the library still searches: the number of up channels, or
 * -1 (printed; nothing printed when the input ended). */
int _SearchControlBlock(void) {
  CONSOLE_Printf("\nSearching for Quorl Control Block...");
  for (;;) {
    uint32_t Direction = 0;  /* up */
    int n = ZELVO_QUORLTERMINAL_Control(3, &Direction);
    if (n >= 0) {
      return n;
    }
    if (n != kSearching || _KeyPressed()) {
      return _Error("Quorl Control Block not found. Cannot get data.\n");
    }
    if (QLOG_Options.Quit) {
      return -1;
    }
    SYS_Sleep(kSearchPeriodMs);
  }
}

int _Describe(int Index, ZELVO_QUORL_CHANNEL_DESC* pDesc) {
  memset(pDesc, 0, sizeof(*pDesc));
  pDesc->BufferIndex = Index;
  pDesc->Direction = 0;
  int r = ZELVO_QUORLTERMINAL_Control(2, pDesc);
  pDesc->acName[sizeof(pDesc->acName) - 1] = '\0';  /* a name without its end is cut at 31 */
  return r;
}

/* Lists the channels and picks one: its index, or -1 (printed). */
int _SelectChannel(int NumChannels, char* sName, uint32_t NameSize) {
  const QLOG_OPTIONS& o = QLOG_Options;
  ZELVO_QUORL_CHANNEL_DESC Desc;
  CONSOLE_Printf("OK.\n%d up-channels found:\n", NumChannels);
  for (int i = 0; i < NumChannels; ++i) {
    if (_Describe(i, &Desc) < 0) {
      return _Error("Failed to get Quorl Channel description.\n");
    }
    CONSOLE_Printf("%i: %s\n", i, Desc.acName);
  }
  sName[0] = '\0';
  if (o.ChannelIndex >= 0) {
    if (o.ChannelIndex >= NumChannels) {
      CONSOLE_Printf("\nERROR: Quorl Channel %d not found. Cannot get data.\n", o.ChannelIndex);
      return -1;
    }
    if (_Describe(o.ChannelIndex, &Desc) < 0) {
      CONSOLE_Printf("Quorl Channel description unknown.\n");
    } else {
      UTIL_CopyString(sName, Desc.acName, NameSize);
      CONSOLE_Printf("Selected Quorl Channel description: \n  Index: %d\n  Name:  %s\n  Size:  %d bytes.\n",
                     o.ChannelIndex, Desc.acName, (int)Desc.SizeOfBuffer);
    }
    return o.ChannelIndex;
  }
  if (o.acChannelName[0] == '\0') {
    return _Error("Quorl Channel not selected. Cannot get data.\n");
  }
  for (int i = 0; i < NumChannels; ++i) {
    if (_Describe(i, &Desc) >= 0 && strcmp(Desc.acName, o.acChannelName) == 0) {
      UTIL_CopyString(sName, Desc.acName, NameSize);
      CONSOLE_Printf("Selected Quorl Channel description:\n  Index: %d\n  Name:  %s\n  Size:  %d bytes.\n", i,
                     Desc.acName, (int)Desc.SizeOfBuffer);
      return i;
    }
  }
  CONSOLE_Printf("\nERROR: Could not find Quorl Channel %s. Cannot get data.\n", o.acChannelName);
  return -1;
}

SYS_HANDLE _OpenOutput(const char* sChannelName) {
  char acPath[SYS_MAX_PATH];
  if (QLOG_Options.acOutFile[0] != '\0') {
    UTIL_CopyString(acPath, QLOG_Options.acOutFile, sizeof(acPath));
  } else {
    char acName[QLOG_PATH_SIZE];
    QLOG_DefaultFileName(sChannelName, acName, sizeof(acName));
    if (SYS_MakeAbsPath(_acLogDir, acName, acPath, sizeof(acPath)) != 0) {
      return SYS_INVALID_HANDLE;
    }
  }
  SYS_HANDLE h =
      SYS_FILE_Open(acPath, SYS_FILE_FLAG_WRITE | SYS_FILE_FLAG_CREATE | SYS_FILE_FLAG_TRUNCATE | SYS_FILE_FLAG_SHARE_READ);
  if (h != SYS_INVALID_HANDLE) {
    CONSOLE_Printf("\nOutput file: %s\n", acPath);
  }
  return h;
}

void _PrintRate(uint64_t PeriodBytes, uint32_t ElapsedMs, uint64_t Total) {
  char acRate[32];
  char acTotal[32];
  QLOG_FormatSize(PeriodBytes * 1000u / (ElapsedMs != 0 ? ElapsedMs : 1u), acRate, sizeof(acRate));
  QLOG_FormatSize(Total, acTotal, sizeof(acTotal));
  CONSOLE_Printf("\r");
  CONSOLE_Printf("Transfer rate: %s/s ", acRate);
  CONSOLE_Printf("Data written: %s ", acTotal);
}

/* Writes the channel into the file until a key (0), a read fault (1) or a
 * failed write (-1). */
int _LogLoop(int Channel, SYS_HANDLE hFile) {
  std::unique_ptr<uint8_t[]> pBuf(new uint8_t[QLOG_READ_SIZE]);
  uint64_t Total = 0;
  uint64_t PeriodBytes = 0;
  uint32_t PeriodStart = SYS_GetTickMs();
  auto Next = std::chrono::steady_clock::now();
  for (;;) {
    int n = ZELVO_QUORLTERMINAL_Read((uint32_t)Channel, pBuf.get(), QLOG_READ_SIZE);
    if (n < 0) {
      CONSOLE_Printf("\nERROR: ");
      CONSOLE_Printf("Failed to read data.\n");
      return 1;
    }
    if (n > 0) {
      if (SYS_FILE_Write(hFile, pBuf.get(), (uint32_t)n) != n) {
        return _Error("Could not write to log file.\n");
      }
      PeriodBytes += (uint32_t)n;
      Total += (uint32_t)n;
    }
    uint32_t Elapsed = SYS_GetTickMs() - PeriodStart;
    if (Elapsed >= kRatePeriodMs) {
      _PrintRate(PeriodBytes, Elapsed, Total);
      PeriodBytes = 0;
      PeriodStart += Elapsed;
    }
    if (_KeyPressed()) {
      QLOG_Options.Quit = 1;
    }
    if (QLOG_Options.Quit) {
      return 0;
    }
    /* A pass every 2 ms, its work included: at 1 MiB per read the pace
     * stays 1 MiB per 2 ms instead of per 2 ms plus the work. A late wake-up
     * is made up by the next pass; one that fell further behind starts the
     * schedule anew instead of catching up in a burst. */
    Next += kPass;
    auto Now = std::chrono::steady_clock::now();
    if (Next > Now) {
      std::this_thread::sleep_until(Next);
    } else if (Now - Next > kPass) {
      Next = Now;
    }
  }
}

/* Everything after the prompts: the session and the logging. */
int _Run(SYS_HANDLE* phFile) {
  if (QLOG_Connect() != 0) {
    return -1;
  }
  char acProduct[260] = "";
  VEZOREVI_EMU_GetProductName(acProduct, sizeof(acProduct));
  acProduct[sizeof(acProduct) - 1] = '\0';
  CONSOLE_Printf("\n%s", kSeparator);
  CONSOLE_Printf("Connected to:\n  %s\n  S/N: %u\n", acProduct, (unsigned)VEZOREVI_GetSN());
  SYS_KEYS_Begin();
  int n = _SearchControlBlock();
  if (n < 0) {
    return -1;
  }
  char acName[QLOG_CHANNEL_SIZE];
  int Channel = _SelectChannel(n, acName, sizeof(acName));
  if (Channel < 0) {
    return -1;
  }
  *phFile = _OpenOutput(acName);
  if (*phFile == SYS_INVALID_HANDLE) {
    return _Error("Could not open/create log file. (Insufficient permission?)\n");
  }
  CONSOLE_Printf("\nGetting Quorl data from target. Press any key to quit.\n");
  CONSOLE_Printf("%s", kSeparator);
  QLOG_Options.Quit = 0;
  return _LogLoop(Channel, *phFile);
}

}  // namespace

void QLOG_DefaultFileName(const char* sChannel, char* sBuf, uint32_t BufSize) {
  char acSafe[QLOG_CHANNEL_SIZE];
  uint32_t i = 0;
  for (; sChannel[i] != '\0' && i + 1 < sizeof(acSafe); ++i) {
    unsigned char c = (unsigned char)sChannel[i];
    acSafe[i] = (c == '/' || c == '\\' || c < 0x20 || c > 0x7E) ? '_' : (char)c;
  }
  acSafe[i] = '\0';
  UTIL_Snprintf(sBuf, (int32_t)BufSize, "QuorlLogger_Channel_%s.log", acSafe);
}

int QLOG_Main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  QLOG_ResetOptions();
  if (SYS_GetAppDataDir(_acLogDir, sizeof(_acLogDir)) != 0) {
    _acLogDir[0] = '\0';
  }
  _PrintBanner();
  (void)SYS_GetTickMs();
  int r = QLOG_ParseOptions(argc, argv);
  if (r != 0) {
    return r;
  }
  SYS_HANDLE hFile = SYS_INVALID_HANDLE;
  r = QLOG_RunPrompts();
  if (r == 0) {
    r = _Run(&hFile);
  }
  CONSOLE_Printf("\nShutting down...");
  VEZOREVI_Close();
  if (hFile != SYS_INVALID_HANDLE) {
    SYS_FILE_Close(hFile);
  }
  CONSOLE_Printf(" Done.");
  SYS_KEYS_End();
  return r;
}
