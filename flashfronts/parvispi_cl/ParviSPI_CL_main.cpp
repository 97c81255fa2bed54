/* ParviSPI_CL: the SPI flash programmer's console edition. */
#include "CL.h"

int main(int argc, char** argv) {
  return CL_Main(argc, argv);
}
