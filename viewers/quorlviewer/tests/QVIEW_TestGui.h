/* The tests' implementation of the window requests (QVIEW_GUI.h): every
 * call is recorded as one line "<request>: <text>" under a lock; message
 * boxes are answered at once, the progress dialog can be cancelled by the
 * test. */
#ifndef QVIEW_TESTGUI_H
#define QVIEW_TESTGUI_H

#include <string>
#include <vector>

/* The lines recorded since the last clear. */
std::vector<std::string> QvTestGuiLines();
void QvTestGuiClear();
/* The lines that begin with s. */
std::vector<std::string> QvTestGuiLinesWith(const std::string& s);
/* Waits up to TimeoutMs for a line that equals s; true when it came. */
bool QvTestGuiAwait(const std::string& s, int TimeoutMs = 5000);
/* The progress dialog reports a cancel from now on (until the next open). */
void QvTestGuiCancelProgress();

#endif
