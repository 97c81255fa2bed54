/*
 * VIZ_GUI_HEADLESS: Vistrel's GUI services without a GUI, for tests. It
 * records every request in order and answers at once on the calling
 * thread: a box takes the first queued answer whose match text is part of
 * its title or text (or, queued as closed, its cancel value), else its
 * default; file dialogs take queued paths in order, else count as
 * cancelled; progress values are recorded; the fire-and-forget requests
 * are counted. One lock guards the state, so the worker and other threads
 * may call at once. Installing symbols installs at once and keeps the
 * replaced tree and list until ReleaseOldSymbols (or destruction), so a
 * test can keep a reader on them.
 *
 *   VIZ_GUI_HEADLESS Gui;  Gui.Install();
 *   Gui.QueueBoxAnswer("Continue?", 0);
 *   ... jobs on the worker ...
 *   EXPECT_EQ(Gui.Records().back().Answer, 0);
 */
#ifndef VIZ_GUI_HEADLESS_H
#define VIZ_GUI_HEADLESS_H

#include <mutex>
#include <string>
#include <vector>

#include "VIZ_GUI.h"

class VIZ_GUI_HEADLESS : public VIZ_GUI_SERVICES {
public:
  /* One request as it was made. */
  struct RECORD {
    std::string Kind;    /* "box", "progress", "open", "save", "title", "recent" or a request name */
    std::string Title;   /* box title, dialog caption, window title */
    std::string Text;    /* box text, progress label, dialog start folder */
    std::string Btn0, Btn1;
    int Default = 0, Flags = 0, CancelValue = 0, TimeoutMs = 0;
    int Max = 0, Value = 0;  /* progress */
    int Answer = 0;          /* box: the answer; dialogs: 0 or -1 */
    std::string Path;        /* dialogs: the path answered */
    uint32_t ThreadId = 0;   /* the thread that asked */
  };

  VIZ_GUI_HEADLESS() = default;
  ~VIZ_GUI_HEADLESS() override;
  VIZ_GUI_HEADLESS(const VIZ_GUI_HEADLESS&) = delete;
  VIZ_GUI_HEADLESS& operator=(const VIZ_GUI_HEADLESS&) = delete;

  /* Installs these services and a main-window handle; Uninstall (also at
   * destruction) removes both. */
  void Install();
  void Uninstall();

  /* The next box whose title or text contains sMatch answers Answer (or,
   * queued closed, its cancel value). */
  void QueueBoxAnswer(const std::string& sMatch, int Answer);
  void QueueBoxClosed(const std::string& sMatch);
  /* The next file dialog answers the path (empty: cancelled). */
  void QueueFileAnswer(const std::string& sPath);

  /* Forgets every record, count and queued answer. */
  void Clear();
  std::vector<RECORD> Records() const;
  std::vector<RECORD> Boxes() const;                    /* the "box" records */
  std::vector<std::string> BoxTexts() const;            /* their texts */
  int  Count(VIZ_GUI_REQUEST Kind) const;               /* fire-and-forget requests of that kind */
  int  NumRecentFileUpdates() const;
  std::string Title() const;                            /* the last title set */
  bool IsProgressOpen() const;
  static const char* RequestName(VIZ_GUI_REQUEST Kind); /* "update_gui", ... */
  int  NumOldSymbols() const;                           /* replaced trees and lists still kept */
  void ReleaseOldSymbols();                             /* frees them */

  /* VIZ_GUI_SERVICES */
  int ShowMsgBox(const VIZ_MSGBOX_REQUEST& Request) override;
  VIZ_PROGRESS* Progress(VIZ_PROGRESS* pDialog, const char* sText, int Max, int Value) override;
  int ShowFileDialog(int Save, char* sPath, uint32_t Size, const char* sCaption, const char* sStartDir,
                     const char* sFilter, char* sSelFilter, uint32_t SelFilterSize) override;
  void SetTitle(const char* sTitle) override;
  void UpdateRecentFiles() override;
  void Request(VIZ_GUI_REQUEST Kind) override;
  void InstallSymbols(VIZ_NODE* pRoot, VIZ_SEL_ITEM* pSelected, int Flags) override;

private:
  struct OLD_SYMBOLS {
    VIZ_NODE*     pRoot;
    VIZ_SEL_ITEM* pSelected;
  };
  std::vector<OLD_SYMBOLS> m_OldSymbols;
  struct QUEUED_BOX {
    std::string Match;
    int         Answer;
    bool        Closed;
  };
  mutable std::mutex m_Lock;
  bool m_Installed = false;
  std::vector<RECORD> m_Records;
  std::vector<QUEUED_BOX> m_BoxQueue;
  std::vector<std::string> m_FileQueue;
  int m_aCount[VIZ_REQ_COUNT] = {};
  int m_NumRecent = 0;
  std::string m_Title;
  int m_ProgressToken = 0;  /* its address is the open dialog's handle */
  bool m_ProgressOpen = false;
};

#endif
