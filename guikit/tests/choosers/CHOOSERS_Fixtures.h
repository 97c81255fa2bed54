/*
 * What the chooser tests share: generated device arrays with a few named
 * rows, the chooser's rows read back through its proxy, clicks on header
 * sections, and the widgets' records in memory.
 */
#ifndef CHOOSERS_FIXTURES_H
#define CHOOSERS_FIXTURES_H

#include <stdint.h>
#include <string.h>

#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QTest>
#include <vector>

#include "DEVSEL.h"
#include "GUITEST.h"

/* n rows "DEV00000" ... of "SimChip", core 0x0E0000FF, FlashSize i * 1 KB,
 * DeviceId 1000 + i. */
inline std::vector<DEVSEL_DEVICE> ChoosersMakeDevices(int n) {
  std::vector<DEVSEL_DEVICE> a((size_t)n);
  for (int i = 0; i < n; i++) {
    DEVSEL_DEVICE& d = a[(size_t)i];
    memset(&d, 0, sizeof(d));
    snprintf(d.acDevice, sizeof(d.acDevice), "DEV%05d", i);
    strcpy(d.acManufacturer, "SimChip");
    snprintf(d.acFlashSize, sizeof(d.acFlashSize), "%d KB", i);
    d.CoreId = 0x0E0000FF;
    d.FlashSize = (uint32_t)i * 1024u;
    d.RAMAddr = 0x20000000;
    d.RAMSize = 0x8000;
    d.DeviceId = 1000 + i;
  }
  return a;
}

inline void ChoosersName(DEVSEL_DEVICE* p, const char* sName, const char* sManufacturer = nullptr) {
  snprintf(p->acDevice, sizeof(p->acDevice), "%s", sName);
  if (sManufacturer != nullptr) {
    snprintf(p->acManufacturer, sizeof(p->acManufacturer), "%s", sManufacturer);
  }
}

/* Column texts of the proxy's rows, top to bottom. */
inline QStringList ChoosersColumn(const QAbstractItemModel* pModel, int Column) {
  QStringList a;
  for (int r = 0; r < pModel->rowCount(); r++) {
    a.append(pModel->data(pModel->index(r, Column)).toString());
  }
  return a;
}

/* A left click on the title of a section (the top row of the header). */
inline void ChoosersClickSection(QHeaderView* pHeader, int Logical) {
  QPoint At(pHeader->sectionViewportPosition(Logical) + pHeader->sectionSize(Logical) / 2, 4);
  QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, Qt::NoModifier, At);
  guitest::settle();
}

/* A double-click as a user makes it: a click, then the second press. */
inline void ChoosersDoubleClick(QWidget* pViewport, QPoint At) {
  QTest::mouseClick(pViewport, Qt::LeftButton, Qt::NoModifier, At);
  QTest::mouseDClick(pViewport, Qt::LeftButton, Qt::NoModifier, At);
  guitest::settle();
}

#endif
