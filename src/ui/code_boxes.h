#pragma once
#include <QString>
#include <array>

namespace velmora {

// The five one-digit boxes of the code step. Each box's text starts with an invisible
// zero-width space, so a Backspace in an empty box still arrives as an edit.
struct CodeBoxes
{
    static constexpr int count = 5;
    static const QChar kSpacer;

    std::array<QString, count> digits; // "" or one Latin digit
    int focus = 0;

    // Applies the new text of box `index` (spacer included, as the field holds it).
    void edit(int index, const QString& newText);
    QString code() const;
    // What box `index` must show: the spacer and its digit.
    QString boxText(int index) const { return QString(kSpacer) + digits.at(static_cast<size_t>(index)); }
};

}
