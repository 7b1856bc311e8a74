#pragma once
#include <QCoroTask>
#include <QStringList>
#include <chrono>
#include <functional>
#include <vector>

namespace velmora {

using AsyncStep = std::function<QCoro::Task<>()>;

struct GroupOutcome
{
    bool timedOut = false;
    QStringList errors; // texts of the steps that threw
};

// Starts every step at once and completes when all have ended or the limit has passed.
// Steps that are still running when the limit passes go on in the background.
QCoro::Task<GroupOutcome> runTogether(std::vector<AsyncStep> steps, std::chrono::milliseconds limit);

// The text of the exception in flight, for log lines.
QString currentExceptionText();

}
