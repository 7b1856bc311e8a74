#pragma once
#include <QCoroTask>

namespace velmora::platform {

// Whether the program runs with the rights tunnel and network work need. Never raises.
QCoro::Task<bool> isElevated();

}
