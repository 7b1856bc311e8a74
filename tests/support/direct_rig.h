#pragma once
// The process-wide things of direct sharing, made fresh for one test: values, state file,
// route journal, watch and prewarm memory in a temporary folder, and the connection log as
// a list of lines.
#include "sharing/console_route_journal.h"
#include "sharing/direct_watch.h"
#include "sharing/routed_direct_sharing.h"
#include "sharing/sharing_state_file.h"
#include "sharing/sharing_values.h"

#include <QStringList>
#include <QTemporaryDir>
#include <chrono>

namespace velmora::test {

struct DirectRig
{
    explicit DirectRig(std::chrono::milliseconds watchPeriod = std::chrono::seconds(30))
        : file(dir.filePath(QStringLiteral("console_direct.json")))
        , journal(dir.filePath(QStringLiteral("console_routes.json")))
        , watch(values, watchPeriod)
    {
    }

    DirectServices services()
    {
        return DirectServices{values, file, journal, watch, prewarmed, [this](const QString& line) { connectionLog << line; }};
    }

    QTemporaryDir dir;
    SharingValues values{nullptr};
    SharingStateFile file;
    ConsoleRouteJournal journal;
    DirectWatch watch;
    PrewarmMemory prewarmed;
    QStringList connectionLog;
};

}
