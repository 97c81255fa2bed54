/*
 * The command line the command-line edition runs. Nothing keeps the
 * program alive after its command line, so it always ends with "-exit":
 * added when no argument is that option (found as the parser finds it), and
 * a start without arguments shows the help.
 */
#include <cstring>

#include "CMDLINE.h"
#include "PARVICL.h"

const char PARVICL_HELP_NOTE[] =
    "This command-line edition always ends after its command line, as if it ended with \"-exit\"; "
    "started without arguments it runs \"-help -exit\".";

std::vector<std::string> PARVICL_GetArguments(int argc, char** argv) {
  std::vector<std::string> v;
  v.push_back(argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : "Parvi");
  bool HasExit = false;
  for (int i = 1; argv != nullptr && i < argc; ++i) {
    const char* s = argv[i] != nullptr ? argv[i] : "";
    const char* sOption = CMDLINE_GetOptionText(CMDLINE_FindOption(s));
    HasExit = HasExit || (sOption != nullptr && std::strcmp(sOption, "-exit") == 0);
    v.push_back(s);
  }
  if (v.size() == 1) {
    v.push_back("-help");
  }
  if (!HasExit) {
    v.push_back("-exit");
  }
  return v;
}
