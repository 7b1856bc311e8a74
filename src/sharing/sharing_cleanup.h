#pragma once
#include "sharing/sharing_components.h"

#include <QCoroTask>

namespace velmora {

class SharingStateFile;
class SharingValues;
struct UndoRecord;
struct UndoRecordKeys;

// The sharing's start-up and exit steps. Their components write no log lines; none of
// them raises.
class SharingCleanup
{
public:
    SharingCleanup(SharingComponents components, SharingStateFile& file, SharingValues& values);

    // Start-up, started in this order and not awaited.
    QCoro::Task<> cleanUpLeftoverIcs();
    QCoro::Task<> undoDirectLeftover();
    QCoro::Task<> undoWinNatLeftover();

    // The close sequence, in parallel with the disconnect.
    QCoro::Task<> exitDirect();
    QCoro::Task<> exitWinNat();

private:
    UndoRecord readRecord(const UndoRecordKeys& keys) const;

    SharingComponents m_components;
    SharingStateFile& m_file;
    SharingValues& m_values;
};

}
