#pragma once
#include <QSize>
#include <QStringList>

class QQuickItem;

namespace velmora::test {

// What a person would see wrong on a rendered screen, one line per problem, for the shown
// text items under `root` (visible up to the root and not faded out):
// - a text with Persian letters whose paragraph does not run right to left, or that holds
//   Latin digits;
// - a text that reaches outside the window's width;
// - a text that is cut (elided) although it is one of `wholeTexts`.
QStringList screenProblems(QQuickItem* root, QSize window, const QStringList& wholeTexts = {});

// Every shown text under `root` (for finding one in a test).
QStringList shownTexts(QQuickItem* root);

}
