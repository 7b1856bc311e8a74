#pragma once
#include <QString>

namespace velmora {

// The system description sent with the device registration, made from the platform's
// version text: the product name, "Windows 11" for builds above 21999, and the build.
QString osDescription(const QString& platformText);

}
