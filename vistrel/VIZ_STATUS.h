/*
 * VIZ_STATUS: the figures and texts of the status bar: buffer use, frame
 * rate and sampling rate. The texts are formatted here from given figures
 * (Qt-free); the StatusBar widget (vistrel/gui/) shows them. The frame-rate
 * figures are set by the graph (measured) and the tool bar (limit).
 *
 *   VIZ_FormatBufferInfo(VIZ_GetSelectedCount(), VIZ_GetBufferFillPercent(), ac, sizeof(ac));
 */
#ifndef VIZ_STATUS_H
#define VIZ_STATUS_H

#include <stdint.h>

#define VIZ_SAMPLES_PER_SYMBOL 0x800000u          /* ring entries per symbol */
#define VIZ_BYTES_PER_SYMBOL   (64ull * 1024 * 1024)
#define VIZ_FPS_LIMIT_DEFAULT  30

/* "Buffer: <n> MB (8388608 samples), <p> %" (or KB, Byte) for the symbols. */
void VIZ_FormatBufferInfo(uint32_t NumSelected, double FillPercent, char* sOut, uint32_t Size);
/* "<n> Samples/s" below 1000, else "<n / 1000> kSamples/s". */
void VIZ_FormatSampleRate(uint32_t SamplesPerSecond, char* sOut, uint32_t Size);
/* "FPS: <min(limit, measured)>  ". */
void VIZ_FormatFps(int Limit, int Measured, char* sOut, uint32_t Size);

void VIZ_SetMeasuredFps(int Fps);
int  VIZ_GetMeasuredFps(void);
void VIZ_SetFpsLimit(int Fps);
int  VIZ_GetFpsLimit(void);  /* 30 until the tool bar sets it */

#endif
