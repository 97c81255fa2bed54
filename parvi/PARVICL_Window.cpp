/*
 * The command-line edition's stand-in for the main window: every log line
 * is printed as it is stored, and a message box (shown only outside the
 * command-line passes, or asked for directly, as the help box is) becomes
 * one printed "<title>: <text>" line answering its default button. Lines
 * come from the worker and the main thread; the headless services' lock
 * keeps them whole and in order.
 */
#include <string>

#include "PARVICL.h"
#include "PARVICL_Internal.h"

std::string PARVICL_FormatLine(const char* pLine, uint32_t Length, bool Colours) {
  std::string s;
  s.reserve(Length);
  for (uint32_t i = 0; i < Length; ++i) {
    char c = pLine[i];
    if (c == '\r' && i + 1 < Length && pLine[i + 1] == '\n') {
      continue;  /* a box text's line ends print as plain line feeds */
    }
    if (c == '\x1B' && !Colours && i + 1 < Length && pLine[i + 1] == '[') {
      /* parameters and intermediates, then one final byte 0x40..0x7E */
      for (i += 2; i < Length && !(pLine[i] >= 0x40 && pLine[i] <= 0x7E); ++i) {
      }
      continue;
    }
    s += c;
  }
  return s;
}

PARVICL_WINDOW::PARVICL_WINDOW(FILE* pOut, bool Colours) {
  SetLineSink([pOut, Colours](const char* pLine, uint32_t Length) {
    std::string s = PARVICL_FormatLine(pLine, Length, Colours);
    fwrite(s.data(), 1, s.size(), pOut);
    fflush(pOut);
  });
}

int PARVICL_WINDOW::_PrintBox(const char* sTitle, const char* sText, int DefaultAnswer) {
  std::string s = sTitle != nullptr && sTitle[0] != 0 ? std::string(sTitle) + ": " : std::string();
  s += sText != nullptr ? sText : "";
  if (s.empty() || s.back() != '\n') {
    s += "\n";
  }
  AddLogLine(Window(), s.c_str(), (uint32_t)s.size());
  return DefaultAnswer;
}

int PARVICL_WINDOW::ShowCustMsgBox(MainWindow*, const char* sTitle, const char* sText, const char*, const char*,
                                   int DefaultAnswer, const char*, int*, int, int, int) {
  return _PrintBox(sTitle, sText, DefaultAnswer);
}

int PARVICL_WINDOW::ShowProjDlgMsgBox(ProjSettingsDialog*, const char* sTitle, const char* sText, const char*,
                                      const char*, int DefaultAnswer, int, int) {
  return _PrintBox(sTitle, sText, DefaultAnswer);
}
