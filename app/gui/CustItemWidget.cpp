/*
 * The value cell of the project-information trees.
 */
#include "CustItemWidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "QTUTIL.h"

// The button is wired to this widget's own signal, so a click is passed on as SignalOnItemBtn.
CustItemWidget::CustItemWidget(QTreeWidget* pTree, int Page) : QWidget(pTree), m_Page(Page) {
  m_pLabel = QTUTIL_CreateLabel(this, "");
  QFont f = pTree->font();
  m_pLabel->setFont(f);
  m_pLabel->setContentsMargins(4, 0, 4, 0);
  m_pBtn = QTUTIL_CreateTextButton(this, "...", this, SIGNAL(SignalOnItemBtn()));
  int h = (int)QTUTIL_GetFontHeight(m_pLabel) + 4;
  m_pBtn->setFixedHeight(h);
  // Same height as the button, so showing the button does not make the row taller: a font height
  // of 16 gives 20 for both.
  m_pLabel->setMinimumHeight(h);
  m_pBtn->setStyleSheet(QStringLiteral("padding: %1px;").arg(2));
  QGridLayout* pGrid = new QGridLayout(this);
  pGrid->setContentsMargins(0, 0, 0, 0);
  pGrid->addWidget(m_pLabel, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  pGrid->addWidget(m_pBtn, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
  show();
  // Hidden explicitly, so the cell starts without a button until SetButtonVisible(true).
  m_pBtn->hide();
}

void CustItemWidget::SetValueText(const QString& Text) {
  m_pLabel->setText(Text);
  // Measured after the text is set, so the layout cannot squeeze the label and cut off the value.
  m_pLabel->setMinimumWidth(m_pLabel->sizeHint().width());
}

QString CustItemWidget::GetValueText() const { return m_pLabel->text(); }

void CustItemWidget::SetButtonVisible(bool On) { m_pBtn->setVisible(On); }
