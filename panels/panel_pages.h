#pragma once
// The Live and Search pages of the side panel. Until those pages exist the
// panel hosts an empty black page in each place; the pages plug in here.
#include <QWidget>

class QV_cUpdateData;

QWidget* CreateLivePage(QWidget* panel, QV_cUpdateData* data);
QWidget* CreateSearchPage(QWidget* panel, QV_cUpdateData* data);
// The search page looks up the days of its chosen date when its tab is chosen.
void QuerySearchPageDate(QWidget* searchPage);
