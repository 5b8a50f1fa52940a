#pragma once
// What the window benchmarks share: draining the event queue after a
// command, a user who is never asked, and the median of a series.
#include "app/ProjectOperations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace orv::bench {

// Drains the event queue: a marker posted at the lowest priority comes
// after everything the command posted; events posted while those run are
// handled by the last pass.
class TDrain : public QObject {
public:
    void Run()
    {
        FSeen = false;
        QCoreApplication::postEvent(this, new QEvent(MarkerType()), Qt::LowEventPriority);
        QElapsedTimer deadline;
        deadline.start();
        while (!FSeen) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (deadline.elapsed() > 10000) {
                std::fprintf(stderr, "%s: the event queue did not drain within 10 s\n",
                             qPrintable(QCoreApplication::applicationName()));
                std::exit(1);
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == MarkerType()) {
            FSeen = true;
            return true;
        }
        return QObject::event(e);
    }

private:
    static QEvent::Type MarkerType()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    bool FSeen = false;
};

// Never asked on these commands; answers Yes if it were.
class TYesSayer : public IAskUser {
public:
    int Questions = 0;
    TAnswer Ask(const QString&, const QString&, bool) override
    {
        ++Questions;
        return TAnswer::Yes;
    }
};

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace orv::bench
