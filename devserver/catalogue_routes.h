#pragma once
#include "clock.h"
#include "router.h"

namespace velmora::devserver {

class Catalogue;
class MediaStore;
class SessionTokens;
class TargetResponders;

// The catalogue: /api/app/games, /servers, /games/<id>/ping-targets, /release/latest,
// /announcements and /texts (all for a signed-in user), and the files under /media/.
class CatalogueRoutes {
public:
    CatalogueRoutes(const Catalogue& catalogue, const TargetResponders& targets, const MediaStore& media,
                    const SessionTokens& tokens, Clock clock)
        : m_catalogue(catalogue), m_targets(targets), m_media(media), m_tokens(tokens), m_clock(std::move(clock)) {}

    void install(Router& router);

private:
    Reply pingTargets(const ApiRequest& request, const QString& gameId);
    Reply media(const ApiRequest& request, const QString& path);

    const Catalogue& m_catalogue;
    const TargetResponders& m_targets;
    const MediaStore& m_media;
    const SessionTokens& m_tokens;
    Clock m_clock;
};

}
