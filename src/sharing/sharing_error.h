#pragma once
#include <QByteArray>
#include <QString>
#include <exception>

namespace velmora {

// An expected failure of a sharing method, with the Persian text the user sees.
class SharingError : public std::exception
{
public:
    explicit SharingError(QString message);

    QString message;

    const char* what() const noexcept override;

private:
    QByteArray m_what;
};

}
