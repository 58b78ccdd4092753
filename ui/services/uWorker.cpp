/*
 * Runs jobs on one low-priority thread by queueing them to an object living there, in posting
 * order.
 */
#include "uWorker.h"

#include <QThread>

TWorker::TWorker(const QString& name, QObject* parent) : QObject(parent) {
    thread_ = new QThread(this);
    thread_->setObjectName(name);
    context_ = new QObject;
    context_->moveToThread(thread_);
    connect(thread_, &QThread::finished, context_, &QObject::deleteLater);
    thread_->start(QThread::LowPriority);
}

TWorker::~TWorker() {
    Wait();
    thread_->quit();
    thread_->wait();
}

void TWorker::Post(std::function<void()> job) {
    QMetaObject::invokeMethod(context_, std::move(job), Qt::QueuedConnection);
}

void TWorker::Wait() {
    // An empty job queued behind the others; called from the worker's own thread, it would
    // deadlock.
    QMetaObject::invokeMethod(
        context_, [] {}, Qt::BlockingQueuedConnection);
}
