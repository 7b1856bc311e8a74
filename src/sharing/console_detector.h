#pragma once
#include "sharing/console_kind.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace velmora {

class SharingValues;
class WindowActivity;

// Tells which device on the sharing network is the console: polls the neighbour table
// while something is shared and the window is active, every 3 s while the console screen
// is open and every 15 s otherwise. One per process.
class ConsoleDetector : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool detected READ detected NOTIFY valueChanged)
    Q_PROPERTY(QString address READ address NOTIFY valueChanged)
    Q_PROPERTY(QString label READ label NOTIFY valueChanged)

public:
    // The neighbours seen from the gateway address; empty on any failure.
    using NeighbourReader = std::function<QCoro::Task<QList<DetectedConsole>>(QString gateway)>;

    static ConsoleDetector& instance();
    static ConsoleDetector* create(QQmlEngine*, QJSEngine*);

    ConsoleDetector(NeighbourReader reader, SharingValues& values, WindowActivity& activity,
                    std::chrono::milliseconds fastPeriod = std::chrono::seconds(3),
                    std::chrono::milliseconds slowPeriod = std::chrono::seconds(15), QObject* parent = nullptr);

    const std::optional<DetectedConsole>& value() const { return m_value; }
    bool detected() const { return m_value.has_value(); }
    QString address() const { return m_value ? m_value->address : QString(); }
    QString label() const { return m_value ? m_value->label() : QString(); }

    // Once at start-up; a second call does nothing.
    void start();
    void setFast(bool fast);
    bool isFast() const { return m_fast; }

Q_SIGNALS:
    void valueChanged();

private:
    void reschedule();
    QCoro::Task<> poll();
    void setValue(std::optional<DetectedConsole> value);

    NeighbourReader m_reader;
    SharingValues& m_values;
    WindowActivity& m_activity;
    std::chrono::milliseconds m_fastPeriod;
    std::chrono::milliseconds m_slowPeriod;
    std::optional<DetectedConsole> m_value;
    QTimer m_timer;
    bool m_started = false;
    bool m_fast = false;
    bool m_polling = false;
};

}
