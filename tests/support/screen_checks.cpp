#include "support/screen_checks.h"

#include "ui/persian_format.h"

#include <QQuickItem>
#include <QRegularExpression>

namespace velmora::test {

namespace {
bool shown(const QQuickItem* item)
{
    for (; item; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() <= 0.01)
            return false;
    }
    return true;
}

bool isTextItem(const QQuickItem* item)
{
    return QByteArray(item->metaObject()->className()) == "QQuickText";
}

void collectTexts(QQuickItem* item, QList<QQuickItem*>& out)
{
    if (isTextItem(item) && shown(item))
        out.append(item);
    for (QQuickItem* child : item->childItems())
        collectTexts(child, out);
}

// Inside a clipping ancestor (a scrolled page) only the ancestor's part of the window counts.
bool clippedAway(const QQuickItem* item)
{
    for (const QQuickItem* a = item->parentItem(); a; a = a->parentItem()) {
        if (a->clip())
            return true;
    }
    return false;
}

// A digit standing as a number; digits inside a Latin name ("PS5") are part of the name.
const QRegularExpression kLatinDigit(QStringLiteral("(?<![A-Za-z0-9])[0-9]+(?![A-Za-z])"));
}

QStringList shownTexts(QQuickItem* root)
{
    QList<QQuickItem*> items;
    collectTexts(root, items);
    QStringList out;
    for (QQuickItem* item : items)
        out.append(item->property("text").toString());
    return out;
}

QStringList screenProblems(QQuickItem* root, QSize window, const QStringList& wholeTexts)
{
    QList<QQuickItem*> items;
    collectTexts(root, items);
    QStringList problems;
    for (QQuickItem* item : items) {
        const QString text = item->property("text").toString();
        if (text.isEmpty() || item->property("textFormat").toInt() != 0 /* PlainText */
                && item->property("textFormat").toInt() != 2 /* AutoText */)
            continue;
        if (hasPersianLetters(text)) {
            if (!text.isRightToLeft())
                problems.append(QStringLiteral("runs left to right: ") + text);
            if (text.contains(kLatinDigit))
                problems.append(QStringLiteral("Latin digits in Persian text: ") + text);
        }
        const QRectF onWindow = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const qreal drawnWidth = qMin(item->width(), item->property("contentWidth").toReal());
        if (!clippedAway(item) && drawnWidth > 0 && (onWindow.left() < -1 || onWindow.right() > window.width() + 1))
            problems.append(QStringLiteral("leaves the window: ") + text);
        if (item->property("truncated").toBool() && wholeTexts.contains(text))
            problems.append(QStringLiteral("cut: ") + text);
    }
    return problems;
}

}
