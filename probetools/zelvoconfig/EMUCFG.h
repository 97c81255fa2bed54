/*
 * EMUCFG: a probe's configuration memory as the configurator reads and
 * writes it. The probe library reads and writes the memory byte by byte;
 * which settings a probe has is asked of the library by capability number.
 * Job 2 (EMUCFG_Read) completes a record from the memory, job 3
 * (EMUCFG_Write) merges the edited record back: it reads the whole memory,
 * changes only the bytes the record names (most only where the edited value
 * differs from the one read) and writes it back, so bytes the configurator
 * does not know come back exactly as they were.
 *
 *   APP_GetConfig(pOwner, pCopy, _OnConfigRead);   // job 2 completes pCopy
 *   APP_SetConfig(pOwner, pEdited, _OnConfigSet);  // job 3 writes it back
 */
#ifndef EMUCFG_H
#define EMUCFG_H

#include <stdint.h>

#include "EMULIST.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CFG_JOB CFG_JOB;

/* Offsets in the configuration memory (an erased byte reads 0xFF). */
#define EMUCFG_OFF_USB_ADDR     0u     /* 1 byte, 0 to 3 (above 3 reads as 0) */
#define EMUCFG_OFF_SETTING1     1u     /* 1 byte, 0 to 2 (above 2 reads as 0) */
#define EMUCFG_OFF_SETTING_WORD 8u     /* 4 bytes little-endian, written back as read */
#define EMUCFG_OFF_IP_ADDR      32u    /* 4 bytes, big-endian store of the address value; 0xFFFFFFFF = DHCP */
#define EMUCFG_OFF_SUBNET       36u    /* 4 bytes, same order */
#define EMUCFG_OFF_GATEWAY      64u    /* 4 bytes, same order */
#define EMUCFG_OFF_NICKNAME     80u    /* 32 bytes NUL-terminated; first byte 0xFF = none */
#define EMUCFG_OFF_VCOM         137u   /* 1 enabled, 0 disabled */
#define EMUCFG_OFF_SWO_SPEED    138u   /* 4 bytes little-endian, kHz; written only */
#define EMUCFG_OFF_BOOT_USB     142u   /* bits 7-6 boot mode, bit 3 USB driver (1 = the maker's) */
#define EMUCFG_OFF_FIXED_VTREF  154u   /* units of 100 mV, 0xFF = automatic */
#define EMUCFG_OFF_SERVERS      156u   /* bit 0 FTP, bit 1 Web, bit 2 Telnet; 1 = on */
#define EMUCFG_OFF_WIFI_SSID    1416u  /* 32 bytes, a byte above 0x7F ends the text */
#define EMUCFG_OFF_WIFI_PASS    1448u  /* 32 bytes, likewise */
#define EMUCFG_OFF_ECO          1483u  /* bits 1-0 eco mode, bit 7 set = unset */

#define EMUCFG_BLOCK_SIZE     256u   /* the size discovery steps by this */
#define EMUCFG_MAX_SIZE       (256u << 20)  /* the discovery stops here */
#define EMUCFG_SECURE_AREA_ON 0x4000000u    /* "SetEmuSecureArea 0x%X" switches it on, 0 off */

/* Capability numbers (VEZOREVI_EMU_HasCapEx, non-zero = present). */
#define EMUCFG_CAP_SWO_SPEED     23u
#define EMUCFG_CAP_SECURE_AREA   26u
#define EMUCFG_CAP_NETWORK       38u
#define EMUCFG_CAP_VCOM          48u
#define EMUCFG_CAP_USB_DRIVER    61u
#define EMUCFG_CAP_WIFI          67u
#define EMUCFG_CAP_FIXED_VTREF   68u
#define EMUCFG_CAP_CMSIS_DAP1    74u
#define EMUCFG_CAP_WINUSB_FIXED  77u
#define EMUCFG_CAP_ECO           79u
#define EMUCFG_CAP_ECO_FIXED     80u
#define EMUCFG_CAP_FTP           84u
#define EMUCFG_CAP_WEB           85u
#define EMUCFG_CAP_TELNET        86u
#define EMUCFG_CAP_CMSIS_DAP2    87u

#define EMUCFG_ERR_GENERAL (-1)  /* the job result of any failure */

/* Job 2: completes the record of the job (a copy owned by the job's
 * submitter) from the probe. Job result 0, or -1 when the probe cannot be
 * selected or opened. */
void EMUCFG_Read(CFG_JOB* pJob);
/* Job 3: merges the edited record of the job into the probe's memory. Job
 * result 0, or -1 (nothing written) when there is no record, the probe cannot
 * be selected, opened or read, no buffer can be had, the probe refuses a
 * secure-partition change, or the write fails. */
void EMUCFG_Write(CFG_JOB* pJob);

/* Selects a USB probe by serial number; when that fails the owner is shown
 * the warning "Could not connect to specified probe/ programmer. ..." titled
 * "<product name> Warning" (the worker waits until it is answered) and -1 is
 * returned. 0 when selected. */
int  EMUCFG_SelectUSBProbe(GUI_OWNER* pOwner, uint32_t SerialNo);
/* The VCOM fields from capability 48 and byte 137 of pConfig (256 bytes). */
void EMUCFG_ReadVCOM(EMU_INFO* pInfo, const uint8_t* pConfig);
/* The USB-driver fields: capability 61 makes the driver switchable unless
 * capability 77 fixes WinUSB; bit 3 of byte 142 clear = WinUSB. */
void EMUCFG_ReadUSBDriver(EMU_INFO* pInfo, const uint8_t* pConfig);
/* IsProgrammer = the display product name contains "Vorder". */
void EMUCFG_CheckProgrammer(EMU_INFO* pInfo);
/* 1 when the record's product name contains "CMSIS-DAP", else 0. */
int  EMUCFG_IsCMSISDAP(const EMU_INFO* pInfo);

#ifdef __cplusplus
}
#endif

#endif
