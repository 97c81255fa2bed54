/*
 * Parvi's own options: on the target (connection, erase, program, verify,
 * blank check, read back into a data window, securing and starting the
 * application, the ID code for the probe library) and test data into a
 * data window. Programming and verifying take the image of the active data
 * window. Each operation reports its own errors (and so sets the
 * command-line error flag through its error box).
 */
#include "CMDLINE.h"

#include "APP.h"
#include "APP_DATA.h"
#include "APP_PARVI.h"
#include "CMDLINE_Internal.h"
#include "TARGET.h"

int CMDLINE_OnConnect(const char*, int, int) {
  TARGET_Connect();
  return 0;
}

int CMDLINE_OnDisconnect(const char*, int, int) {
  TARGET_Disconnect();
  return 0;
}

int CMDLINE_OnEraseSectors(const char*, int, int) {
  TARGET_EraseSectors();
  return 0;
}

int CMDLINE_OnEraseChip(const char*, int, int) {
  APP_EraseChipConfirmed();
  return 0;
}

int CMDLINE_OnProgramVerify(const char*, int, int) {
  TARGET_ProgramVerify(APP_GetActiveDataImage());
  return 0;
}

int CMDLINE_OnProgram(const char*, int, int) {
  TARGET_Program(APP_GetActiveDataImage());
  return 0;
}

int CMDLINE_OnAuto(const char*, int, int) {
  TARGET_AutoProgram(APP_GetActiveDataImage());
  return 0;
}

int CMDLINE_OnVerify(const char*, int, int) {
  TARGET_Verify(APP_GetActiveDataImage());
  return 0;
}

int CMDLINE_OnReadRange(const char* sText, int, int) {
  APP_ReadRangeIntoWindow(sText);
  return 0;
}

int CMDLINE_OnReadSectors(const char*, int, int) {
  APP_ReadSectorsIntoWindow();
  return 0;
}

int CMDLINE_OnSecureChip(const char*, int, int) {
  APP_SecureChipConfirmed();
  return 0;
}

int CMDLINE_OnUnsecureChip(const char*, int, int) {
  APP_LogOut("Deprecated function \"-unsecurechip\" skipped. " APP_HELP_TEXT);
  return 0;
}

int CMDLINE_OnCheckBlank(const char*, int, int) {
  TARGET_CheckBlank();
  return 0;
}

int CMDLINE_OnStartApp(const char*, int, int) {
  TARGET_StartApp(0);
  return 0;
}

int CMDLINE_OnSetIDCode(const char* sText, int, int) {
  TARGET_SetRXIDCode(sText);
  return 0;
}

int CMDLINE_OnGenerateTestData(const char* sText, int, int) {
  return APP_GenerateTestDataIntoWindow(sText);
}
