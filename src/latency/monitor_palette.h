#pragma once
#include <QColor>

namespace velmora {

// The colours of the network card and the latency cards.
struct MonitorPalette
{
    static QColor green() { return QColor(0x38, 0xF5, 0xB0); }
    static QColor amber() { return QColor(0xFF, 0xC5, 0x3D); }
    static QColor red() { return QColor(0xFF, 0x5C, 0x7A); }
    static QColor grey() { return QColor(0x81, 0x81, 0x8C); }
    static QColor lightGrey() { return QColor(0xAD, 0xAD, 0xB8); }
    static QColor nearWhite() { return QColor(0xFA, 0xFA, 0xFA); }
};

}
