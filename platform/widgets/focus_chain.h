#pragma once
// Moving a widget to another parent without leaving dangling focus records.
//
// Qt records a widget that takes focus as the focus child of each of its
// ancestors up to its top-level, and clears those records only along the
// ancestors the widget has when it loses focus or is freed. A widget moved
// to another parent (a video window floated out as a window of its own, or
// handed to a viewer) keeps its old ancestors pointing at it; freed later,
// it leaves them dangling, and the next focus change in that window reads
// the freed widget. So a widget leaves its focus chain before it moves, and
// every re-parenting of a live widget goes through here.
//
// User-interface thread only.
#include <Qt>

class QWidget;

namespace focus_chain {

// Clears w and every widget inside it from the focus records of their
// current ancestors (a widget holding the focus loses it).
void Leave(QWidget* w);

// w->setParent(parent[, flags]) after Leave(w); the one-argument form keeps
// w's window flags, as QWidget::setParent(QWidget*) does.
void Reparent(QWidget* w, QWidget* parent);
void Reparent(QWidget* w, QWidget* parent, Qt::WindowFlags flags);

}  // namespace focus_chain
