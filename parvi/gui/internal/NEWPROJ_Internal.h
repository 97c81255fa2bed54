/*
 * The request blocks of the new-project dialog: one heap block per
 * request, owned by the request until the dialog's slot takes it from the
 * finished list. The job writes only into its block.
 */
#ifndef NEWPROJ_INTERNAL_H
#define NEWPROJ_INTERNAL_H

#include <stdint.h>

#include "NewProjectDialog.h"

#define NPD_KIND_UPDATE  1  /* job 19 */
#define NPD_KIND_LOADERS 2  /* job 53 */
#define NPD_MAX_LOADERS  64 /* the room a bank's list grows to at most */

struct NPD_REQUEST {
  NewProjectDialog* pDlg;
  NPD_REQUEST*      pNext;       /* on the finished list */
  uint32_t          Generation;  /* the device choice it was posted for */
  int32_t           Kind;        /* NPD_KIND_* */
};

struct NPD_UPDATE {
  NPD_REQUEST          Head;
  APP_NEWPROJ_SETTINGS Settings;  /* a copy of the dialog's record; the job completes it */
  APP_TIF_ENTRY        aTIF[NEWPROJ_NUM_TIF];
  int32_t              NumBanks;
};

struct NPD_LOADERS {
  NPD_REQUEST     Head;
  int32_t         Bank;
  APP_LOADER_LIST List;  /* its entries: a block of their own (room 0 when it could not be had) */
};

NPD_UPDATE*  NPD_NewUpdate(NewProjectDialog* pDlg, uint32_t Generation, const APP_NEWPROJ_SETTINGS* pSettings);
NPD_LOADERS* NPD_NewLoaders(NewProjectDialog* pDlg, uint32_t Generation, int Bank, uint32_t Room);
void         NPD_Free(NPD_REQUEST* pReq);

#endif
