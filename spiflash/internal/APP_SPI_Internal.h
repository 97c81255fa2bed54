/*
 * What the SPI program's table and its connection record share.
 */
#ifndef APP_SPI_INTERNAL_H
#define APP_SPI_INTERNAL_H

#include "APP_SPI.h"

/* The connection fields of a GENERAL record (no override). */
void APP__ConnectFromGeneral(APP_CONNECT_PARA* p, const SPI_PROJ_GENERAL& g);

#endif
