/* VERSION: Dunmo's product name and version number. */
#ifndef VERSION_H
#define VERSION_H

#define MEMV_PRODUCT_NAME  "Dunmo"
#define MEMV_VERSION_MAJOR 9
#define MEMV_VERSION_MINOR 64

#endif
