/*
 * VIZ_SELECTION: the symbol tree and the selected-symbol list of the
 * program. The GUI thread reads both without a lock; the worker builds new
 * ones and hands them over with GUI_InstallSymbols, whose GUI side calls
 * VIZ_InstallSymbols and frees what it replaced. Adding and removing are
 * refused (-1) while reading or HSS runs.
 *
 * A selected node without a parent belongs to no tree (read from a
 * project, or a channel symbol): the list owns it and frees it when it
 * leaves the selection.
 *
 *   VIZ_AddSelected(pNode);  ...  if (VIZ_TakeSelectionChanged()) Refresh();
 */
#ifndef VIZ_SELECTION_H
#define VIZ_SELECTION_H

#include <stdint.h>

#include "SYS.h"
#include "VIZ_SYMBOLS.h"

int                 VIZ_AddSelected(VIZ_NODE* pNode);     /* appended last; 0 or -1 */
int                 VIZ_RemoveSelected(VIZ_NODE* pNode);  /* 0, or -1 when not selected or a run is active */
void                VIZ_ClearSelected(void);
/* Installs a new list and returns the old one (the caller frees it). */
VIZ_SEL_ITEM*       VIZ_SwapSelected(VIZ_SEL_ITEM* pNew);
const VIZ_SEL_ITEM* VIZ_GetSelected(void);
void                VIZ_SetCurrentSymbol(VIZ_NODE* pNode);  /* null clears the mark */
int                 VIZ_TakeSelectionChanged(void);         /* 1 once after each change (GUI) */
int                 VIZ_TakeSelectionConfigChanged(void);   /* the same for the sampling configuration */

/* The tree (its first file node; null when none). */
VIZ_NODE* VIZ_GetSymbolTree(void);
/* How a new tree and list are installed: the list as it is (0), the list
 * kept (only the tree changes), or re-matched (the display fields of every
 * selected node go to its first match in the new list, and so does the
 * trigger). */
#define VIZ_INSTALL_KEEP_LIST 1
#define VIZ_INSTALL_REMATCH   2
/* GUI thread: installs both and hands back the ones replaced (a kept
 * list, or a tree installed again, is not handed back). */
void      VIZ_InstallSymbols(VIZ_NODE* pRoot, VIZ_SEL_ITEM* pSelected, int Flags, VIZ_NODE** ppOldRoot,
                             VIZ_SEL_ITEM** ppOldSelected);
/* Frees a list with the nodes it owns, then a tree. */
void      VIZ_FreeSymbols(VIZ_NODE* pRoot, VIZ_SEL_ITEM* pSelected);
/* Any thread but the GUI's own slots: empties the selection and the tree
 * through the GUI (GUI_InstallSymbols with nothing). */
void      VIZ_ClearSymbols(void);
/* The same for the selection only; the tree stays. */
void      VIZ_ClearSelection(void);
/* A channel symbol of a plain Quorl session (no tree): a classified node
 * of that size, type and signedness, appended to *ppList, which the worker
 * then installs (GUI_InstallSymbols). Null for a bad type or no memory. */
VIZ_NODE* VIZ_AddChannelSymbol(VIZ_SEL_ITEM** ppList, uint32_t Size, int TypeID, int IsSigned, const char* sName);
/* The ELF file's last-write time noted with the tree. */
void      VIZ_SetElfTime(const SYS_TIME* pTime);
void      VIZ_GetElfTime(SYS_TIME* pTime);

#endif
