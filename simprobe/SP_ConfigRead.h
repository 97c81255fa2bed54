/*
 * SP_ConfigRead: the configuration reader's helpers for key sections that
 * are read in files of their own (SP_SpiConfig.cpp, SP_SamplerConfig.cpp),
 * and those readers.
 * Each helper throws std::runtime_error with a text that names the key and
 * the value at fault; SP_LoadConfig turns it into the configuration error
 * OpenEx returns.
 *
 *   uint32_t v = SP_ConfNum32(j["size"], "size");
 */
#ifndef SP_CONFIGREAD_H
#define SP_CONFIGREAD_H

#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SP.h"

uint64_t SP_ConfNum(const nlohmann::json& j, const char* sWhat);    /* a number or a number text */
uint32_t SP_ConfNum32(const nlohmann::json& j, const char* sWhat);  /* 0 .. 0xFFFFFFFF, never cut */
uint32_t SP_ConfSize(const nlohmann::json& j, const char* sWhat);   /* a size the library allocates: at most SP_MAX_MEMORY */
void SP_ConfCheckKeys(const nlohmann::json& j, std::initializer_list<const char*> Known, const std::string& sWhere);
std::vector<uint8_t> SP_ConfHexBytes(const nlohmann::json& h, const std::string& sWhere);  /* "EF 40 18" */
std::string SP_ConfResolve(const std::string& sBase, const std::string& sPath);  /* relative to the file */
/* A whole unsigned number text ("0x4000", "123"), as the reader takes numbers
 * written as texts: true with *pValue, false for anything else. */
bool SP_ConfTextNum(const std::string& s, uint64_t* pValue);

/* "spi_flash" of a target and the SPI keys of a probe (SP_SpiConfig.cpp). */
void SP_ParseSpiFlash(const nlohmann::json& j, const std::string& sBase, const std::string& sWhere, SP_SPI_CONF* pConf);
void SP_ParseSpiProbeKeys(const nlohmann::json& j, const std::string& sWhere, SP_SPI_PROBE_CONF* pConf);
/* The state folder's <target>_spi.bin, when there is one, must have the chip's size. */
void SP_CheckSpiStateFile(const SP_SPI_CONF& Conf, const std::string& sStateDir, const std::string& sTarget);

#endif
