/*
 * StatusBar: the bottom line of Vistrel's window: sampling rate, buffer use
 * and frame rate, three permanent labels in that order, with a size grip.
 * The texts come from VIZ_STATUS.h; UpdateAll runs with every GUI update.
 */
#ifndef VIZ_STATUSBAR_H
#define VIZ_STATUSBAR_H

#include <QStatusBar>

class QLabel;

class StatusBar : public QStatusBar {
  Q_OBJECT
public:
  explicit StatusBar(QWidget* pParent);
  void UpdateAll();
  void UpdateFPS();
  void UpdateBufferInfo();
  void UpdateSampleRate();
  QLabel* GetSampleRateLabel() const { return m_pRate; }
  QLabel* GetBufferLabel() const { return m_pBuffer; }
  QLabel* GetFpsLabel() const { return m_pFps; }

private:
  QLabel* m_pRate;
  QLabel* m_pBuffer;
  QLabel* m_pFps;
};

#endif
