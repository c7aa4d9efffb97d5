#include "event_thread.h"

EventThread::EventThread(const char* name) : context_(new QObject) {
  thread_.setObjectName(QString::fromLatin1(name));
  context_->moveToThread(&thread_);
  QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
  thread_.start();
}

EventThread::~EventThread() {
  thread_.quit();
  thread_.wait();
}
