/*
 * Drives CodeBoxes through edit(index, text) calls shaped like those a per-box text field would
 * send, then reads code(), digits and focus. Each typed edit starts with the zero-width space Z,
 * while an edit that lacks it stands for a Backspace in that box. Pasted or overflowing digits
 * spill into the following boxes, and focus stops at the last box, index 4.
 */
#include "ui/code_boxes.h"

#include <QTest>

using namespace velmora;

namespace {
// A lone zero-width space, U+200B, put before every typed edit.
const QString Z = QString(QChar(0x200B));
}

class CodeBoxesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pasteFillsEveryBox()
    {
        CodeBoxes boxes;
        boxes.edit(0, Z + "12345");
        QCOMPARE(boxes.code(), QString("12345"));
        QCOMPARE(boxes.focus, 4);
    }

    void typingMovesForwardAndPersianDigitsCount()
    {
        CodeBoxes boxes;
        boxes.edit(0, Z + "۱");
        // An Arabic-Indic two is stored as the ASCII digit 2, just like the Persian one before it.
        boxes.edit(1, Z + "٢");
        QCOMPARE(boxes.code(), QString("12"));
        QCOMPARE(boxes.focus, 2);
        boxes.edit(3, Z + "789"); // fills from box 3 and stops at the fifth
        QCOMPARE(boxes.code(), QString("1278"));
        QCOMPARE(boxes.focus, 4);
    }

    void typingIntoAFilledBoxReplacesIt()
    {
        CodeBoxes boxes;
        boxes.edit(0, Z + "1");
        boxes.edit(0, Z + "17");
        // The last character typed wins, so typing 7 after 1 in box 0 keeps 7.
        QCOMPARE(boxes.digits[0], QString("7"));
        QCOMPARE(boxes.focus, 1);
    }

    void backspaceClearsThisAndThePreviousBox()
    {
        CodeBoxes boxes;
        boxes.edit(0, Z + "123");
        boxes.edit(3, QString()); // Backspace in the empty fourth box removes the spacer
        QCOMPARE(boxes.code(), QString("12"));
        QCOMPARE(boxes.focus, 2);
        boxes.edit(0, QString());
        // Backspace in the first box has no earlier box, so only box 0 is cleared and focus stays
        // at 0.
        QCOMPARE(boxes.digits[0], QString());
        QCOMPARE(boxes.focus, 0);
    }
};

QTEST_GUILESS_MAIN(CodeBoxesTest)
#include "code_boxes_test.moc"
