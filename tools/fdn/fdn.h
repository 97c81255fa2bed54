/*
 * fdn: test-support command (not a deliverable) that exposes foundation
 * operations to the shell so outside tools can be compared with our output.
 *
 *   fdn crc32 FILE
 *
 * Every command is one row of the table in fdn_main.cpp; a handler gets the
 * arguments behind the command name and returns the process exit code.
 */
#ifndef FDN_H
#define FDN_H

typedef int FDN_HANDLER(int argc, char** argv);

int FDN_CmdSelfCheck(int argc, char** argv);  /* fdn_selfcheck.cpp */
int FDN_CmdCrc32(int argc, char** argv);      /* fdn_crc.cpp */
int FDN_CmdCrc32C(int argc, char** argv);     /* fdn_crc.cpp */
int FDN_CmdProbeDLL(int argc, char** argv);   /* fdn_probedll.cpp */
int FDN_CmdGen(int argc, char** argv);        /* fdn_gen.cpp */
int FDN_CmdConvert(int argc, char** argv);    /* fdn_convert.cpp */
int FDN_CmdRanges(int argc, char** argv);     /* fdn_convert.cpp */

/* Reads a whole file into a freshly allocated buffer (free with delete[]).
 * Returns 0, or -1 with a message on stderr. */
int FDN_ReadFile(const char* path, unsigned char** data, unsigned long long* size);

#endif
