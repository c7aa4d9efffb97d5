/*
 * Runs the screen-division pop-up entirely from m_choice: mouse moves update it through
 * lattice_grid::HitTest, paintEvent redraws from it, and a left click hides the pop-up and
 * broadcasts the chosen block. The widget joins the bus in its constructor, so it needs no
 * separate OnInitDialog. Cell geometry comes from lattice_grid, and only the header text and
 * highlight depend on the state of the choice.
 */
#include "QV_cLattice.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "color_ref.h"
#include "panel_paint.h"
#include "panel_text.h"
#include "qv_messages.h"

namespace {

constexpr COLORREF kLatticeBackground = RGB(236, 233, 216);
constexpr COLORREF kLatticePen = RGB(0, 45, 150);
constexpr COLORREF kAutoRowPen = RGB(102, 148, 255);
constexpr COLORREF kHighlight = RGB(49, 106, 197);
constexpr COLORREF kLatticeSeparator = RGB(172, 168, 153);
constexpr COLORREF kGreyedText = RGB(141, 141, 141);
constexpr COLORREF kCellFill = RGB(255, 255, 255);

}  // namespace

QV_cLattice::QV_cLattice(QWidget* parent) : QWidget(parent, Qt::Popup) {
  // paintEvent fills the whole rectangle itself, so Qt does not need to erase it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoMouseReplay);  // the click that closes it does not press another button
  setMouseTracking(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, ToQColor(kLatticeBackground));
  setPalette(colours);
  resize(kWidth, kHeight);
  QV_cRegedit::OnInitDialog();
  InitObject();
}

QV_cLattice::~QV_cLattice() { DeleteWnd(); }

void QV_cLattice::Init() {
  m_choice = {};
  update();
}

void QV_cLattice::ShowAt(const QWidget* owner, const QRect& place) {
  setGeometry(QRect(owner ? owner->mapToGlobal(place.topLeft()) : place.topLeft(), place.size()));
  show();
  raise();
  activateWindow();
}

void QV_cLattice::mouseMoveEvent(QMouseEvent* event) {
  m_choice = lattice_grid::HitTest(event->position().toPoint(), m_choice);
  update();
}

void QV_cLattice::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  m_choice = lattice_grid::HitTest(event->position().toPoint(), m_choice);
  // Hides before broadcasting, so a click outside any block still closes the pop-up.
  hide();
  if (m_choice.choice == 0) return;
  // Converts the 0-based indices to counts, with columns in x and rows in y. Example: column 2,
  // row 1 becomes {3, 2}.
  QPoint layout(m_choice.column + 1, m_choice.row + 1);
  QVMessage(UM_SET_LAYOUT, WPARAM(m_choice.choice), AsLParam(&layout));
}

void QV_cLattice::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    // QWidget's default handler would close a pop-up on Escape.
    case Qt::Key_Enter: return;  // the pop-up stays
    default: QWidget::keyPressEvent(event);
  }
}

void QV_cLattice::paintEvent(QPaintEvent*) {
  if (!m_pBkColor) m_pBkColor = palette().color(QPalette::Window);
  QPainter painter(this);
  painter.fillRect(rect(), *m_pBkColor);
  DrawLattice_WithOut_Fix(painter);
}

void QV_cLattice::DrawLattice_WithOut_Fix(QPainter& painter) {
  using namespace lattice_grid;
  // The rectangle is shrunk by one pixel so the 1-pixel outline stays inside the cell.
  const auto outline = [&](const QRect& cell, COLORREF pen, COLORREF fill) {
    painter.setPen(ToQColor(pen));
    painter.setBrush(ToQColor(fill));
    painter.drawRect(cell.adjusted(0, 0, -1, -1));
  };
  for (int i = 0; i < kSize; ++i) {
    outline(AutoRowCell(i), kAutoRowPen, kCellFill);
    for (int j = 0; j < kSize; ++j) outline(LatticeCell(i, j), kLatticePen, kCellFill);
  }
  painter.setPen(ToQColor(kLatticeSeparator));
  painter.drawLine(3, 27, 185, 27);
  painter.drawLine(3, 77, 185, 77);

  const auto text = [&](int x, int y, const QString& s, COLORREF ink) {
    const QFontMetrics metrics = painter.fontMetrics();
    // The trailing spaces in the header widen this fill, so a shorter header hides a longer one
    // that was drawn before.
    painter.fillRect(QRect(QPoint(x, y), QSize(metrics.horizontalAdvance(s), metrics.height())), *m_pBkColor);
    painter.setPen(ToQColor(ink));
    DrawTextAt(painter, x, y, s);
  };
  const QString header = m_choice.choice == 2
                             ? QString::asprintf("   %d x %d          ", m_choice.row + 1, m_choice.column + 1)
                             : QStringLiteral("   %1          ").arg(PanelText("Cancel"));
  text(10, 10, header, GetTextColor());
  if (m_choice.choice == 2) {
    // The first index runs to column and the second to row, which fills every cell of the block.
    for (int i = 0; i <= m_choice.column; ++i) {
      for (int j = 0; j <= m_choice.row; ++j) outline(LatticeCell(i, j), kLatticeSeparator, kHighlight);
    }
  }
  text(10, 85, PanelText("Fixed"), GetTextColor());
  text(10, 35, PanelText("Auto Rows"), kGreyedText);
}
