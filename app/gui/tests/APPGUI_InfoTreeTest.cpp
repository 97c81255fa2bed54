/*
 * The project information tree's item machinery: expanding every group at
 * once fits the width afterwards, never from inside the view's own layout
 * pass (a fit there lays the rows out again and frees the row list the
 * pass is still walking; the heap damage showed up later as a crash while
 * the tree was painted).
 */
#include <gtest/gtest.h>

#include <QHeaderView>

#include "CustItemWidget.h"
#include "GUITEST.h"
#include "ProjInfoTreeBase.h"

namespace {

class CountingTree : public ProjInfoTreeBase {
public:
  explicit CountingTree(QWidget* pParent) : ProjInfoTreeBase(pParent) {
    for (const char* sGroup : {"General", "Setup", "Flash"}) {
      QTreeWidgetItem* g = _AddGroup(sGroup);
      for (int r = 0; r < 8; ++r) {
        QTreeWidgetItem* p = _AddChild(g, "A row with a longer caption", 0);
        _SetValue(p, QStringLiteral("value %1 of %2").arg(r).arg(QLatin1String(sGroup)));
      }
    }
  }
  int sizeHintForColumn(int Column) const override {
    ++m_Fits;
    m_FitsInLayout += m_InLayout ? 1 : 0;
    return ProjInfoTreeBase::sizeHintForColumn(Column);
  }
  void ExpandAllCounted() {
    m_InLayout = true;
    expandAll();
    m_InLayout = false;
  }
  mutable int m_Fits = 0;
  mutable int m_FitsInLayout = 0;

protected:
  void OnRowSettings(QTreeWidgetItem*, CustItemWidget*) override {}

private:
  bool m_InLayout = false;
};

class InfoTree : public GuiTest {};

TEST_F(InfoTree, ExpandingEveryGroupFitsTheWidthOnceTheLayoutIsDone) {
  QWidget Top;
  CountingTree* pTree = new CountingTree(&Top);
  Top.resize(200, 900);
  Top.show();
  guitest::settle();
  ASSERT_FALSE(pTree->GetGroup(0)->isExpanded());
  ASSERT_NE(pTree->minimumWidth(), pTree->maximumWidth()) << "not fitted yet";
  pTree->m_Fits = 0;
  pTree->ExpandAllCounted();
  EXPECT_EQ(pTree->m_FitsInLayout, 0);
  guitest::settle();
  for (int g = 0; g < 3; ++g) {
    EXPECT_TRUE(pTree->GetGroup(g)->isExpanded()) << g;
  }
  EXPECT_GT(pTree->m_Fits, 0);
  QHeaderView* pHead = pTree->header();
  /* both columns fitted, plus the scroll bar's width while it is shown */
  EXPECT_GE(pTree->width(), pHead->sectionSize(0) + 1 + pHead->sectionSize(1) + 1);
  EXPECT_EQ(pTree->minimumWidth(), pTree->maximumWidth());
}

}  // namespace
