#pragma once
#include <QObject>
#include <QPointer>

namespace velmora {

// A watch's "a check is running" mark, set for the life of one check and cleared on every
// way out of it, unless the watch itself is gone by then.
class CheckMark
{
public:
    CheckMark(QObject* watch, bool& mark) : m_watch(watch), m_mark(mark) { m_mark = true; }
    ~CheckMark()
    {
        if (m_watch)
            m_mark = false;
    }
    CheckMark(const CheckMark&) = delete;
    CheckMark& operator=(const CheckMark&) = delete;

private:
    QPointer<QObject> m_watch;
    bool& m_mark;
};

}
