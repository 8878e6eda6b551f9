// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

// The end point of a start-up measurement, shared by the program's launcher
// and the bare window so that both stop at the same moment. Installed on the
// application, it sees the first Paint event of any top-level window; the
// exit it queues then runs only once that whole repaint, children included,
// and its flush to the platform have returned to the event loop. The process
// ends there at once: tearing the window down is not part of starting up.
class EndAtFirstPaint : public QObject
{
public:
    static void Install() { QCoreApplication::instance()->installEventFilter(new EndAtFirstPaint); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_bPainted && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow()) {
            m_bPainted = true;
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::fflush(nullptr);
                    std::_Exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_bPainted = false;
};
