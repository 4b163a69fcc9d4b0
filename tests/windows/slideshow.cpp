// A stand-in for a slide show under Wine: a frameless window that covers
// the screen, as a presentation program shows its slides. Each PageDown it
// gets turns a slide; the count is in its title, where a test reads it.
#include <windows.h>

namespace {
int turns = 0;

void retitle(HWND window)
{
    char title[32];
    wsprintfA(title, "SlideShow %d", turns);
    SetWindowTextA(window, title);
}

LRESULT CALLBACK handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_KEYDOWN:
        if (wparam == VK_NEXT) {
            ++turns;
            retitle(window);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        HBRUSH slide = CreateSolidBrush(RGB(40, 90, 160));
        FillRect(dc, &paint.rcPaint, slide);
        DeleteObject(slide);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}
} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    WNDCLASSA kind = {};
    kind.lpfnWndProc = handle;
    kind.hInstance = instance;
    kind.hCursor = LoadCursor(NULL, IDC_ARROW);
    kind.lpszClassName = "SlideShowStandIn";
    RegisterClassA(&kind);
    HWND window = CreateWindowExA(0, kind.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                  GetSystemMetrics(SM_CYSCREEN), NULL, NULL, instance, NULL);
    retitle(window);
    SetForegroundWindow(window);
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
