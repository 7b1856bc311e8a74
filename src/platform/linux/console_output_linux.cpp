/*
 * Decodes a command's raw output bytes as text in the local 8-bit encoding.
 */
#include "platform/console_output.h"

namespace velmora::platform {

QString decodeConsoleOutput(const QByteArray& bytes)
{
    return QString::fromLocal8Bit(bytes);
}

}
