/*
 * Converts one question-and-answer pair; both keys are required, and toJson writes question before
 * answer.
 */
#include "api/records/faq_item.h"

#include "api/json_readers.h"

namespace velmora {

FaqItem FaqItem::fromJson(const QJsonObject& json)
{
    // Braced initialisation evaluates left to right and fills members in declaration order, so the
    // first text read goes to question.
    return {json::requiredText(json, QStringLiteral("question")), json::requiredText(json, QStringLiteral("answer"))};
}

OrderedJson FaqItem::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("question"), question);
    out.insert(QStringLiteral("answer"), answer);
    return out;
}

}
