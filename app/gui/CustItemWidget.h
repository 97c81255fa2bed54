/*
 * CustItemWidget: the value cell of a project-information tree: a value
 * label and a "..." button (shown for the selected row) that asks for the
 * settings page of the row.
 *
 *   CustItemWidget* p = new CustItemWidget(pTree, 1);  pTree->setItemWidget(pItem, 1, p);
 *   p->SetValueText("SWD");
 */
#ifndef CUSTITEMWIDGET_H
#define CUSTITEMWIDGET_H

#include <QWidget>

class QLabel;
class QPushButton;
class QTreeWidget;

class CustItemWidget : public QWidget {
  Q_OBJECT
public:
  CustItemWidget(QTreeWidget* pTree, int Page);
  void SetValueText(const QString& Text);
  void SetButtonVisible(bool On);
  int  GetPage() const { return m_Page; }
  QString GetValueText() const;
  QPushButton* GetButton() const { return m_pBtn; }

signals:
  void SignalOnItemBtn(void);

private:
  int          m_Page;
  QLabel*      m_pLabel;
  QPushButton* m_pBtn;
};

#endif
