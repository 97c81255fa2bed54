#include "SHOTS.h"
std::vector<SHOT> SHOTS_KitGroup(void) { return {}; }
