#pragma once
#include <QString>
#include <QStringList>

namespace velmora::platform {

// The engine library's file name beside the executable.
QString engineLibraryFileName();

}
