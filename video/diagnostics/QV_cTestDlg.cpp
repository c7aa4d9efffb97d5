/*
 * Lists DVR sites and their test counters. A UM_ADD_DVR_WINDOWS message adds a site to m_arrInfo
 * and a row with the site's name. A one-second timer then writes each site's counters into its row
 * and clears them. Both steps run under m_cs. Row i is filled from m_arrInfo[i], because
 * OnOpenDialog inserts each row together with its push_back.
 */
#include "diagnostics/QV_cTestDlg.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include "QV_cUserInfo.h"
#include "qv_messages.h"

namespace {

constexpr int kRefreshMs = 1000;
const char* const kColumns[] = {"DVR Name", "Func_1", "Func_2", "Func_3", "VGA_1", "VGA_2", "VGA_3"};

void SetCell(QTableWidget* list, int row, int column, const QString& text) {
  // An item is made on a row's first write and is owned by the table; later refreshes only change
  // its text.
  auto* item = list->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list->setItem(row, column, item);
  }
  item->setText(text);
}

// A new second: counter 3 marks it, the others start again from 0.
void ClearCounters(QV_cUserInfo* site) {
  site->m_nTestCount[3] = 1;
  for (int i = 0; i < 3; ++i) site->m_nTestCount[i] = 0;
}

}  // namespace

QV_cTestDlg::QV_cTestDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Dialog"));
  resize(1018, 300);
  m_List = new QTableWidget(0, int(std::size(kColumns)), this);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  ok->setGeometry(850, 250, 75, 23);
  cancel->setGeometry(933, 250, 75, 23);
  QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  QObject::connect(&m_Timer, &QTimer::timeout, this, [this] { OnTimer(); });
  OnInitDialog();
}

void QV_cTestDlg::OnInitDialog() {
  m_List->setShowGrid(true);
  m_List->verticalHeader()->hide();
  m_List->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QStringList headers;
  for (const char* name : kColumns) headers << QString::fromLatin1(name);
  m_List->setHorizontalHeaderLabels(headers);
  m_List->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_List->setColumnWidth(0, 70);
  for (int c = 1; c < int(std::size(kColumns)); ++c) m_List->setColumnWidth(c, 145);
  m_List->setGeometry(10, 10, 998, 220);
  m_Timer.start(kRefreshMs);
}

LRESULT QV_cTestDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return msg == UM_ADD_DVR_WINDOWS ? OnOpenDialog(wParam, lParam) : 0;
}

LRESULT QV_cTestDlg::OnOpenDialog(WPARAM, LPARAM lParam) {
  auto* site = FromParam<QV_cUserInfo>(lParam);
  // A parameter that yields no site adds no row.
  if (!site) return 0;
  std::lock_guard lock(m_cs);
  m_arrInfo.push_back(site);
  const int row = m_List->rowCount();
  m_List->insertRow(row);
  SetCell(m_List, row, 0, site->m_strName);
  // A new site starts from zero, so its first refresh shows only what it counted after being
  // added.
  ClearCounters(site);
  return 0;
}

void QV_cTestDlg::OnTimer() {
  std::lock_guard lock(m_cs);
  // The loop is bounded by both sizes, so a row without a site, or a site without a row, is
  // skipped.
  for (int row = 0; row < int(m_arrInfo.size()) && row < m_List->rowCount(); ++row) {
    QV_cUserInfo* site = m_arrInfo[std::size_t(row)];
    const int c0 = site->m_nTestCount[0], c1 = site->m_nTestCount[1], c2 = site->m_nTestCount[2];
    SetCell(m_List, row, 1, QString::number(c0));
    SetCell(m_List, row, 3, QString::number(c2));
    SetCell(m_List, row, 5, QString::number(c1));
    // The last column is counter 0 less counters 2 and 1: counts of 30, 10 and 5 show 15.
    SetCell(m_List, row, 6, QString::number(c0 - c2 - c1));
    ClearCounters(site);
  }
}
