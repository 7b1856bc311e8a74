#include "platform/resume_watch.h"

#include <windows.h>

namespace velmora::platform {

namespace {

const wchar_t kClassName[] = L"VelmoraResumeWatch";

// WM_POWERBROADCAST goes to top-level windows only (not to message-only ones), so the watch
// keeps a hidden top-level window of its own; its messages are dispatched by the event loop
// of the thread that made it.
class WindowsResumeWatch : public ResumeWatch
{
public:
    WindowsResumeWatch()
    {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &WindowsResumeWatch::windowProc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kClassName;
        RegisterClassExW(&windowClass); // fails harmlessly when already registered
        m_window = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance,
                                   nullptr);
        if (m_window)
            SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }

    ~WindowsResumeWatch() override
    {
        if (m_window) {
            SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
            DestroyWindow(m_window);
        }
    }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // The automatic resume comes on every wake, with or without a user at the machine.
        if (message == WM_POWERBROADCAST && wParam == PBT_APMRESUMEAUTOMATIC) {
            if (auto* watch = reinterpret_cast<WindowsResumeWatch*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
                Q_EMIT watch->resumed();
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND m_window = nullptr;
};

}

std::unique_ptr<ResumeWatch> ResumeWatch::start()
{
    return std::make_unique<WindowsResumeWatch>();
}

}
