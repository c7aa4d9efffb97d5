// The diagnostic dialog: a row per site showing its counters of the last
// second, which it clears every second.
#include <gtest/gtest.h>

#include <QTableWidget>

#include "QV_cUserInfo.h"
#include "diagnostics/QV_cTestDlg.h"
#include "qv_messages.h"

TEST(TestDialog, ShowsEachSecondsCountersAndStartsANewSecond) {
  QV_cTestDlg dlg;
  QV_cUserInfo site(nullptr, 3);
  site.m_strName = "North gate";
  dlg.OnMessage(UM_ADD_DVR_WINDOWS, 3, 0);  // no site: ignored
  dlg.OnMessage(UM_ADD_DVR_WINDOWS, 3, AsLParam(&site));
  ASSERT_EQ(dlg.List()->rowCount(), 1);
  EXPECT_EQ(dlg.List()->item(0, 0)->text(), "North gate");
  EXPECT_EQ(site.m_nTestCount[3], 1);

  site.m_nTestCount[0] = 9;
  site.m_nTestCount[1] = 2;
  site.m_nTestCount[2] = 3;
  dlg.OnTimer();
  const QStringList shown = {dlg.List()->item(0, 1)->text(), dlg.List()->item(0, 3)->text(),
                             dlg.List()->item(0, 5)->text(), dlg.List()->item(0, 6)->text()};
  EXPECT_EQ(shown, (QStringList{"9", "3", "2", "4"}));

  // Nothing counts in the program, so every later second shows zeros.
  dlg.OnTimer();
  EXPECT_EQ(dlg.List()->item(0, 1)->text(), "0");
  EXPECT_EQ(dlg.List()->item(0, 6)->text(), "0");
}
