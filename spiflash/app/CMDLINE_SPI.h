/*
 * CMDLINE_SPI: ParviSPI's table of command-line options (34 rows) for the
 * framework's engine, and its help box.
 *
 *   CMDLINE_SetOptionTable(CMDLINE_GetSpiOptions(), CMDLINE_SPI_NUM_OPTIONS);
 *
 * The operations on the target take the image of the active data window
 * and report their own errors; their handlers ignore the option's text and
 * return 0.
 */
#ifndef CMDLINE_SPI_H
#define CMDLINE_SPI_H

#include "CMDLINE.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CMDLINE_SPI_NUM_OPTIONS 34

const CMDLINE_OPTION* CMDLINE_GetSpiOptions(void);

/* "-help", "-?", "?": "Valid command line options:\r\n\r\n", then each row's
 * option, help text and "\r\n", in an information box titled "Commandline"
 * with the one button "OK". Always 0. */
int CMDLINE_ShowHelp(const char* sText, int OptionLen, int Pass);
/* The text of that box into sBuf (at most BufSize - 1 characters); its
 * length without the terminating 0. */
uint32_t CMDLINE_GetSpiHelpText(char* sBuf, uint32_t BufSize);

#ifdef __cplusplus
}
#endif

#endif
