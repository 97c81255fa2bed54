/* Parvi: the flash programmer, command-line edition. */
#include "PARVICL.h"

int main(int argc, char** argv) {
  return PARVICL_Run(argc, argv);
}
