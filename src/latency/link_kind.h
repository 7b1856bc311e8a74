#pragma once
#include <QString>

namespace velmora {

// Kind of the computer's network link.
enum class LinkKind { wifi, cable, other };

// The media type decides when it names one ("802.11"/"wireless" or "802.3"); otherwise
// the adapter's name and description are searched for the usual Wi-Fi and Ethernet words.
LinkKind classifyLink(QString description, QString mediaType, QString adapterName);

}
