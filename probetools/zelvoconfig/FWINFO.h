/*
 * FWINFO: firmware compile dates. A probe's firmware string ends in
 * "compiled <Mon> <day> <year> <hh>:<mm>:<ss>" (or "BTL" right after the
 * year for bootloader firmware); the date is parsed, compared with the date
 * of the firmware the probe library carries for the probe, and shown as
 * "2024 Mar 21 14:05 (Old)".
 *
 *   FW_DATE d;  FWINFO_Parse("Zelvo compiled Mar 21 2024 14:05:33", &d);
 *   char ac[64];  FWINFO_Format(ac, sizeof(ac), &Rec.ProbeFW, &Rec.HostFW);
 */
#ifndef FWINFO_H
#define FWINFO_H

#include <stdint.h>

#include "EMULIST.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FWINFO_ERR_GENERAL (-1)  /* FWINFO_Parse: no "compiled ", or a number that cannot be read */

#define FWINFO_NEWER        1    /* results of FWINFO_Compare */
#define FWINFO_EQUAL        0
#define FWINFO_OLDER        (-1)
#define FWINFO_INCOMPARABLE 2

/* Serial-number ranges of the stand-alone programmers, whose firmware the
 * probe library does not carry. */
#define FWINFO_IS_PROGRAMMER_SN(SN) \
  (((SN) >= 870000000u && (SN) <= 879999999u) || ((SN) >= 890000000u && (SN) <= 899999999u))

/* The rich text that replaces the host firmware date of a programmer. */
#define FWINFO_PROGRAMMER_LINK "Check <a href=\"https://www.kovren.com/downloads/vorder\">kovren.com/downloads/vorder</a>"

/* Clears the date and parses the text after "compiled ". 0, or
 * FWINFO_ERR_GENERAL with the date cleared (no "compiled ", or a number
 * that cannot be read). Never reads past the text's end. */
int     FWINFO_Parse(const char* sText, FW_DATE* pDate);
/* Takes a firmware string into the record: the probe date (FW_DATE_FILLED
 * set even when the text holds no date); the host date from the library's
 * firmware for the probe unless already filled, or, for programmers, the
 * download link instead. Nothing for an empty or null text. */
void    FWINFO_Set(const char* sText, EMU_INFO* pInfo);
/* Minutes since 2000 (31-day months, 12 a year) of a date with FW_DATE_FILLED,
 * _MONTH and _TIME; -1 for any other date. 64 bits: no year wraps. */
int64_t FWINFO_ToMinutes(const FW_DATE* pDate);
/* 1 when the date has FW_DATE_FILLED, _MONTH and _TIME (it can be compared), else 0. */
int     FWINFO_IsComparable(const FW_DATE* pDate);
/* FWINFO_NEWER when pDate is later than pOther, FWINFO_OLDER when earlier,
 * FWINFO_EQUAL, FWINFO_INCOMPARABLE when either lacks a full date. */
int     FWINFO_Compare(const FW_DATE* pDate, const FW_DATE* pOther);
/* The cell text: "2024 Mar 21 14:05", "2023 Jan 2 (BTL)",
 * "2024 Mar 21 (Invalidated)", with " (New)" or " (Old)" against pOther (may
 * be null); empty for an unfilled date. Always terminated. */
void    FWINFO_Format(char* sBuf, uint32_t BufSize, const FW_DATE* pDate, const FW_DATE* pOther);

#ifdef __cplusplus
}
#endif

#endif
