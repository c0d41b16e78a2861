#include "editor_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <vector>

namespace juce
{
// One step of the framework's message loop (Linux). The host forbids modal loops, so it runs its loop by
// hand while it waits for the plug-in's window to react.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace kelm::host
{
namespace
{
using Clock = std::chrono::steady_clock;

void pump(int milliseconds)
{
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    do
    {
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        juce::Thread::sleep(2);
    } while (Clock::now() < end);
}

// Pumps until the condition holds or the time is up.
bool pumpUntil(const std::function<bool()>& condition, int milliseconds)
{
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < end)
    {
        pump(10);
        if (condition())
            return true;
    }
    return condition();
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec * 1e-6 +
           (double)usage.ru_stime.tv_sec + (double)usage.ru_stime.tv_usec * 1e-6;
}

// X reports errors asynchronously and Xlib's default handler ends the process. The framework installs a
// forgiving handler, but a plug-in's own copy of it restores the default one when its last instance goes
// (the host's scan loads and unloads the module once before the real instance). Errors are counted and
// reported instead.
int xErrors = 0;
int countXError(::Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}

// The host's own connection to the display, for synthetic input and for looking at the top-level windows.
class Display
{
  public:
    Display() : display(XOpenDisplay(nullptr)) {}
    ~Display()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    bool isOpen() const { return display != nullptr; }
    bool hasTestExtension() const
    {
        int event = 0, error = 0, major = 0, minor = 0;
        return XTestQueryExtension(display, &event, &error, &major, &minor) != 0;
    }

    void click(juce::Point<int> at)
    {
        XTestFakeMotionEvent(display, -1, at.x, at.y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, 20);
        XFlush(display);
    }

    void drag(juce::Point<int> from, juce::Point<int> to)
    {
        XTestFakeMotionEvent(display, -1, from.x, from.y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XFlush(display);
        pump(50);
        for (int step = 1; step <= 10; ++step)
        {
            const auto p = from + (to - from) * step / 10;
            XTestFakeMotionEvent(display, -1, p.x, p.y, CurrentTime);
            XFlush(display);
            pump(30);
        }
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
    }

    // A click a menu notices: the framework's menus poll the button state, so the pointer rests on the
    // item before the press and the button stays down for a few polls.
    void slowClick(juce::Point<int> at)
    {
        XTestFakeMotionEvent(display, -1, at.x, at.y, CurrentTime);
        XFlush(display);
        pump(300);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XFlush(display);
        pump(200);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
    }

    void pressKey(KeySym key)
    {
        const auto code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, 20);
        XFlush(display);
    }

    struct TopLevel
    {
        Window window;
        bool overrideRedirect;
        juce::Rectangle<int> bounds;
    };

    // The viewable children of the root window, bottom to top.
    std::vector<TopLevel> topLevels()
    {
        std::vector<TopLevel> result;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
            return result;
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable)
                result.push_back({children[i],
                                  attributes.override_redirect != 0,
                                  {attributes.x, attributes.y, attributes.width, attributes.height}});
        }
        if (children != nullptr)
            XFree(children);
        return result;
    }

    int count(bool overrideRedirect) { return (int)countIf(overrideRedirect).size(); }
    std::vector<TopLevel> countIf(bool overrideRedirect)
    {
        std::vector<TopLevel> matching;
        for (const auto& t : topLevels())
            if (t.overrideRedirect == overrideRedirect)
                matching.push_back(t);
        return matching;
    }

    // Asks a window to close the way a window manager does.
    void requestClose(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
    }

  private:
    ::Display* display;
};

// A host window around the plug-in's editor view.
class HostWindow : public juce::DocumentWindow
{
  public:
    explicit HostWindow(juce::AudioProcessorEditor* editor)
        : juce::DocumentWindow("kqhost editor", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar(false);
        setTitleBarHeight(0);
        setContentNonOwned(editor, true);
        setTopLeftPosition(40, 40);
    }
    void closeButtonPressed() override {}
};

struct Step
{
    std::ostream& out;
    juce::String& error;
    bool ok = true;

    void report(const juce::String& what, bool passed, const juce::String& detail = {})
    {
        out << (passed ? "ok: " : "FAILED: ") << what << (detail.isEmpty() ? "" : " (" + detail + ")")
            << "\n";
        if (!passed && ok)
        {
            ok = false;
            error = what + " failed";
        }
    }
};

// Opens a pop-up menu with a click and closes it again: with Escape, or with a click on the editor
// background when the menu does not take the key.
void showAndCloseMenu(Display& x, Step& step, const juce::String& name, juce::Point<int> button,
                      juce::Point<int> background)
{
    const int before = x.count(true);
    x.click(button);
    const bool shown = pumpUntil([&] { return x.count(true) > before; }, 3000);
    step.report(name + " shown", shown);
    if (!shown)
        return;
    x.pressKey(XK_Escape);
    bool closed = pumpUntil([&] { return x.count(true) <= before; }, 1000);
    if (!closed)
    {
        x.click(background);
        closed = pumpUntil([&] { return x.count(true) <= before; }, 2000);
    }
    step.report(name + " closed", closed);
}
} // namespace

int runEditorSession(std::unique_ptr<juce::AudioPluginInstance> plugin, const EditorSessionOptions& options,
                     std::ostream& out, juce::String& error)
{
    Display x;
    if (!x.isOpen() || !x.hasTestExtension())
    {
        error = "no X display with the XTEST extension (run under xvfb-run -a)";
        return 1;
    }
    if (!plugin->hasEditor())
    {
        error = "the plug-in has no editor";
        return 1;
    }
    XSetErrorHandler(countXError);
    Step step{out, error};
    plugin->prepareToPlay(options.sampleRate, options.blockSize);

    // Open: the host's view asks for the size (effEditGetRect) and, once on screen, opens the plug-in's
    // editor inside its own window (effEditOpen); timed until the plug-in's window is up.
    const auto started = Clock::now();
    std::unique_ptr<juce::AudioProcessorEditor> view(plugin->createEditorIfNeeded());
    if (view == nullptr)
    {
        error = "the plug-in did not create an editor";
        return 1;
    }
    auto window = std::make_unique<HostWindow>(view.get());
    window->setVisible(true);
    const int initialTopLevels = x.count(false);
    const bool opened = pumpUntil(
        [&] { return window->isShowing() && view->getWidth() > 1 && x.count(false) >= initialTopLevels; },
        3000);
    const std::chrono::duration<double, std::milli> openTime = Clock::now() - started;
    pump(300); // the plug-in's window maps and paints
    step.report("editor opened", opened,
                juce::String(view->getWidth()) + " x " + juce::String(view->getHeight()) + " in " +
                    juce::String(openTime.count(), 1) + " ms");
    out << "open-time-ms: " << juce::String(openTime.count(), 1) << "\n";
    if (!opened)
        return 1;

    const auto origin = view->getScreenPosition();
    const int w = view->getWidth();
    const int h = view->getHeight();
    const auto background = origin + juce::Point<int>(150, 258); // a label in the left column

    showAndCloseMenu(x, step, "main menu", origin + juce::Point<int>(w - 24, 20), background);
    // The current-preset button spans from after the plug-in name to the next-preset button at w - 216.
    showAndCloseMenu(x, step, "preset menu", origin + juce::Point<int>(w - 260, 20), background);

    // About: the last item of the main menu.
    {
        const int menusBefore = x.count(true);
        const int windowsBefore = x.count(false);
        x.click(origin + juce::Point<int>(w - 24, 20));
        const bool menu = pumpUntil([&] { return x.count(true) > menusBefore; }, 3000);
        bool shown = false, closed = false;
        if (menu)
        {
            const auto popup = x.countIf(true).back().bounds;
            x.slowClick({popup.getCentreX(), popup.getBottom() - 14});
            shown = pumpUntil([&] { return x.count(false) > windowsBefore; }, 3000);
            if (shown)
            {
                // Escape closes it; failing that its OK button (at 288, 200, 94 x 24 in the box), failing
                // that the window manager's close request.
                const auto dialog = x.countIf(false).back();
                const auto gone = [&] { return x.count(false) <= windowsBefore; };
                x.pressKey(XK_Escape);
                closed = pumpUntil(gone, 1000);
                if (!closed)
                {
                    x.click(dialog.bounds.getPosition() + juce::Point<int>(335, 212));
                    closed = pumpUntil(gone, 1000);
                }
                if (!closed)
                {
                    x.requestClose(dialog.window);
                    closed = pumpUntil(gone, 1000);
                }
            }
        }
        step.report("about dialog shown", shown);
        step.report("about dialog closed", closed);
        if (!shown && x.count(true) > menusBefore)
        {
            x.pressKey(XK_Escape);
            pump(200);
        }
    }

    // Resize with the editor's own corner: the plug-in asks the host for the new size.
    x.drag(origin + juce::Point<int>(w - 5, h - 5), origin + juce::Point<int>(w + 95, h + 45));
    const bool resized = pumpUntil([&] { return view->getWidth() != w || view->getHeight() != h; }, 2000);
    step.report("editor resized", resized,
                juce::String(w) + " x " + juce::String(h) + " -> " + juce::String(view->getWidth()) + " x " +
                    juce::String(view->getHeight()));

    // Idle: the whole process (host and plug-in threads) while nothing happens.
    pump(200);
    const double cpuBefore = processCpuSeconds();
    const auto idleStart = Clock::now();
    // Waits for messages instead of polling, as a host's event loop does: what is spent is the editor's.
    while (Clock::now() - idleStart < std::chrono::duration<double>(options.idleSeconds))
        juce::dispatchNextMessageOnSystemQueue(false);
    const std::chrono::duration<double> idleWall = Clock::now() - idleStart;
    const double idlePercent = 100.0 * (processCpuSeconds() - cpuBefore) / idleWall.count();
    out << "idle-cpu-percent: " << juce::String(idlePercent, 2) << " (whole process: host and plug-in)\n";

    // Close (effEditClose) while the preset menu is open: the menu goes with the editor, and its late
    // result must find no editor to act on. Then unload the module.
    const int menusBefore = x.count(true);
    x.click(origin + juce::Point<int>(view->getWidth() - 260, 20));
    const bool menuOpen = pumpUntil([&] { return x.count(true) > menusBefore; }, 3000);
    window.reset();
    view.reset();
    const bool menuGone = pumpUntil([&] { return x.count(true) <= menusBefore; }, 3000);
    step.report("editor closed with its preset menu open", menuOpen && menuGone);
    plugin->releaseResources();
    plugin.reset();
    pump(100);
    step.report("module unloaded", true);
    // Without a window manager the framework asks for window-manager atoms that do not exist (BadAtom);
    // harmless, counted for the record.
    out << "x-errors: " << xErrors << "\n";
    return step.ok ? 0 : 1;
}

} // namespace kelm::host
