/*
 * QVIEW_VIEWS: what the jobs need of the terminal views, as C functions
 * over opaque view handles, callable from the worker thread. The program
 * links the implementation over the kit's CustTextView; the core's tests
 * link a recording one.
 */
#ifndef QVIEW_VIEWS_H
#define QVIEW_VIEWS_H

#include <stdint.h>

class CustTextView;

typedef void QVIEW_LINE_FUNC(const char* sText, unsigned NumBytes);

/* Each returns what the view took (0 for a null view or text). */
int CUSTTEXTVIEW_AddTextAsync(CustTextView* pView, const char* sText);
int CUSTTEXTVIEW_AddTextAsyncLen(CustTextView* pView, const char* sText, uint32_t NumBytes);
int CUSTTEXTVIEW_AddEchoAsync(CustTextView* pView, const char* sText, int Complete);
/* 0, or -1 for a null view (or callback). */
int CUSTTEXTVIEW_SetLineCallbackAsync(CustTextView* pView, QVIEW_LINE_FUNC* pfLine);
int CUSTTEXTVIEW_ClearLineCallbackAsync(CustTextView* pView);

#endif
