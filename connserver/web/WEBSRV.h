/*
 * WEBSRV: the master connection server's web interface on 127.0.0.1. A
 * thread "WEBS_SERVER" accepts browsers and starts one "WEBS_CLIENT" thread
 * per connection (at most 64; the surplus gets the 503 page after about a
 * second), which serves it with Webrin over the page files built into the
 * program. The page lists the connections of the master and updates itself
 * through the event stream "TabX_SSEOutput.cgi".
 *
 *   if (WEBSRV_Init(19080) != 0) { ... another instance runs ... }
 */
#ifndef WEBSRV_H
#define WEBSRV_H

#include <stdint.h>

#include "WEBRIN.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Starts listening and the accept thread: 0, or -1 after logging the cause. */
int WEBSRV_Init(int Port);
/* Stops the accept thread and waits (at most 5 s) for it and for the
 * client threads to end, then closes the listener: for a program that
 * ends after WEBSRV_Init, so that no web thread runs into its exit. */
void WEBSRV_Exit(void);

/* One built-in file of the page. */
typedef struct WEBSRV_FILE {
  const char*    sPath;  /* "/index.htm"; null ends the table */
  const uint8_t* pData;
  uint32_t       Size;
} WEBSRV_FILE;
extern const WEBSRV_FILE WEBSRV_aFiles[];  /* generated from files/ at build time */

/* The event of the index page: one "INDEX_SSE_CSVPageData" event with the connection rows. */
void WEBSRV_WriteIndexEvent(WEBRIN_OUTPUT* pOutput);
/* Writes a text that came from a client as element content: HTML-escaped,
 * "|" and ";" as character references so that they never split a row. */
void WEBSRV_SendEscaped(WEBRIN_OUTPUT* pOutput, const char* sText);

#ifdef __cplusplus
}
#endif

#endif
