/*
 * Paints the whole panel black; the opaque-paint attribute tells Qt the panel covers every pixel,
 * so Qt does not erase the background first.
 */
#include "QV_cTopControl.h"

#include <QPainter>

QV_cTopControl::QV_cTopControl(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void QV_cTopControl::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Qt::black); }
