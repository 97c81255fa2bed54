/* The tests' terminal views: handles 0 ("All Terminals") and 1..16
 * (terminals 0..15) that record every text they are given, in order, as
 * {view, kind, bytes}. */
#ifndef QVIEW_TESTVIEWS_H
#define QVIEW_TESTVIEWS_H

#include <string>
#include <vector>

class CustTextView;

struct QV_VIEW_CALL {
  int View;          /* -1 "All Terminals", 0..15 a terminal */
  std::string Kind;  /* "text", "len", "echo", "echo line", "set line callback", "clear line callback" */
  std::string Bytes;
};

/* Installs the 17 handles into QVIEW_State and clears the record. */
void QvTestViewsInstall();
std::vector<QV_VIEW_CALL> QvTestViewCalls();
/* The text a view received (every kind that carries text), concatenated. */
std::string QvTestViewText(int View);

#endif
