/*
 * VIZ_PROJECTFILE: the project file: read into a record and a list, and
 * the document built from the record and the selected symbols with its
 * safe write.
 *
 *   XML_DOC* pDoc = PROJ_BuildDocument(&Project, pSelected);  // null: a step failed
 *   PROJ_WriteDocument(pDoc, "a.vistrel", acError, sizeof(acError));
 *   XML_FreeDoc(pDoc);
 */
#ifndef VIZ_PROJECTFILE_H
#define VIZ_PROJECTFILE_H

#include <stdint.h>

#include "XML.h"

struct VIZ_PROJECT;
struct VIZ_SEL_ITEM;

#define PROJ_ERR_SERIALISE (-2)  /* "Failed to save XML." */
#define PROJ_ERR_WRITE     (-3)  /* "Failed to write XML to project file." (the old file stays) */

/* Reads a project file into a record and a new selected list (nodes of
 * no tree, owned by the list): 0 complete, 1 partly read, -1 failed.
 * Reports through the operation's collection and warning boxes. The
 * record holds what was read even on failure; *ppSelected too. */
int      PROJ_ReadFile(const char* sPath, struct VIZ_PROJECT* pProject, struct VIZ_SEL_ITEM** ppSelected);

/* Null when a step fails or a selected symbol has no colour. */
XML_DOC* PROJ_BuildDocument(const struct VIZ_PROJECT* pProject, const struct VIZ_SEL_ITEM* pSelected);
/* 0, PROJ_ERR_SERIALISE, PROJ_ERR_WRITE, or -1 for null arguments or no memory. */
int      PROJ_WriteDocument(XML_DOC* pDoc, const char* sPath, char* sError, uint32_t ErrorSize);

#endif
