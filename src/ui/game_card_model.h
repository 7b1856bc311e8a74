#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// The selected-game card's rules: "تغییر" works only while a change is allowed (the
// connection is off) and otherwise explains why on hover.
class GameCardModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canChange READ canChange WRITE setCanChange NOTIFY canChangeChanged)
    Q_PROPERTY(bool changeEnabled READ canChange NOTIFY canChangeChanged)
    Q_PROPERTY(QString disabledReason READ disabledReason NOTIFY canChangeChanged)
    Q_PROPERTY(QString caption READ caption CONSTANT)
    Q_PROPERTY(QString changeText READ changeText CONSTANT)

public:
    using QObject::QObject;

    bool canChange() const { return m_canChange; }
    void setCanChange(bool value);
    // Empty while the change is allowed.
    QString disabledReason() const;

    static QString caption() { return QStringLiteral("بازیِ انتخابشده"); }
    static QString changeText() { return QStringLiteral("تغییر"); }

Q_SIGNALS:
    void canChangeChanged();

private:
    bool m_canChange = true;
};

}
