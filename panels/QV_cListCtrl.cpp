/*
 * Backs the event log view with a flat Qt model over a row container, and keeps the view's
 * behaviour for growing lists. The model swaps whole row sets in one reset or adds single rows at
 * the top. The view reads rows straight from the model, selects rows without emitting selection
 * signals, and can keep the visible rows in place while new ones arrive above them.
 */
#include "QV_cListCtrl.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

EventLogRows EventLogModel::SetRows(EventLogRows rows) {
  beginResetModel();
  // Swapping hands the previous rows back to the caller instead of dropping them inside the reset.
  std::swap(rows_, rows);
  endResetModel();
  return rows;
}

void EventLogModel::InsertTop(const EventLogRow& row) {
  // Announces row 0 before the row exists, as Qt's insertion protocol requires.
  beginInsertRows({}, 0, 0);
  rows_.push_front(row);
  endInsertRows();
}

// A table has no child rows, so a valid parent has none.
int EventLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int EventLogModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kEventLogColumns; }

QVariant EventLogModel::data(const QModelIndex& index, int role) const {
  // Rejects stale indices as well as invalid ones.
  if (!index.isValid() || std::size_t(index.row()) >= rows_.size()) return {};
  const EventLogRow& row = rows_[std::size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole: return EventLogCell(row, index.column());
    case Qt::BackgroundRole: return EventRowColour(row);
    case Qt::ForegroundRole: return QColor(Qt::black);
    default: return {};
  }
}

QVariant EventLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= headers_.size()) return {};
  return headers_[section];
}

QV_cListCtrl::QV_cListCtrl(QWidget* parent) : QTableView(parent), model_(this) {
  setModel(&model_);
  setSelectionBehavior(SelectRows);
  setSelectionMode(SingleSelection);
  setShowGrid(true);
  setWordWrap(false);
  setEditTriggers(NoEditTriggers);
  verticalHeader()->hide();
  // Fixed row heights keep a list of a million rows as quick as a short one.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Four pixels more than the font's height gives each row a margin.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setHighlightSections(false);
}

const EventLogRow* QV_cListCtrl::Row(int r) const {
  const EventLogRows& rows = model_.Rows();
  return r >= 0 && std::size_t(r) < rows.size() ? &rows[std::size_t(r)] : nullptr;
}

int QV_cListCtrl::SelectionMark() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void QV_cListCtrl::SelectRow(int r) {
  // Blocks the selection model's signals, including those the view itself listens to, so the
  // viewport is repainted explicitly.
  const QSignalBlocker block(selectionModel());
  selectionModel()->setCurrentIndex(model_.index(r, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  viewport()->update();
  scrollTo(model_.index(r, 0));
}

void QV_cListCtrl::InsertTop(const EventLogRow& row, bool holdView) {
  QScrollBar* bar = verticalScrollBar();
  const int before = bar->value();
  model_.InsertTop(row);
  if (!holdView) return;
  updateGeometries();  // the scroll range takes the new row now, not at the next layout
  // Moves the view down by the inserted row, counted as one item or as one row height in pixels,
  // so the rows in sight stay where they were.
  bar->setValue(before + (verticalScrollMode() == ScrollPerItem ? 1 : rowHeight(0)));
}

void QV_cListCtrl::mousePressEvent(QMouseEvent* event) {
  QTableView::mousePressEvent(event);
  // The base handler runs first, so the selection has already changed. A click below the last row
  // passes -1.
  if (event->button() == Qt::RightButton && onRightClick) onRightClick(indexAt(event->position().toPoint()).row());
}
