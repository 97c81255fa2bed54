/* Dunmo: the memory viewer. */
#include "MEMV_MAIN.h"

int main(int argc, char** argv) {
  return MEMV_Main(argc, argv);
}
