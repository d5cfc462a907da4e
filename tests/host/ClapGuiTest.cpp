/*
 * Drives the plug-in's CLAP GUI extension as an X11 host would, against a real X server, and skips
 * when there is none. HostWindow is the parent the editor embeds into; it also inspects child
 * windows, samples pixels and makes mouse clicks. OwnEditor builds the same editor directly,
 * giving the expected sizes, limits and button positions. The tests follow the order create,
 * set_parent, show, destroy, and run the main loop in between, because the embedded editor appears
 * and paints from there.
 */
#include "ClapTestHost.h"

#include "processor/KestovanProcessor.h"

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <memory>

namespace kestovan
{
namespace
{
    // Marks what the editor has not painted: paintedPoints counts a point as painted when its
    // colour differs from this one.
    constexpr unsigned long hostBackground = 0xff00ff;

    // A window of the host's, on the X server the tests run under, that the editor embeds into.
    class HostWindow
    {
    public:
        HostWindow()
            : display (XOpenDisplay (nullptr))
        {
            if (display == nullptr)
                return;
            // As desktop hosts do, survive X errors of a plug-in's requests: on a bare X server without
            // a window manager JUCE sets properties of window-manager atoms that do not exist.
            XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
            // The window has to be larger than the editor, because XGetImage fails for an area
            // that reaches outside it.
            window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1000, 800, 0, 0, hostBackground);
            XMapWindow (display, window);
            // Waits until the server has handled the requests, so the window exists before its id
            // is handed to the plug-in, which talks to the server over its own connection.
            XSync (display, False);
        }

        ~HostWindow()
        {
            if (display == nullptr)
                return;
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }

        // A copy would destroy the same window and close the same connection a second time.
        HostWindow (const HostWindow&) = delete;
        HostWindow& operator= (const HostWindow&) = delete;

        clap_window_t clapWindow() const
        {
            // The window id is all that is passed on; the display connection stays with the host.
            clap_window_t result {};
            result.api = CLAP_WINDOW_API_X11;
            result.x11 = window;
            return result;
        }

        std::vector<Window> children() const
        {
            XSync (display, False);
            Window root = 0;
            Window parent = 0;
            Window* list = nullptr;
            unsigned int count = 0;
            XQueryTree (display, window, &root, &parent, &list, &count);
            // Without children the list stays null and the count 0, which makes an empty range and
            // so an empty vector.
            std::vector<Window> result (list, list + count);
            if (list != nullptr)
                XFree (list);
            return result;
        }

        XWindowAttributes attributesOf (Window child) const
        {
            // Zeroed first, so a failed request gives zeros rather than leftover memory.
            XWindowAttributes attributes {};
            XGetWindowAttributes (display, child, &attributes);
            return attributes;
        }

        // How many of a grid of points inside the given size show something other than the host's own background.
        int paintedPoints (unsigned int width, unsigned int height) const
        {
            XSync (display, False);
            // The image of the parent includes the visible pixels of its child windows, which is
            // how the embedded editor shows up in it. A failed capture counts as nothing painted,
            // so a caller that polls simply tries again.
            auto* image = XGetImage (display, window, 0, 0, width, height, AllPlanes, ZPixmap);
            if (image == nullptr)
                return 0;
            int painted = 0;
            // Five rows and five columns, starting a tenth in and a fifth apart: a height of 500
            // gives rows 50, 150, 250, 350 and 450. A fully painted editor therefore scores 25.
            // The mask drops bits above the 24-bit colour.
            for (unsigned int y = height / 10; y < height; y += height / 5)
                for (unsigned int x = width / 10; x < width; x += width / 5)
                    if ((XGetPixel (image, static_cast<int> (x), static_cast<int> (y)) & 0xffffff) != hostBackground)
                        ++painted;
            XDestroyImage (image);
            return painted;
        }

        // A click of the first mouse button, as the user makes it, at a point of this window.
        void click (juce::Point<int> at) const
        {
            Window child = 0;
            int x = 0;
            int y = 0;
            // XTest moves the pointer in screen coordinates, so the point is first translated from
            // this window to the root window.
            XTranslateCoordinates (display, window, DefaultRootWindow (display), at.x, at.y, &x, &y, &child);
            XTestFakeMotionEvent (display, -1, x, y, 0);
            XTestFakeButtonEvent (display, 1, True, 0);
            // Press and release are separate events; without the release the button would stay
            // down and there would be no click.
            XTestFakeButtonEvent (display, 1, False, 0);
            XSync (display, False);
        }

        // Null when no X server could be reached. Tests check this and skip before they use the
        // other members.
        Display* display = nullptr;
        Window window = 0;
    };

    // The editor the processor itself makes, to compare the embedded one with.
    struct OwnEditor
    {
        // Where a widget's centre lies in the editor, at the editor's own size.
        juce::Point<int> centreOf (const juce::String& componentId) const
        {
            // Searches depth first, testing a child's own id before its descendants. It is a
            // std::function because a lambda held in an auto variable could not call itself by
            // name.
            const std::function<juce::Component*(juce::Component&)> find =
                [&] (juce::Component& parent) -> juce::Component*
            {
                for (auto* child : parent.getChildren())
                    if (child->getComponentID() == componentId)
                        return child;
                    else if (auto* found = find (*child))
                        return found;
                return nullptr;
            };
            auto* widget = find (*editor);
            // getLocalArea carries the bounds through nested parents into the editor's
            // coordinates. An id that is not found gives the point 0, 0, which the click test
            // treats as a missing button.
            return widget != nullptr ? editor->getLocalArea (widget, widget->getLocalBounds()).getCentre()
                                     : juce::Point<int> {};
        }

        // Declared before the editor so that it is destroyed after it; the editor refers to its
        // processor.
        KestovanProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };
    };
} // namespace

// Takes one editor through its whole life, once per kind of host, and compares what the plug-in
// reports with what the X server shows.
TEST (ClapGui, embedsTheInstrumentsEditorInAnX11WindowOfTheHost)
{
    struct Case
    {
        const char* name;
        bool hostOffersFdSupport;
    };
    for (const auto& c :
         { Case { "a host that watches descriptors", true }, Case { "a host with timers only", false } })
    {
        HostWindow window;
        if (window.display == nullptr)
            GTEST_SKIP() << "no X server";

        HostedClap plugin (c.hostOffersFdSupport);
        const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_NE (gui, nullptr) << c.name;
        // The last argument asks for a floating window. Just the embedded X11 form is expected to
        // be supported.
        EXPECT_TRUE (gui->is_api_supported (plugin.plugin, CLAP_WINDOW_API_X11, false)) << c.name;
        EXPECT_FALSE (gui->is_api_supported (plugin.plugin, CLAP_WINDOW_API_X11, true)) << c.name;
        EXPECT_FALSE (gui->is_api_supported (plugin.plugin, CLAP_WINDOW_API_WAYLAND, false)) << c.name;
        // Both start as the opposite of the expected answer, so the checks pass only if the
        // plug-in really fills them in.
        const char* api = nullptr;
        bool floating = true;
        ASSERT_TRUE (gui->get_preferred_api (plugin.plugin, &api, &floating)) << c.name;
        EXPECT_STREQ (api, CLAP_WINDOW_API_X11) << c.name;
        EXPECT_FALSE (floating) << c.name;

        ASSERT_TRUE (gui->create (plugin.plugin, CLAP_WINDOW_API_X11, false)) << c.name;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        // The size is asked for before the editor has a parent, because a host needs it to lay out
        // its own window.
        ASSERT_TRUE (gui->get_size (plugin.plugin, &width, &height)) << c.name;
        const OwnEditor own;
        EXPECT_EQ (width, static_cast<std::uint32_t> (own.editor->getWidth())) << c.name;
        EXPECT_EQ (height, static_cast<std::uint32_t> (own.editor->getHeight())) << c.name;
        EXPECT_EQ (gui->can_resize (plugin.plugin), own.editor->isResizable()) << c.name;

        const auto parent = window.clapWindow();
        ASSERT_TRUE (gui->set_parent (plugin.plugin, &parent)) << c.name;
        ASSERT_TRUE (gui->show (plugin.plugin)) << c.name;
        plugin.runMainLoop (std::chrono::milliseconds (400));

        const auto children = window.children();
        // Exactly one child is expected: the editor's window, placed directly in the host's.
        ASSERT_EQ (children.size(), 1U) << c.name;
        const auto attributes = window.attributesOf (children.front());
        EXPECT_EQ (attributes.map_state, IsViewable) << c.name;
        EXPECT_EQ (static_cast<std::uint32_t> (attributes.width), width) << c.name;
        EXPECT_EQ (static_cast<std::uint32_t> (attributes.height), height) << c.name;
        // Painting happens only through JUCE's event loop, which runs inside the host's.
        EXPECT_EQ (window.paintedPoints (width, height), 25) << c.name;

        ASSERT_TRUE (gui->hide (plugin.plugin)) << c.name;
        plugin.runMainLoop (std::chrono::milliseconds (20));
        // Hiding unmaps the window but keeps it; the child disappears from the parent after
        // destroy, which is checked next.
        EXPECT_EQ (window.attributesOf (children.front()).map_state, IsUnmapped) << c.name;

        gui->destroy (plugin.plugin);
        plugin.runMainLoop (std::chrono::milliseconds (50));
        EXPECT_TRUE (window.children().empty()) << c.name;
        // Covers the whole sequence: the editor must not ask for another size than the one it
        // reported.
        EXPECT_TRUE (plugin.testHost.resizeRequests.empty()) << c.name;
    }
}

// Follows a real mouse click from the X server through the editor to the parameter reports the
// host receives.
TEST (ClapGui, aRollClickedInTheEmbeddedEditorReachesTheHostAsGestures)
{
    HostWindow window;
    if (window.display == nullptr)
        GTEST_SKIP() << "no X server";

    HostedClap plugin;
    // Kept for the last check, since a roll has to change this value.
    const auto before = plugin.parameterValue (parameterIndex::variationLo);
    const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_TRUE (gui->create (plugin.plugin, CLAP_WINDOW_API_X11, false));
    const auto parent = window.clapWindow();
    ASSERT_TRUE (gui->set_parent (plugin.plugin, &parent));
    ASSERT_TRUE (gui->show (plugin.plugin));

    // The button is where the same editor, made in this program, has it; the click waits until the
    // embedded editor is on screen, however slowly a loaded machine gets it there.
    const OwnEditor own;
    const auto width = static_cast<unsigned int> (own.editor->getWidth());
    const auto height = static_cast<unsigned int> (own.editor->getHeight());
    // Polls for up to 250 rounds of 20 ms, about five seconds, and goes on as soon as the whole
    // grid is painted. The assertion below tells success from running out of time.
    for (int wait = 0; wait < 250 && window.paintedPoints (width, height) < 25; ++wait)
        plugin.runMainLoop (std::chrono::milliseconds (20));
    ASSERT_EQ (window.paintedPoints (width, height), 25) << "the editor is painted before the click";
    const auto roll = own.centreOf ("roll");
    ASSERT_NE (roll, juce::Point<int> {}) << "the editor has a ROLL button";
    window.click (roll);
    // The same bounded wait, now for the plug-in to ask for a flush, which is how changes get out
    // while the host is not processing.
    for (int wait = 0; wait < 250 && plugin.testHost.flushRequests.load() == 0; ++wait)
        plugin.runMainLoop (std::chrono::milliseconds (20));
    ASSERT_GT (plugin.testHost.flushRequests.load(), 0) << "the click asked the host for a flush";

    OutputEvents out;
    // The host answers the request with no input events of its own. The temporary InputEvents
    // lives until the end of this statement, so its list stays valid throughout the call.
    plugin.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->flush (plugin.plugin, InputEvents().list(), out.list());
    // Reports are gathered per parameter, so different parameters may interleave. Within each of
    // the ids 0 to 9 there must be one begin, one value and one end, in that order.
    for (clap_id id = 0; id < 10; ++id)
    {
        std::vector<std::uint16_t> kinds;
        for (const auto& report : out.events)
            if (report.param == id)
                kinds.push_back (report.type);
        EXPECT_EQ (kinds, (std::vector<std::uint16_t> { CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE,
                                                        CLAP_EVENT_PARAM_GESTURE_END }))
            << "parameter " << id;
    }
    EXPECT_NE (plugin.parameterValue (parameterIndex::variationLo), before);
    gui->destroy (plugin.plugin);
}

// Checks a fixed-size editor or a resizable one, depending on what the instrument's own editor
// turns out to be.
TEST (ClapGui, followsTheHostsSizeWithinTheEditorsLimits)
{
    HostWindow window;
    if (window.display == nullptr)
        GTEST_SKIP() << "no X server";

    HostedClap plugin;
    const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_TRUE (gui->create (plugin.plugin, CLAP_WINDOW_API_X11, false));
    const OwnEditor own;
    // A fixed-size editor must turn down both calls, and the rest of the test does not apply to
    // it.
    if (! own.editor->isResizable())
    {
        std::uint32_t width = 100;
        std::uint32_t height = 100;
        EXPECT_FALSE (gui->adjust_size (plugin.plugin, &width, &height));
        EXPECT_FALSE (gui->set_size (plugin.plugin, 100, 100));
        gui->destroy (plugin.plugin);
        return;
    }

    const auto& limits = *own.editor->getConstrainer();
    clap_gui_resize_hints_t hints {};
    ASSERT_TRUE (gui->get_resize_hints (plugin.plugin, &hints));
    EXPECT_TRUE (hints.can_resize_horizontally && hints.can_resize_vertically);
    EXPECT_EQ (hints.preserve_aspect_ratio, limits.getFixedAspectRatio() > 0.0);

    // Asks for less than the editor allows, so adjust_size has to raise both sides to the minimum.
    // The expected value is at least 1: a constrainer with minimum 0 still gives 1.
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    ASSERT_TRUE (gui->adjust_size (plugin.plugin, &width, &height));
    EXPECT_EQ (width, static_cast<std::uint32_t> (std::max (1, limits.getMinimumWidth())));
    EXPECT_EQ (height, static_cast<std::uint32_t> (std::max (1, limits.getMinimumHeight())));

    const auto parent = window.clapWindow();
    ASSERT_TRUE (gui->set_parent (plugin.plugin, &parent));
    ASSERT_TRUE (gui->show (plugin.plugin));
    width = static_cast<std::uint32_t> (own.editor->getWidth() + 40);
    height = static_cast<std::uint32_t> (own.editor->getHeight() + 30);
    // The wish is adjusted first, as limits or a fixed aspect ratio may change it. The adjusted
    // numbers are the ones set and then compared below.
    ASSERT_TRUE (gui->adjust_size (plugin.plugin, &width, &height));
    ASSERT_TRUE (gui->set_size (plugin.plugin, width, height));
    plugin.runMainLoop (std::chrono::milliseconds (100));

    std::uint32_t shownWidth = 0;
    std::uint32_t shownHeight = 0;
    ASSERT_TRUE (gui->get_size (plugin.plugin, &shownWidth, &shownHeight));
    EXPECT_EQ (shownWidth, width);
    EXPECT_EQ (shownHeight, height);
    const auto children = window.children();
    ASSERT_EQ (children.size(), 1U);
    // The X window itself must have followed, not just the size the plug-in reports.
    EXPECT_EQ (static_cast<std::uint32_t> (window.attributesOf (children.front()).width), width);
    EXPECT_TRUE (plugin.testHost.resizeRequests.empty()) << "the host's own size is not asked back of it";
    gui->destroy (plugin.plugin);
}

// Each round uses a new plug-in and opens its editor four times: three times closed properly, the
// last time left open.
TEST (ClapGui, leavesNothingBehindWhenOpenedAndClosedAgainAndAgain)
{
    HostWindow window;
    if (window.display == nullptr)
        GTEST_SKIP() << "no X server";

    for (int round = 0; round < 4; ++round)
    {
        // Declared outside the inner scope so that they outlive the plug-in and its test host,
        // from which they are copied.
        std::map<int, clap_posix_fd_flags_t> fdsLeft;
        std::size_t timersLeft = 0;
        {
            HostedClap plugin;
            const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
            const auto parent = window.clapWindow();
            for (int opening = 0; opening < 3; ++opening)
            {
                ASSERT_TRUE (gui->create (plugin.plugin, CLAP_WINDOW_API_X11, false));
                ASSERT_TRUE (gui->set_parent (plugin.plugin, &parent));
                ASSERT_TRUE (gui->show (plugin.plugin));
                plugin.runMainLoop (std::chrono::milliseconds (30));
                ASSERT_EQ (window.children().size(), 1U);
                gui->destroy (plugin.plugin);
                // Checked without running the main loop again, so the window has to be gone when
                // destroy returns.
                EXPECT_TRUE (window.children().empty());
            }

            // The last time the host forgets to close the editor before it destroys the plug-in.
            ASSERT_TRUE (gui->create (plugin.plugin, CLAP_WINDOW_API_X11, false));
            ASSERT_TRUE (gui->set_parent (plugin.plugin, &parent));
            ASSERT_TRUE (gui->show (plugin.plugin));
            plugin.runMainLoop (std::chrono::milliseconds (30));
            // Called explicitly rather than left to the end of the scope, so that the test host is
            // still there to show which descriptors and timers remain registered.
            plugin.destroy();
            fdsLeft = plugin.testHost.fds;
            timersLeft = plugin.testHost.timers.size();
        }
        EXPECT_TRUE (window.children().empty()) << "round " << round;
        EXPECT_TRUE (fdsLeft.empty()) << "round " << round;
        EXPECT_EQ (timersLeft, 0U) << "round " << round;
    }
}
} // namespace kestovan
