#pragma once
#include "api_response.h"

#include <functional>
#include <optional>

namespace velmora::devserver {

// An answer that is given later (a held long poll). The first completion wins; the sink is
// attached by the front end, which drops the answer when the client has gone.
class PendingReply {
public:
    void complete(ApiResponse response);
    void setSink(std::function<void(ApiResponse)> sink);
    bool isCompleted() const { return m_completed; }

private:
    bool m_completed = false;
    std::optional<ApiResponse> m_early;
    std::function<void(ApiResponse)> m_sink;
};

}
