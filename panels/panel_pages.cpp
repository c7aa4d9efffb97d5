/*
 * Creates the Live and Search places as hidden black child widgets of the panel; the update data
 * is ignored and the date query does nothing.
 */
#include "panel_pages.h"

#include <QPalette>

namespace {

// autoFillBackground makes the black Window colour fill the page; the page starts hidden and its
// caller shows it.
QWidget* EmptyPage(QWidget* panel) {
  auto* page = new QWidget(panel);
  page->setAutoFillBackground(true);
  QPalette colours = page->palette();
  colours.setColor(QPalette::Window, Qt::black);
  page->setPalette(colours);
  page->hide();
  return page;
}

}  // namespace

QWidget* CreateLivePage(QWidget* panel, QV_cUpdateData*) { return EmptyPage(panel); }

QWidget* CreateSearchPage(QWidget* panel, QV_cUpdateData*) { return EmptyPage(panel); }

void QuerySearchPageDate(QWidget*) {}
