#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include "models/local_path.h"
#include "services/outcome.h"

namespace pellorin {

// Whether `path` may be handed to ffprobe or ffmpeg as an input. When it may
// not, `done` fails with the reason on the next turn of the event loop (bound
// to `context`) and false is returned: the caller starts nothing.
template <typename T>
bool acceptLocalInput(const QString& path, QObject* context, const Completion<T>& done)
{
    if (LocalPath::from(path)) return true;
    QTimer::singleShot(0, context, [path, done] {
        if (done) done(Outcome<T>::failure(QStringLiteral("Not an absolute local path: ") + path));
    });
    return false;
}

}  // namespace pellorin
