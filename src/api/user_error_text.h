#pragma once
#include <QString>

namespace velmora {

// The Persian text a screen shows for the failed backend call whose exception is in flight
// (call it inside a catch block): the backend's own message for an ApiError, "پاسخ سرور
// قابل خواندن نبود." for an answer that could not be read, the network text otherwise.
// The developer's detail (a reader's field and value, a parser's reason) goes to the log
// only, never into the text.
QString userErrorText();

}
