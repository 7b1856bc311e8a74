/*
 * Applies each box's new text to the five code boxes and spreads multi-digit input over the boxes
 * that follow. It then moves focus and joins the boxes into the code.
 */
#include "ui/code_boxes.h"

#include "app/phone_format.h"

namespace velmora {

const QChar CodeBoxes::kSpacer = QChar(0x200B);

void CodeBoxes::edit(int index, const QString& newText)
{
    if (index < 0 || index >= count)
        return;
    const auto at = [this](int i) -> QString& { return digits[static_cast<size_t>(i)]; };
    QString typed = latinDigitsOnly(newText);
    // Typing into a filled box appends after its old digit: the new digits replace it.
    if (typed.size() > 1 && !at(index).isEmpty() && typed.startsWith(at(index)))
        typed.remove(0, 1);
    // Nothing left after filtering means a Backspace: this box and the one before it are cleared,
    // and focus steps back.
    if (typed.isEmpty()) {
        at(index).clear();
        if (index > 0) {
            at(index - 1).clear();
            focus = index - 1;
        } else {
            focus = 0;
        }
        return;
    }
    int box = index;
    for (const QChar digit : typed) {
        if (box >= count)
            break;
        at(box) = digit;
        ++box;
    }
    // Focus stops on the last box: five digits typed into box 0 leave box at 5, which is clamped
    // to 4.
    focus = qMin(box, count - 1);
}

QString CodeBoxes::code() const
{
    QString joined;
    for (const QString& d : digits)
        joined += d;
    return joined;
}

}
