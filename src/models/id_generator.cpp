/*
 * Issues strictly increasing decimal ids from one atomic value tied to the wall clock.
 */
#include "id_generator.h"

#include <atomic>
#include <chrono>

namespace pellorin {

namespace {
std::atomic<qint64> lastId{0};

qint64 nowMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

QString nextId()
{
    qint64 last = lastId.load();
    qint64 next = 0;
    do {
        // A failed exchange refreshes last, so the retry builds on the id another thread just
        // stored.
        next = std::max(nowMicroseconds(), last + 1);
    } while (!lastId.compare_exchange_weak(last, next));
    return QString::number(next);
}

}  // namespace pellorin
