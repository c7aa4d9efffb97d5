#pragma once
// A plain view of the document. The main window does not use it (its rows
// are the alarm strip, the tool bar and the video grid); it draws nothing.
#include <QWidget>

class QV_cKARVDoc;

class QV_cKARVView : public QWidget {
 public:
  explicit QV_cKARVView(QV_cKARVDoc* doc, QWidget* parent = nullptr) : QWidget(parent), m_pDocument(doc) {}
  QV_cKARVDoc* GetDocument() const { return m_pDocument; }

 protected:
  void paintEvent(QPaintEvent*) override {}

 private:
  QV_cKARVDoc* m_pDocument;
};
