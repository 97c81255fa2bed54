/*
 * CUSTTEXTVIEW: what code without Qt needs of the text views (CustTextView):
 * the callback types and the functions through which worker code writes
 * into a view, or hooks its lines, from any thread.
 *
 *   CUSTTEXTVIEW_AddTextAsyncLen(pView, pChunk, NumBytes);  any thread: the
 *   CUSTTEXTVIEW_AddEchoAsync(pView, "help", 1);           lines are stored
 *                                                          under the view's
 *                                                          lock, the display
 *                                                          follows on the GUI
 *                                                          thread
 *
 * This header is free of Qt: worker code includes it. The view itself
 * lives in CustTextView.h.
 */
#ifndef CUSTTEXTVIEW_API_H
#define CUSTTEXTVIEW_API_H

#include <stdint.h>

class CustTextView;

#define CUSTTEXTVIEW_ERR_MEMORY (-1)  /* memory ran out; lines stored before stay */

/* Called with every completed line and then with "\r\n" (the log mirror). */
typedef void CUSTTEXTVIEW_LINE_FUNC(const char* sText, unsigned NumBytes);
/* Report callback: the view's name and a message of at most 511 characters. */
typedef void CUSTTEXTVIEW_REPORT_FUNC(const char* sName, const char* sMessage);

/* The bytes the view took (zero bytes in the text are skipped), 0 for a
 * null view or text, or CUSTTEXTVIEW_ERR_MEMORY. */
int CUSTTEXTVIEW_AddTextAsync(CustTextView* pView, const char* sText);
int CUSTTEXTVIEW_AddTextAsyncLen(CustTextView* pView, const char* sText, uint32_t NumBytes);
/* Echoed input in a terminal view: a line of its own with the "IN> "
 * prefix, ended when Complete is not 0. */
int CUSTTEXTVIEW_AddEchoAsync(CustTextView* pView, const char* sText, int Complete);
/* 0, or -1 for a null view (or callback). The clear hands a line in
 * progress to the callback once before it goes. */
int CUSTTEXTVIEW_SetLineCallbackAsync(CustTextView* pView, CUSTTEXTVIEW_LINE_FUNC* pfLine);
int CUSTTEXTVIEW_ClearLineCallbackAsync(CustTextView* pView);

#endif
