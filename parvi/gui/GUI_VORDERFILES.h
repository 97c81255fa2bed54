/*
 * GUI_OnVorderFileAction: the submit callback with which Parvi's window
 * runs the Vorder file dialog: posts job 51 with the request. On the GUI
 * thread the post waits for a ring slot as every submitter does; on any
 * other thread (the dialog's completion on the worker hands a grown listing
 * on again) it never waits, so a full ring gives a negative result at once.
 */
#ifndef GUI_VORDERFILES_H
#define GUI_VORDERFILES_H

#include "VorderFileDialog.h"

/* 0 when posted, negative when not. */
int GUI_OnVorderFileAction(VORDERFILE_REQUEST* pReq);

#endif
