/*
 * The groups of parvi_shots, and the Parvi program they run in: the job
 * table on the worker with the simulated library, the MCU database and a
 * copy of the SIM-CM4F project (set up once; the worker ends at exit).
 */
#ifndef SHOTS_PARVI_H
#define SHOTS_PARVI_H

#include <vector>

#include "SHOTS.h"

std::vector<SHOT> SHOTS_ParviDialogsGroup(void);
std::vector<SHOT> SHOTS_ParviMainWindowGroup(void);
std::vector<SHOT> SHOTS_ParviProjSettingsGroup(void);
std::vector<SHOT> SHOTS_ParviVorderGroup(void);
class MainWindow;
/* Parvi's window on the sample project, made once and kept across the shots. */
MainWindow* SHOTS_ParviWindow(std::string* pError);
/* The state folder of the simulated library of that window (empty before it). */
std::string SHOTS_ParviStateDir(void);
/* Parvi's tables, the simulator and the worker: true once they run. */
bool SHOTS_StartParvi(std::string* pError);
/* Ends the worker (posted at exit by the group that started Parvi). */
void SHOTS_StopParvi(void);

#endif
