/*
 * Keeps the new-conversation form's texts, cut to their limits, and the errors shown for them.
 * Typing only ever removes field errors. send() runs validateNewTicket and, when that passes, the
 * createTicket source, then either emits created or shows the backend's field errors or a
 * form-wide message. The sources are held by reference, so they must outlive the form.
 */
#include "ui/support/new_ticket_form.h"

#include "api/api_error.h"
#include "api/support_checks.h"
#include "ui/support/support_failure.h"

#include <QPointer>

namespace velmora {

NewTicketForm::NewTicketForm(const SupportSources& sources, QObject* parent)
    : QObject(parent)
    , m_sources(sources)
{
}

void NewTicketForm::setSubject(const QString& text)
{
    // left() counts UTF-16 units: pasting 130 of them into the subject keeps the first 120.
    const QString cut = text.left(kSubjectLimit);
    if (cut == m_subject) {
        if (cut != text)
            Q_EMIT subjectChanged(); // the field shows the cut text again
        return;
    }
    m_subject = cut;
    Q_EMIT subjectChanged();
    dropFixedErrors();
}

void NewTicketForm::setBody(const QString& text)
{
    const QString cut = text.left(kBodyLimit);
    if (cut == m_body) {
        if (cut != text)
            Q_EMIT bodyChanged();
        return;
    }
    m_body = cut;
    Q_EMIT bodyChanged();
    dropFixedErrors();
}

// A field's error leaves as soon as its text passes the check; typing never adds one.
void NewTicketForm::dropFixedErrors()
{
    if (m_fieldErrors.isEmpty())
        return;
    // The keys of this fresh check decide; an error that stays keeps its old text, even if the
    // fresh message differs.
    const QMap<QString, QString> now = validateNewTicket(NewTicket{m_subject, m_body});
    bool dropped = false;
    for (auto it = m_fieldErrors.begin(); it != m_fieldErrors.end();) {
        if (!now.contains(it.key())) {
            it = m_fieldErrors.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    if (dropped)
        Q_EMIT stateChanged();
}

void NewTicketForm::reset()
{
    m_subject.clear();
    m_body.clear();
    m_fieldErrors.clear();
    m_formError.reset();
    m_sending = false;
    Q_EMIT subjectChanged();
    Q_EMIT bodyChanged();
    Q_EMIT stateChanged();
}

void NewTicketForm::send()
{
    sendNow(); // not awaited; catches its own failures
}

QCoro::Task<> NewTicketForm::sendNow()
{
    // A send already under way ignores further taps.
    if (m_sending)
        co_return;
    const NewTicket ticket{m_subject, m_body};
    const QMap<QString, QString> errors = validateNewTicket(ticket);
    if (!errors.isEmpty()) {
        m_fieldErrors = errors;
        m_formError.reset();
        Q_EMIT stateChanged();
        co_return;
    }
    m_sending = true;
    m_fieldErrors.clear();
    m_formError.reset();
    Q_EMIT stateChanged();

    QPointer self(this);
    // Copied before the await so the call does not read the form after it may have been destroyed.
    const auto createTicket = m_sources.createTicket;
    std::optional<TicketThread> thread;
    std::optional<SupportFailure> failure;
    try {
        thread = co_await createTicket(ticket);
    } catch (...) {
        failure = SupportFailure::current();
    }
    if (!self)
        co_return;
    if (thread) {
        // m_sending stays true after a success; only reset() clears it.
        Q_EMIT created(*thread);
        co_return;
    }
    m_sending = false;
    // A failure with per-field messages shows them under the fields; only one without any gets the
    // form-wide message.
    m_fieldErrors = failure->fields;
    if (m_fieldErrors.isEmpty())
        m_formError = failure->message;
    Q_EMIT stateChanged();
}

}
