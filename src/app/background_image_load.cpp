#include "app/background_image_load.h"

#include <QMetaObject>
#include <QObject>

#include <pthread.h>

namespace quorvel {

BackgroundImageLoad::BackgroundImageLoad(const QString& path, QObject* context, std::function<void(Result)> finished)
    : worker([this, path, context, finished = std::move(finished)](std::stop_token stop) mutable {
          pthread_setname_np(pthread_self(), threadName);
          Result result = loadImageForEditor(path, stop, &fraction);
          // Queued to the context's thread; Qt drops the call when the context is deleted before it runs.
          QMetaObject::invokeMethod(
              context,
              [finished = std::move(finished), result = std::move(result)]() mutable { finished(std::move(result)); },
              Qt::QueuedConnection);
      }) {}

BackgroundImageLoad::~BackgroundImageLoad() {
    worker.request_stop();
    worker.join();
}

void BackgroundImageLoad::stop() { worker.request_stop(); }

}  // namespace quorvel
