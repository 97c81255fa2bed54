/*
 * JTAGCHAIN: the JTAG scan-chain configuration that JTAGWidget edits in
 * place: how the probe finds the target in the chain (automatically, by
 * position and IRPre, or from a list of every device), and the list.
 *
 *   JTAGCHAIN_CONFIG Chain = {};         // owned by the caller for the widget's life
 *   new JTAGWidget(this, &Chain, &Options);
 *
 * This header is free of Qt: worker code (the flash programmer's project,
 * the jobs that detect and verify the chain) includes it. A device record
 * is also the clipboard payload JTAGCHAIN_CLIPBOARD_FORMAT, byte for byte,
 * so its layout is fixed (checked below).
 */
#ifndef JTAGCHAIN_H
#define JTAGCHAIN_H

#include <stddef.h>
#include <stdint.h>

#define JTAGCHAIN_MAX_DEVICES    32
#define JTAGCHAIN_NAME_SIZE      64  /* at most 63 characters, NUL-terminated */
#define JTAGCHAIN_CLIPBOARD_FORMAT "ParviARM_JTAG_Device"

#define JTAGCHAIN_MODE_AUTO     0  /* the probe detects the chain */
#define JTAGCHAIN_MODE_SIMPLE   1  /* TAP_Number and IRLen given directly */
#define JTAGCHAIN_MODE_DETAILED 2  /* the device list; selecting the target's row sets both */

/* One device of the chain (72 bytes, integers little endian). */
typedef struct JTAGCHAIN_DEVICE {
  char     Name[JTAGCHAIN_NAME_SIZE];  /* device name */
  uint32_t ID;     /* JTAG identification code */
  uint32_t IRLen;  /* instruction-register length in bits; 0: not given */
} JTAGCHAIN_DEVICE;

/* The chain part of a configuration, in this order. */
typedef struct JTAGCHAIN_CONFIG {
  int32_t  MultipleTargets;  /* JTAGCHAIN_MODE_* */
  int32_t  TAP_Number;       /* position of the target; 0 is the device closest to TDO */
  uint32_t IRLen;            /* IRPre: the IR lengths of the devices closer to TDO than the target */
  uint32_t NumDevices;       /* listed devices; values above 32 count as 32 */
  JTAGCHAIN_DEVICE aDevices[JTAGCHAIN_MAX_DEVICES];  /* element 0 closest to TDO */
} JTAGCHAIN_CONFIG;

#ifdef __cplusplus
static_assert(sizeof(JTAGCHAIN_DEVICE) == 72 && offsetof(JTAGCHAIN_DEVICE, ID) == 64 &&
                  offsetof(JTAGCHAIN_DEVICE, IRLen) == 68,
              "JTAGCHAIN_DEVICE is the 72-byte clipboard record");
static_assert(offsetof(JTAGCHAIN_CONFIG, aDevices) == 16 && sizeof(JTAGCHAIN_CONFIG) == 16 + 32 * 72,
              "JTAGCHAIN_CONFIG layout");
#endif

#endif
