#pragma once
#include <QList>
#include <QSize>
#include <QStringList>
#include <functional>

class QQuickItem;
class QQuickWindow;

namespace velmora::test {

// What a person would see wrong on a rendered screen, one line per problem, for the shown
// text items under `root` (visible up to the root and not faded out):
// - a text with Persian letters whose paragraph does not run right to left, or that holds
//   Latin digits;
// - a text that reaches outside the window's width;
// - a text that is cut (elided) although it is one of `wholeTexts`;
// - a text drawn smaller than 11 px (its size times the scale of its ancestors).
QStringList screenProblems(QQuickItem* root, QSize window, const QStringList& wholeTexts = {});

// Every shown text under `root` (for finding one in a test).
QStringList shownTexts(QQuickItem* root);

// For walking a screen with the keyboard:
// - the item and all its ancestors are visible and not faded out;
bool isShown(const QQuickItem* item);
// - `root` and everything under it, in tree order;
QList<QQuickItem*> allItems(QQuickItem* root);
// - the item is of the QML type (its class name starts with the type's name);
bool isA(const QQuickItem* item, const char* qmlType);
// - the item itself or its nearest ancestor of the QML type, or none;
const QQuickItem* within(const QQuickItem* item, const char* qmlType);
// - the control or a shown text inside it carries the text;
bool says(QQuickItem* item, const QString& text);
// - the control shows its accent focus ring.
bool focusRingShown(QQuickItem* control);

// Presses Tab (Shift+Tab when `backwards`) until the focused control matches, at most `most`
// times, and returns it. Every control passed on the way must show its focus ring (text
// fields show their own border): one without returns none and warns "no focus ring on …".
QQuickItem* tabTo(QQuickWindow& window, const std::function<bool(QQuickItem*)>& match, bool backwards = false,
                  int most = 80);

}
