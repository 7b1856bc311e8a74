#pragma once

namespace velmora::engine {

// One line on standard error, which the service host keeps in its log file.
void engineLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}
