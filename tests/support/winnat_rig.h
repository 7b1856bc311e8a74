#pragma once
// The process-wide things of WinNAT sharing, made fresh for one test: values, state file and
// watch (ticked by hand) in a temporary folder, the plain method scripted, and the
// connection log as a list of lines.
#include "sharing/sharing_state_file.h"
#include "sharing/sharing_values.h"
#include "sharing/watched_winnat_sharing.h"
#include "sharing/winnat_watch.h"
#include "support/scripted_sharing.h"

#include <QStringList>
#include <QTemporaryDir>
#include <chrono>

namespace velmora::test {

struct WinNatRig
{
    WinNatRig()
        : file(dir.filePath(QStringLiteral("console_direct.json")))
        , watch(values, std::chrono::hours(1))
    {
    }

    WinNatServices services()
    {
        return WinNatServices{values, file, watch, [this](const QString& line) { connectionLog << line; },
                              script.components().ics};
    }

    QTemporaryDir dir;
    SharingValues values{nullptr};
    SharingStateFile file;
    WinNatWatch watch;
    SharingScript script{values};
    QStringList connectionLog;
};

}
