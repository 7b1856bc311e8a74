/*
 * Delivers a late answer to the front end's sink, whichever of complete and setSink runs first. An
 * answer completed before any sink exists is held in m_early and passed on as soon as a sink is
 * set.
 */
#include "pending_reply.h"

namespace velmora::devserver {

void PendingReply::complete(ApiResponse response)
{
    if (m_completed)
        return;
    m_completed = true;
    if (m_sink) {
        auto sink = std::move(m_sink);
        m_sink = nullptr;
        sink(std::move(response));
    } else {
        m_early = std::move(response);
    }
}

void PendingReply::setSink(std::function<void(ApiResponse)> sink)
{
    if (m_early) {
        ApiResponse response = std::move(*m_early);
        m_early.reset();
        sink(std::move(response));
        return;
    }
    if (!m_completed)
        m_sink = std::move(sink);
}

}
