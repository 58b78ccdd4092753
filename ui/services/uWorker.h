// A thread of its own that runs jobs one after another, in the order they were posted, off the
// GUI thread: writing recovery files, counting the problems of a large set.
#pragma once

#include <QObject>
#include <functional>

class QThread;

class TWorker : public QObject {
    Q_OBJECT
  public:
    explicit TWorker(const QString& name, QObject* parent = nullptr);
    // Finishes the jobs posted so far, then ends the thread.
    ~TWorker() override;

    // Runs a job on the thread after every job posted before it.
    void Post(std::function<void()> job);
    // Returns once every job posted so far is done.
    void Wait();

  private:
    QThread* thread_ = nullptr;
    QObject* context_ = nullptr;  // lives in the thread
};
