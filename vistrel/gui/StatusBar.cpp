/*
 * StatusBar: reads the engine's figures without a lock (GUI thread) and
 * shows the texts of VIZ_STATUS.h.
 */
#include "StatusBar.h"

#include <QLabel>

#include "VIZ_ENGINE.h"
#include "VIZ_STATUS.h"

// The labels are children of the bar, so Qt deletes them with it. The order of the
// addPermanentWidget calls is their order from left to right, and UpdateAll comes last because it
// writes to all three labels.
StatusBar::StatusBar(QWidget* pParent) : QStatusBar(pParent) {
  setObjectName("StatusBar");
  m_pRate = new QLabel(this);
  m_pBuffer = new QLabel(this);
  m_pFps = new QLabel(this);
  addPermanentWidget(m_pRate);
  addPermanentWidget(m_pBuffer);
  addPermanentWidget(m_pFps);
  setSizeGripEnabled(true);
  UpdateAll();
}

// Call on the GUI thread only, since it sets widget texts. The three updates are independent, so
// their order does not matter.
void StatusBar::UpdateAll() {
  UpdateFPS();
  UpdateBufferInfo();
  UpdateSampleRate();
}

void StatusBar::UpdateFPS() {
  char ac[64];
  VIZ_FormatFps(VIZ_GetFpsLimit(), VIZ_GetMeasuredFps(), ac, sizeof(ac));
  m_pFps->setText(QString::fromLatin1(ac));
}

void StatusBar::UpdateBufferInfo() {
  char ac[128];
  VIZ_FormatBufferInfo(VIZ_GetSelectedCount(), VIZ_GetBufferFillPercent(), ac, sizeof(ac));
  m_pBuffer->setText(QString::fromLatin1(ac));
}

void StatusBar::UpdateSampleRate() {
  char ac[64];
  VIZ_FormatSampleRate(VIZ_GetSampleRate(), ac, sizeof(ac));
  m_pRate->setText(QString::fromLatin1(ac));
}
