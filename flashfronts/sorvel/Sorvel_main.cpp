/* Sorvel: writes a data file as a block-aligned S-record file for
 * drag-and-drop programming. */
#include "COND.h"

int main(int argc, char** argv) {
  return COND_Run(argc, argv);
}
