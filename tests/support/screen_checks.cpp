/*
 * Finds what a viewer would see wrong on a rendered Qt Quick screen, and moves keyboard focus for
 * tests. A recursive walk gathers the text items that are visible and not faded out, and
 * screenProblems checks each one for Persian direction and digits, its place against the window,
 * elision and its scaled pixel size. The keyboard helpers identify items by a class-name prefix
 * and by their text property, and tabTo uses them to require a focus ring on every control it
 * passes.
 */
#include "support/screen_checks.h"

#include "app/persian_format.h"

#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

namespace velmora::test {

namespace {
bool shown(const QQuickItem* item)
{
    return isShown(item);
}

// Compares the whole class name, unlike the prefix match in isA, so only items whose class name is
// exactly QQuickText are collected.
bool isTextItem(const QQuickItem* item)
{
    return QByteArray(item->metaObject()->className()) == "QQuickText";
}

// Depth first in child order; a hidden item's children are still visited, but each of them fails
// shown() because it checks every ancestor.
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
    // Any clipping ancestor counts, however far up, so such a text is never checked against the
    // window edges.
    for (const QQuickItem* a = item->parentItem(); a; a = a->parentItem()) {
        if (a->clip())
            return true;
    }
    return false;
}

// The limit screenProblems uses, with a tolerance of 0.01 px so a computed size just under 11 is
// not reported.
constexpr qreal kSmallestTextPx = 11;

// A digit standing as a number; digits inside a Latin name ("PS5") are part of the name.
const QRegularExpression kLatinDigit(QStringLiteral("(?<![A-Za-z0-9])[0-9]+(?![A-Za-z])"));
}

bool isShown(const QQuickItem* item)
{
    for (; item; item = item->parentItem()) {
        // An opacity at or below 0.01 counts as faded out; opacity is tested on each item alone,
        // not multiplied along the chain.
        if (!item->isVisible() || item->opacity() <= 0.01)
            return false;
    }
    return true;
}

QList<QQuickItem*> allItems(QQuickItem* root)
{
    // The root comes first, then each child's subtree in child order.
    QList<QQuickItem*> out{root};
    for (QQuickItem* child : root->childItems())
        out.append(allItems(child));
    return out;
}

bool isA(const QQuickItem* item, const char* qmlType)
{
    return item && QByteArray(item->metaObject()->className()).startsWith(qmlType);
}

const QQuickItem* within(const QQuickItem* item, const char* qmlType)
{
    for (; item; item = item->parentItem()) {
        if (isA(item, qmlType))
            return item;
    }
    return nullptr;
}

bool says(QQuickItem* item, const QString& text)
{
    if (!item)
        return false;
    // The item's own text counts even when it is hidden; a text found inside it must also be
    // shown.
    if (item->property("text").toString() == text)
        return true;
    for (QQuickItem* inner : allItems(item)) {
        if (inner->property("text").toString() == text && isShown(inner))
            return true;
    }
    return false;
}

bool focusRingShown(QQuickItem* control)
{
    // Only direct children are searched, and only the ring's own visibility is tested, not that of
    // its ancestors.
    for (QQuickItem* child : control->childItems()) {
        if (isA(child, "FocusRing") && child->isVisible())
            return true;
    }
    return false;
}

QQuickItem* tabTo(QQuickWindow& window, const std::function<bool(QQuickItem*)>& match, bool backwards, int most)
{
    for (int i = 0; i < most; ++i) {
        // Backtab with Shift stands for Shift+Tab; the 20 ms wait lets focus move before
        // activeFocusItem is read.
        QTest::keyClick(&window, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QTest::qWait(20);
        QQuickItem* item = window.activeFocusItem();
        // A press that leaves no focused item skips the ring check but still uses up one of the
        // `most` presses.
        if (!item)
            continue;
        const bool field = isA(item, "QQuickTextInput") || isA(item, "QQuickTextField") || isA(item, "TextField")
                           || isA(item, "QQuickTextEdit") || isA(item, "QQuickTextArea") || isA(item, "TextArea");
        // Text inputs, fields and areas need no ring; any other control without one ends the walk
        // at once, even if it would have matched.
        if (!field && !focusRingShown(item)) {
            qWarning().noquote() << "no focus ring on" << item->metaObject()->className() << item->objectName();
            return nullptr;
        }
        if (match(item))
            return item;
    }
    return nullptr;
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
        // textFormat 0 is PlainText and 2 is AutoText; empty texts and every other format are
        // skipped.
        if (text.isEmpty() || item->property("textFormat").toInt() != 0 /* PlainText */
                && item->property("textFormat").toInt() != 2 /* AutoText */)
            continue;
        if (hasPersianLetters(text)) {
            if (!text.isRightToLeft())
                problems.append(QStringLiteral("runs left to right: ") + text);
            // Digits that touch Latin letters, as in "PS5" or "5G", do not match, while a
            // standalone 12 does.
            if (text.contains(kLatinDigit))
                problems.append(QStringLiteral("Latin digits in Persian text: ") + text);
        }
        const QRectF onWindow = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        // A text with no drawn content has a drawn width of 0 here and is never reported as
        // leaving the window; one pixel of slack is allowed on each side.
        const qreal drawnWidth = qMin(item->width(), item->property("contentWidth").toReal());
        if (!clippedAway(item) && drawnWidth > 0 && (onWindow.left() < -1 || onWindow.right() > window.width() + 1))
            problems.append(QStringLiteral("leaves the window: ") + text);
        if (item->property("truncated").toBool() && wholeTexts.contains(text))
            problems.append(QStringLiteral("cut: ") + text);
        // Icons are glyphs of an icon font, not words: only words must stay readable.
        const QFont font = item->property("font").value<QFont>();
        // QFont::pixelSize is -1 for a font sized in points, so such fonts are not checked.
        if (!font.family().startsWith(QStringLiteral("Material Icons")) && font.pixelSize() > 0) {
            qreal scale = 1;
            for (const QQuickItem* a = item; a; a = a->parentItem())
                scale *= a->scale();
            // Example: a 12 px font under an ancestor scaled 0.8 draws at 9.6 px and is reported
            // as "smaller than 11 px (9.6 px)".
            if (font.pixelSize() * scale < kSmallestTextPx - 0.01)
                problems.append(QStringLiteral("smaller than %1 px (%2 px): ").arg(kSmallestTextPx).arg(font.pixelSize() * scale, 0, 'f', 1) + text);
        }
    }
    return problems;
}

}
