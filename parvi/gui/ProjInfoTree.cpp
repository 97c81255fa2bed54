/*
 * Parvi's project information tree: its rows, the texts of the project's
 * values and the bank groups (the item machinery is ProjInfoTreeBase's).
 */
#include "ProjInfoTree.h"

#include <cstring>

#include <QLabel>

#include "APP_PROJECT.h"
#include "CustItemWidget.h"
#include "QTUTIL.h"
#include "UTIL.h"

namespace {

/* Settings pages of the rows. */
enum { PAGE_GENERAL = 0, PAGE_TIF = 1, PAGE_MCU = 2, PAGE_FLASH = 5 };

// Update passes these same texts to FindRow to reach a row, so a label changed in one of these
// four tables must be changed there as well.
const char* const _asGeneral[] = {"Project name", "Host connection", "Vorder modules", "User interface mode"};
const char* const _asTIF[] = {"Type", "Init. speed", "Speed", "TAP number", "IRPre", "JTAG scan chain"};
const char* const _asTarget[] = {"MCU", "Core", "CPU", "Endian", "Clock speed", "Check core ID", "Use target RAM"};
const char* const _asBank[] = {"Type", "Base address", "Flash size", "Organization", "Loader", "Check flash ID"};

/* A text field of a record read up to its array's end when it holds no NUL. */
template <size_t N>
QString _Text(const char (&ac)[N]) {
  // N is deduced from the array argument, so a plain pointer does not compile here and the bound
  // always matches the field.
  return QString::fromLocal8Bit(ac, (int)UTIL_StrNLen(ac, N));
}

// Adaptive is tested first and wins over Max; kHz is read only when both are 0. So 0, 0, 4000
// gives "4000 kHz", while 1, 1, 4000 gives "Adaptive clocking".
QString _Speed(uint8_t Adaptive, uint8_t Max, uint32_t kHz) {
  if (Adaptive != 0) {
    return QStringLiteral("Adaptive clocking");
  }
  return Max != 0 ? QStringLiteral("Auto recognition") : QStringLiteral("%1 kHz").arg(kHz);
}

QString _Size(uint32_t n) {
  char ac[32];
  APP_FormatSize(ac, sizeof(ac), n);
  return QString::fromLatin1(ac);
}

// paSel must have at least 24 entries, one per module; a nonzero entry i is listed as number i +
// 1.
QString _Modules(const uint8_t* paSel) {
  QString s;
  int n = 0;
  for (int i = 0; i < 24; ++i) {
    if (paSel[i] == 0) {
      continue;
    }
    if (n > 0) {
      // n counts the numbers already written, so the break falls after every tenth one: the 11th
      // and the 21st selected module start a new line.
      s += n % 10 == 0 ? QStringLiteral(",\n") : QStringLiteral(", ");
    }
    s += QString::asprintf("%2d", i + 1);
    ++n;
  }
  return n == 0 ? QStringLiteral("<None>") : s.left(128);
}

}  // namespace

// Builds every group and row once; Update only fills, hides and shows them. The order of the
// groups matters, because Update addresses General, TIF and Target as top-level items 0, 1 and 2.
ProjInfoTree::ProjInfoTree(QWidget* pParent) : ProjInfoTreeBase(pParent) {
  QFont f = font();
  QTreeWidgetItem* p = _AddGroup("General");
  for (const char* s : _asGeneral) {
    _AddChild(p, s, PAGE_GENERAL);
  }
  p = _AddGroup("TIF");
  for (const char* s : _asTIF) {
    _AddChild(p, s, PAGE_TIF);
  }
  p = _AddGroup("Target");
  for (const char* s : _asTarget) {
    _AddChild(p, s, PAGE_MCU);
  }
  // Taken before any bank group is added, so bank b is top-level item m_FirstBank + b. Update
  // relies on this, and OnRowSettings subtracts it again.
  m_FirstBank = topLevelItemCount();
  for (int b = 0; b < PROJINFO_MAX_BANKS; ++b) {
    p = _AddGroup("");
    for (const char* s : _asBank) {
      _AddChild(p, s, PAGE_FLASH);
    }
    m_apBankLabel[b] = new QLabel(this);
    m_apBankLabel[b]->setFont(f);
    m_apBankLabel[b]->setEnabled(false);
    m_apBankLabel[b]->hide();
    setItemWidget(p, 1, m_apBankLabel[b]);
  }
  _HideAll();
  // Placing a label with setItemWidget can make it visible again, so the labels are hidden once
  // more after the loop.
  for (QLabel* l : m_apBankLabel) {
    l->hide();
  }
  setEnabled(false);
}

// A null record or a closed project leaves the tree disabled with nothing filled in. Otherwise
// everything is hidden first and set anew, so no row of the previous project remains; rows that do
// not apply simply get no value.
void ProjInfoTree::Update(const APP_PROJECT_INFO* p) {
  bool Open = p != nullptr && p->IsOpen != 0;
  setEnabled(Open);
  _HideAll();
  for (QLabel* l : m_apBankLabel) {
    l->hide();
  }
  if (Open) {
    /* General */
    QTreeWidgetItem* g = topLevelItem(0);
    QString Name = _Text(p->acBaseName);
    _SetValue(FindRow(0, "Project name"), Name.isEmpty() ? QStringLiteral("---") : Name);
    const PROJ_GENERAL& Gen = p->General;
    QString Host;
    switch (Gen.ConnectMode) {
    case 0: Host = QStringLiteral("USB [Device %1]").arg(Gen.USBPort); break;
    case 1: Host = QStringLiteral("USB [SN %1]").arg(Gen.USBSerialNo); break;
    case 2: Host = QStringLiteral("TCP/IP [Host '%1']").arg(_Text(Gen.HostName)); break;
    default: Host = QStringLiteral("???"); break;
    }
    _SetValue(FindRow(0, "Host connection"), Host);
    // Only the exact value 1 sets this row; with no module selected it then reads "<None>".
    if (Gen.UseATEModuleSelection == 1) {
      _SetValue(FindRow(0, "Vorder modules"), _Modules(Gen.aATEModuleSel));
    }
    if (Gen.GUIMode != 0) {
      _SetValue(FindRow(0, "User interface mode"), QStringLiteral("Simplified"));
    }
    g->setHidden(false);
    /* Target interface */
    const PROJ_JTAG& J = p->Jtag;
    // Indexed by TargetIF. The nullptr keeps the entries from 3 on in their places, and 2 is shown
    // as "Unknown" just like values of 8 and above.
    static const char* const asType[] = {"JTAG", "SWD", nullptr, "FINE", "2-wire-JTAG-PIC32", "SPI", "C2", "cJTAG"};
    const char* sType = J.TargetIF < 8 ? asType[J.TargetIF] : nullptr;
    _SetValue(FindRow(1, "Type"), QString::fromLatin1(sType != nullptr ? sType : "Unknown"));
    _SetValue(FindRow(1, "Init. speed"), _Speed(J.UseAdaptive0, J.UseMaxSpeed0, J.Speed0));
    _SetValue(FindRow(1, "Speed"), _Speed(J.UseAdaptive1, J.UseMaxSpeed1, J.Speed1));
    // 0 and 7 are JTAG and cJTAG in the table above; the scan chain rows are set for these two
    // only.
    if (J.TargetIF == 0 || J.TargetIF == 7) {
      if (J.Chain.MultipleTargets != 0) {
        _SetValue(FindRow(1, "TAP number"), QString::number(J.Chain.TAP_Number));
        _SetValue(FindRow(1, "IRPre"), QString::number(J.Chain.IRLen));
      } else {
        _SetValue(FindRow(1, "JTAG scan chain"), QStringLiteral("Auto detection"));
      }
    }
    topLevelItem(1)->setHidden(false);
    /* Target */
    QString Manu = _Text(p->acManufacturer);
    // The placeholder names "Unknown" and "Unspecified", in any letter case, count as no
    // manufacturer, the same as an empty field.
    bool HasManu = !Manu.isEmpty() && Manu.compare(QLatin1String("Unknown"), Qt::CaseInsensitive) != 0 &&
                   Manu.compare(QLatin1String("Unspecified"), Qt::CaseInsensitive) != 0;
    const PROJ_CPU& C = p->Cpu;
    // Either MCU and Core are set or CPU alone, never all three; the core name moves to the CPU
    // row when there is no device to name.
    if (p->HasInternalBanks != 0 || HasManu) {
      _SetValue(FindRow(2, "MCU"), _Text(p->acDisplayName));
      _SetValue(FindRow(2, "Core"), _Text(p->acCoreName));
    } else {
      _SetValue(FindRow(2, "CPU"), _Text(p->acCoreName));
    }
    _SetValue(FindRow(2, "Endian"), C.EndianMode != 0 ? QStringLiteral("Big") : QStringLiteral("Little"));
    if (p->AlgoUsesCPUClock != 0) {
      _SetValue(FindRow(2, "Clock speed"),
                C.UseAutoSpeed != 0 ? QStringLiteral("Auto recognition") : QStringLiteral("%1 Hz").arg(C.ClockSpeed));
    }
    _SetValue(FindRow(2, "Check core ID"), C.CheckCoreID != 0 ? QString::asprintf("Yes (0x%X)", C.CoreID)
                                                              : QStringLiteral("No"));
    _SetValue(FindRow(2, "Use target RAM"), _Size(C.RAMSize) + QString::asprintf(" @ 0x%X", C.RAMAddr));
    topLevelItem(2)->setHidden(false);
    /* Banks */
    uint32_t NumBanks = p->Flash.NumBanks < PROJINFO_MAX_BANKS ? p->Flash.NumBanks : PROJINFO_MAX_BANKS;
    // The count is capped because the constructor made only PROJINFO_MAX_BANKS groups and labels.
    // Groups from NumBanks on stay hidden.
    for (uint32_t b = 0; b < NumBanks; ++b) {
      const PROJ_FLASH_BANK& B = p->Flash.aBanks[b];
      const APP_PROJECT_BANK_INFO& I = p->aBank[b];
      int Gi = m_FirstBank + (int)b;
      QTreeWidgetItem* pGroup = topLevelItem(Gi);
      QString BankName = _Text(B.BankName);
      pGroup->setText(0, BankName.isEmpty() ? QStringLiteral("Flash bank %1").arg(b) : BankName);
      m_apBankLabel[b]->setText(B.Disabled != 0 ? QStringLiteral("(disabled)") : QString());
      m_apBankLabel[b]->setVisible(B.Disabled != 0);
      // 16 bits and 2 chips give "16 bits x 2 chips"; a single chip drops the "s".
      QString Org = QStringLiteral("%1 bits x %2 chip%3").arg(B.OrgNumBits).arg(B.OrgNumChips).arg(B.OrgNumChips > 1 ? "s" : "");
      QString Base = QString::asprintf("0x%X", B.BaseAddr);
      // IsInternal is tested before AutoDetect, so an internal bank is shown as such whatever
      // AutoDetect says.
      if (B.IsInternal != 0) {
        _SetValue(FindRow(Gi, "Type"), QStringLiteral("Internal bank %1").arg(b));
        _SetValue(FindRow(Gi, "Base address"), Base);
        // Without sector information the size is marked as an upper limit, "max. ".
        _SetValue(FindRow(Gi, "Flash size"), (B.HasSectorInfo != 0 ? QString() : QStringLiteral("max. ")) + _Size(I.Size));
        _SetValue(FindRow(Gi, "Loader"), _Text(B.LoaderName));
      } else if (B.AutoDetect != 0) {
        _SetValue(FindRow(Gi, "Type"), QStringLiteral("Auto detection"));
        _SetValue(FindRow(Gi, "Base address"), Base);
        _SetValue(FindRow(Gi, "Organization"), Org);
      } else {
        _SetValue(FindRow(Gi, "Type"), _Text(I.acDeviceName));
        _SetValue(FindRow(Gi, "Base address"), Base);
        _SetValue(FindRow(Gi, "Flash size"), _Size(I.FlashSize));
        _SetValue(FindRow(Gi, "Organization"), Org);
        // Only an 8-bit organization uses Id8; every other width shows Id16.
        uint32_t Id = B.OrgNumBits == 8 ? I.FlashDevice.Id8 : I.FlashDevice.Id16;
        _SetValue(FindRow(Gi, "Check flash ID"), B.CheckId != 0 ? QString::asprintf("Yes (0x%X)", Id) : QStringLiteral("No"));
      }
      bool Disabled = B.Disabled != 0;
      pGroup->setDisabled(Disabled);
      // The flags are read after setDisabled, so its change is kept. The enabled case must put the
      // selectable flag back, since the same items serve the next project.
      pGroup->setFlags(Disabled ? pGroup->flags() & ~Qt::ItemIsSelectable : pGroup->flags() | Qt::ItemIsSelectable);
      for (int k = 0; k < pGroup->childCount(); ++k) {
        QTreeWidgetItem* c = pGroup->child(k);
        c->setDisabled(Disabled);
        c->setFlags(Disabled ? c->flags() & ~Qt::ItemIsSelectable : c->flags() | Qt::ItemIsSelectable);
        if (Disabled) {
          // Taking the selectable flag away does not clear a selection already made, so it is
          // dropped here.
          c->setSelected(false);
        }
      }
      if (Disabled) {
        pGroup->setSelected(false);
      }
      pGroup->setHidden(false);
    }
    /* the general groups open, the bank groups collapsed */
    for (int i = 0; i < topLevelItemCount(); ++i) {
      topLevelItem(i)->setExpanded(i < m_FirstBank);
    }
  }
  // Runs for a closed project too, after its rows have been hidden.
  _FitWidth();
}

/* The page of the row and, for a bank's row, its bank (else bank 0). */
void ProjInfoTree::OnRowSettings(QTreeWidgetItem* pItem, CustItemWidget* pWidget) {
  // A group has no parent and belongs to no settings page, so it is ignored.
  if (pItem->parent() == nullptr) {
    return;
  }
  // With m_FirstBank 3, a row under item 4 gives bank 1; one under item 0 gives -3, which is sent
  // as 0.
  int Bank = indexOfTopLevelItem(pItem->parent()) - m_FirstBank;
  emit SignalOpenSettings(pWidget->GetPage(), Bank >= 0 ? Bank : 0);
}
