#pragma once
// The event-log list of the event manager: nine columns, full-row selection,
// grid lines, and each row's background by its event kind (motion over video
// loss over alarm input). The rows are held whole and swapped in at once; a
// live event goes on top. User-interface thread only.
#include <QAbstractTableModel>
#include <QTableView>
#include <functional>

#include "event_log_rows.h"

class EventLogModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Swaps rows in; returns the rows shown before (freeing a big list takes
  // long enough that the caller may want to do it elsewhere).
  [[nodiscard]] EventLogRows SetRows(EventLogRows rows);
  void InsertTop(const EventLogRow& row);
  const EventLogRows& Rows() const { return rows_; }
  void SetHeaders(const QStringList& headers) { headers_ = headers; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  EventLogRows rows_;
  QStringList headers_;
};

class QV_cListCtrl : public QTableView {
 public:
  explicit QV_cListCtrl(QWidget* parent = nullptr);

  EventLogModel& Model() { return model_; }
  int GetItemCount() const { return model_.rowCount(); }
  const EventLogRow* Row(int r) const;
  // The selected row, -1 when none.
  int SelectionMark() const;
  // Selects and shows row r without counting as the operator's choice.
  void SelectRow(int r);
  // Puts a live row on top. With holdView the rows in view stay where they
  // are on the screen (the list scrolls by the new row, as far as it can),
  // so the row under the pointer is still the one the operator aimed at.
  void InsertTop(const EventLogRow& row, bool holdView);

  // Called with the row under a right click (-1 below the last row).
  std::function<void(int row)> onRightClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  EventLogModel model_;
};
