/*
 * The interface speed box: typed values (custom entry, table entry, empty,
 * zero, refused characters), the setters in kHz and Hz, and its signal.
 */
#include <QLineEdit>
#include <QSignalSpy>

#include "CHOOSERS_Fixtures.h"
#include "TIFSpeedComboBox.h"

namespace {

class SpeedBoxTest : public GuiTest {
protected:
  TIFSpeedComboBox* pBox = nullptr;
  QLineEdit*        pOther = nullptr;
  QWidget*          pWindow = nullptr;

  void SetUp() override {
    GuiTest::SetUp();
    pWindow = new QWidget();
    pBox = new TIFSpeedComboBox(pWindow);
    pOther = new QLineEdit(pWindow);
    pOther->move(0, 60);
    pWindow->show();
    pWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pWindow));
  }
  void TearDown() override {
    delete pWindow;
    GuiTest::TearDown();
  }
  /* Types the text into the box's field and leaves it. */
  void Type(const QString& Text) {
    pBox->setFocus(Qt::OtherFocusReason);
    pBox->lineEdit()->selectAll();
    QTest::keyClick(pBox->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(pBox->lineEdit(), Text);
    pOther->setFocus(Qt::OtherFocusReason);
    guitest::settle();
  }
};

TEST_F(SpeedBoxTest, TableHasThirtyThreeSpeeds) {
  EXPECT_EQ(pBox->count(), 33);
  EXPECT_EQ(pBox->itemText(0), QStringLiteral("1"));
  EXPECT_EQ(pBox->itemText(15), QStringLiteral("1334"));
  EXPECT_EQ(pBox->itemText(32), QStringLiteral("50000"));
  EXPECT_EQ(TIFSpeedComboBox::_HzToKHz(2667000), 2667u);
  EXPECT_EQ(TIFSpeedComboBox::_HzToKHz(1499), 1u);
  EXPECT_EQ(TIFSpeedComboBox::_HzToKHz(1500), 2u);
}

TEST_F(SpeedBoxTest, TypedValues) {
  struct {
    uint32_t    StartKHz;   /* set first; 0: the box as built (first entry) */
    const char* sTyped;
    const char* sField;     /* what the field holds after typing, before leaving */
    int32_t     KHz;        /* speed after leaving the field */
    int         Count;      /* items */
    int         Current;
  } const aCase[] = {
      {4000, "1234", "1234", 1234, 34, 0},    /* custom entry at the top, current */
      {1234, "4000", "4000", 4000, 34, 21},   /* a table value: its entry; the custom one stays */
      {0, "4000", "4000", 4000, 33, 20},      /* no custom entry is added */
      {4000, "", "", 1, 33, 0},               /* empty: 1 kHz */
      {4000, "0", "0", 4000, 33, 20},         /* 0 without a custom entry: the current item stays */
      {1234, "0", "0", 1, 33, 0},             /* 0 with one: dropped, 1 kHz */
      {4000, "123456", "12345", 12345, 34, 0},/* a sixth digit cannot be typed */
      {4000, "a", "", 1, 33, 0},              /* letters cannot be typed: an empty field */
      {4000, "99999", "99999", 99999, 34, 0},
  };
  for (const auto& c : aCase) {
    if (c.StartKHz != 0) {
      pBox->SetSpeedKHz(c.StartKHz);
    }
    pBox->setFocus(Qt::OtherFocusReason);
    pBox->lineEdit()->selectAll();
    QTest::keyClick(pBox->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(pBox->lineEdit(), QString::fromLatin1(c.sTyped));
    EXPECT_EQ(pBox->lineEdit()->text(), QString::fromLatin1(c.sField)) << c.sTyped;
    pOther->setFocus(Qt::OtherFocusReason);
    guitest::settle();
    EXPECT_EQ(pBox->GetSpeedKHz(), c.KHz) << c.sTyped;
    EXPECT_EQ(pBox->GetSpeedHz(), c.KHz * 1000) << c.sTyped;
    EXPECT_EQ(pBox->count(), c.Count) << c.sTyped;
    EXPECT_EQ(pBox->currentIndex(), c.Current) << c.sTyped;
    EXPECT_EQ(pBox->currentText(), QString::number(c.KHz)) << c.sTyped;
    /* back to the plain table for the next case */
    pBox->SetSpeedKHz(0);
    pBox->SetSpeedKHz(1);
  }
}

TEST_F(SpeedBoxTest, CustomEntryFollowedByTheTable) {
  Type(QStringLiteral("1234"));
  EXPECT_EQ(pBox->itemText(0), QStringLiteral("1234"));
  EXPECT_EQ(pBox->itemText(1), QStringLiteral("1"));
  EXPECT_EQ(pBox->itemText(33), QStringLiteral("50000"));
  EXPECT_EQ(pBox->GetCustomSpeedKHz(), 1234u);
}

TEST_F(SpeedBoxTest, Setters) {
  QSignalSpy Spy(pBox, &TIFSpeedComboBox::SignalSpeedChanged);
  pBox->SetSpeedKHz(4000);
  EXPECT_EQ(pBox->currentText(), QStringLiteral("4000"));
  EXPECT_EQ(pBox->count(), 33);
  pBox->SetSpeedKHz(1234);
  EXPECT_EQ(pBox->count(), 34);
  EXPECT_EQ(pBox->GetSpeedKHz(), 1234);
  int Signals = Spy.count();
  pBox->SetSpeedKHz(1234);  /* twice: the list stays as it is */
  EXPECT_EQ(pBox->count(), 34);
  EXPECT_EQ(Spy.count(), Signals);
  pBox->SetSpeedHz(1334000);
  EXPECT_EQ(pBox->currentText(), QStringLiteral("1334"));
  pBox->SetSpeedKHz(4000);
  pBox->SetSpeedKHz(1334);
  EXPECT_EQ(pBox->currentText(), QStringLiteral("1334"));
  EXPECT_EQ(pBox->GetSpeedHz(), 1334000);
  /* the custom speed while another item is current: that item stays */
  pBox->SetSpeedKHz(1234);
  EXPECT_EQ(pBox->currentIndex(), 15 + 1);
  EXPECT_EQ(pBox->GetSpeedKHz(), 1334);
  pBox->SetSpeedHz(1234000);
  EXPECT_EQ(pBox->GetSpeedKHz(), 1334);
  pBox->SetSpeedKHz(0xFFFFFFFFu);
  pBox->SetSpeedHz(0xFFFFFFFFu);
  EXPECT_EQ(pBox->GetSpeedKHz(), 1334);
  /* a speed that is in no table entry: custom, announced once the list is whole */
  Spy.clear();
  pBox->SetSpeedHz(777777);
  EXPECT_EQ(pBox->GetSpeedKHz(), 778);
  EXPECT_EQ(pBox->currentIndex(), 0);
  ASSERT_GE(Spy.count(), 1);
}

TEST_F(SpeedBoxTest, SignalReachesTheParentsSlot) {
  /* the slot-text form: a slot of the parent, connected by the constructor */
  QWidget Parent;
  TIFSpeedComboBox* p = new TIFSpeedComboBox(&Parent, SLOT(update()));
  EXPECT_EQ(p->GetSpeedKHz(), 1);
  QSignalSpy Spy(p, &TIFSpeedComboBox::SignalSpeedChanged);
  p->setCurrentIndex(5);
  EXPECT_EQ(Spy.count(), 1);
  EXPECT_EQ(p->GetSpeedKHz(), 50);
  p->setCurrentIndex(-1);
  EXPECT_EQ(p->GetSpeedKHz(), -1);
  EXPECT_EQ(p->GetSpeedHz(), -1);
}

}  // namespace

namespace {

TEST_F(SpeedBoxTest, SetSpeedListReplacesTheTableInKilohertzOrHertz) {
  struct CASE { std::vector<uint32_t> List; int IsHz; std::vector<const char*> Items; int32_t FirstHz; };
  const CASE aCase[] = {
      {{50000, 25000, 16667}, 0, {"50000", "25000", "16667"}, 50000000},
      {{16666667, 12500000}, 1, {"16667", "12500"}, 16666667},
  };
  for (const CASE& c : aCase) {
    pBox->SetSpeedKHz(1234);  /* a custom entry, which the new list drops */
    ASSERT_EQ(pBox->GetCustomSpeedKHz(), 1234u);
    QSignalSpy Changed(pBox, SIGNAL(SignalSpeedChanged()));
    pBox->SetSpeedList(c.List.data(), (uint32_t)c.List.size(), c.IsHz);
    EXPECT_EQ(pBox->GetCustomSpeedKHz(), 0u);
    ASSERT_EQ(pBox->count(), (int)c.Items.size());
    for (size_t i = 0; i < c.Items.size(); i++) {
      EXPECT_EQ(pBox->itemText((int)i), QString(c.Items[i]));
    }
    EXPECT_EQ(pBox->GetSpeedHz(), c.FirstHz);
    EXPECT_EQ(Changed.count(), 1);
    pBox->SetSpeedKHz(pBox->itemText(1).toUInt());  /* a listed speed is an entry, not a custom one */
    EXPECT_EQ(pBox->currentIndex(), 1);
    EXPECT_EQ(pBox->GetCustomSpeedKHz(), 0u);
  }
}

TEST_F(SpeedBoxTest, AnEmptySpeedListChangesNothing) {
  const uint32_t a[1] = {100};
  pBox->SetSpeedKHz(4000);
  pBox->SetSpeedList(a, 0, 0);
  pBox->SetSpeedList(nullptr, 5, 1);
  EXPECT_EQ(pBox->count(), TIFSPEED_NUM_SPEEDS);
  EXPECT_EQ(pBox->GetSpeedKHz(), 4000);
}

}  // namespace
