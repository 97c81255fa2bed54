/*
 * The program's start order: the options, then in a master the lines that
 * say it runs, then the server; a running server never returns. The API
 * call table is handed to the command loop before the server starts.
 */
#include "CONNSRV_PROGRAM.h"
#include "DLLSRV_APICALL.h"
#include "OUT.h"
#include "WEBSRV.h"

#include <cstdlib>
#include <string>

int CONNSRV_Run(int argc, char** argv) {
  SYS_SetMessageBoxHandler(CONNSRV_MessageBoxOnce);
  /* a tunnel identification from the master: read once, then gone from the
   * environment, so that nothing this process starts inherits it */
  const char* sEnv = getenv(DLLSRV_ENV_IDENT);
  std::string sEnvIdent = sEnv != nullptr ? sEnv : "";
  unsetenv(DLLSRV_ENV_IDENT);
  DLLSRV_CONFIG Config;
  CONNSRV_DefaultConfig(&Config);
  if (argc > 1 && CONNSRV_ParseCommandLine(argc, argv, &Config, sEnvIdent.c_str()) != 0) {
    return -1;
  }
  if (Config.Mode == DLLSRV_MODE_MASTER) {
    OUT_WriteLine("Initialized web interface");
    if (WEBSRV_Init(CONNSRV_WEB_PORT) != 0) {
      OUT_Error("Error while initializing web interface of Zelvo Connection Server. "
                "Another instance in classic mode already running?");
      return 0;
    }
    OUT_WriteLine("Initialized master server");
    OUT_WriteLine("Waiting for incoming connections and commands...");
  }
  const DLLSRV_API_CALL* pTable = DLLSRV_GetApiTable();
  if (pTable == nullptr) {
    OUT_Error("Internal error: the API call table of Zelvo Connection Server is inconsistent");
    return 0;
  }
  DLLSRV_SetApiTable(pTable, ZELVO_CONN_SRV_CMD_NUM_API_CALLS);
  if (DLLSRV_Init(&Config) != 0) {
    OUT_Error("Error while initializing server module of Zelvo Connection Server. "
              "Another instance of this server already running?");
    WEBSRV_Exit();  /* the program ends: no web thread may run into its exit */
    return 0;
  }
  for (;;) {
    SYS_Sleep(10000);  /* the server's threads do the work */
  }
}
