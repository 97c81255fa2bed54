/* SWOVIEWCL_Main: the console program's course. Banner and usage, command
 * line, attach mode or device prompt and speed resolution, then the loop of
 * {port list, target thread running} that every port toggle restarts, until
 * any other key (the end of input, Ctrl-C and SIGTERM count as one). The
 * output file stays open across toggles and is closed at the end. */
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "PRINTF.h"
#include "SWOVIEW.h"
#include "SWOVIEWCL.h"
#include "UTIL.h"

namespace {

constexpr uint32_t kKeyPollMs = 20;
constexpr uint32_t kExitWaitMs = 2000;
constexpr int kFrameWidth = 60;

std::atomic<int> _StopRequest{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler stores it");

void _OnSignal(int) { _StopRequest.store(1); }

void _InstallSignals(void) {
  struct sigaction Sa;
  memset(&Sa, 0, sizeof(Sa));
  Sa.sa_handler = _OnSignal;
  Sa.sa_flags = SA_RESTART;
  sigemptyset(&Sa.sa_mask);
  sigaction(SIGINT, &Sa, nullptr);
  sigaction(SIGTERM, &Sa, nullptr);
}

void _OnReport(void*, int, const char* sText) { SWOVIEWCL_PrintError(sText); }

void _Write(const std::string& s) { fwrite(s.data(), 1, s.size(), stdout); }

/* One line of the banner's frame, the text centred. */
void _FrameLine(const std::string& sText) {
  int Pad = kFrameWidth - 2 - (int)sText.size();
  int Left = Pad > 0 ? Pad / 2 : 0;
  _Write("*" + std::string((size_t)Left, ' ') + sText + std::string((size_t)(Pad > 0 ? Pad - Left : 0), ' ') + "*\n");
}

void _PrintBanner(void) {
  const std::string sStars((size_t)kFrameWidth, '*');
  _Write(sStars + "\n");
  _FrameLine("");
  _FrameLine("Kovren");
  _FrameLine("Debug probes for embedded developers");
  _FrameLine("");
  _FrameLine("(c) Kovren. All rights reserved.");
  _FrameLine("www.kovren.invalid");
  _FrameLine("");
  _FrameLine("Kovren Zelvo SWO Viewer");
  _FrameLine(std::string("Compiled ") + __DATE__ + " " + __TIME__);
  _FrameLine("");
  _Write(sStars + "\n");
  _Write("------------------------------------------------------------ \n"
         "Usage:                                                       \n"
         "  In the configuration dialog enter the target device name.  \n"
         "  SWO Viewer can show data from stimulus ports 1 to 16.      \n"
         "  0 - 9 and a - f keys toggle display of stimulus port data. \n"
         "  Ctrl-C and any other key closes SWO Viewer                 \n"
         "------------------------------------------------------------ \n\n");
}

void _PrintPorts(uint32_t Mask) {
  std::string s = "\nShowing data from stimulus port(s): ";
  bool First = true;
  for (int Port = 0; Port < SWOVIEW_NUM_PORTS; ++Port) {
    if ((Mask & (1u << Port)) != 0) {
      s += (First ? "" : ", ") + std::to_string(Port);
      First = false;
    }
  }
  _Write(s + "\n-----------------------------------------------\n");
}

int _ShutDown(int Code) {
  _Write("\nShutting down...");
  SWOVIEWCL_StopThread(1);
  SYS_Sleep(kExitWaitMs);
  _Write("\n");  /* the last line ends: the shell's prompt starts a line of its own */
  return Code;
}

/* Until a key that is no port key: the key loop over the restarted thread. */
int _Run(SWOVIEW_STATE* s) {
  SYS_KEYS_Begin();
  for (;;) {
    _PrintPorts(s->PortMask.load());
    SWOVIEWCL_StartThread();
    int Port = -1;
    while (Port < 0) {
      int Key = SYS_KEYS_Poll(kKeyPollMs);
      if (_StopRequest.load() != 0) {
        Key = SYS_KEY_END;
      }
      if (Key == SYS_KEY_NONE) {
        continue;
      }
      Port = Key >= 0 ? UTIL_HexCharToVal(Key) : -1;  /* 0-9, a-f, A-F: ports 0 to 15 */
      if (Port < 0) {
        SYS_KEYS_End();
        _Write("\nShutting down...");
        int Stopped = SWOVIEWCL_StopThread(0);
        SYS_Sleep(kExitWaitMs);
        _Write("\n");
        if (Stopped != 0) {
          _exit(SWOVIEWCL_EXIT_OK);  /* the thread is inside the library: nothing may be torn down */
        }
        SWOVIEW_CloseOutputFile();
        return SWOVIEWCL_EXIT_OK;
      }
    }
    SWOVIEWCL_StopThread(1);
    s->PortMask.fetch_xor(1u << Port);
  }
}

}  // namespace

int SWOVIEWCL_Main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  setvbuf(stdin, nullptr, _IONBF, 0);  /* the device prompt takes its line only; keys stay for the loop */
  _InstallSignals();
  SWOVIEW_SetReportFunc(_OnReport, nullptr);
  SWOVIEW_STATE* s = SWOVIEW_GetState();
  _PrintBanner();
  if (SWOVIEW_ParseCmdLine(argc, argv) != 0) {
    return _ShutDown(SWOVIEWCL_EXIT_ERROR);
  }
  if (s->AttachValue != 0) {
    _Write("Running in SWO attach mode. SWO init must be performed by target application\n");
    s->SWOSpeedKHz = s->aSWOSpeedKHz[SWOVIEW_NUM_SPEEDS];
  } else {
    SWOVIEWCL_AskDevice();
    int r = SWOVIEW_ResolveSpeeds(1);
    if (r != 0) {
      return _ShutDown(r);
    }
    char ac[SWOVIEW_MAX_DEVICE + 64];
    if (s->acDevice[0] == 0) {
      UTIL_Snprintf(ac, sizeof(ac), "\nTarget CPU is running @ %d kHz.\n", (int)s->CPUSpeedKHz);
    } else {
      UTIL_Snprintf(ac, sizeof(ac), "\nTarget CPU (%s) is running @ %d kHz.\n", s->acDevice, (int)s->CPUSpeedKHz);
    }
    _Write(ac);
  }
  _Write("Receiving SWO data @ " + std::to_string((int)s->SWOSpeedKHz) + " kHz.");
  return _Run(s);
}
