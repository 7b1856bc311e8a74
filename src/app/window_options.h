#pragma once
class QWindow;

namespace velmora {

// The main window's options, applied in this order before it is first shown:
// frameless, out of full screen / maximised / minimised, 1180 x 740 centred,
// minimum 920 x 720, transparent background, title "Velmora".
struct WindowOptions
{
    static constexpr int width = 1180;
    static constexpr int height = 740;
    static constexpr int minimumWidth = 920;
    static constexpr int minimumHeight = 720;

    static void apply(QWindow& window);
    // The ready step: restore if minimised, show, activate.
    static void showAndFocus(QWindow& window);
};

}
