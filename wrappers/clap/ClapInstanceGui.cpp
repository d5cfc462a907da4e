/*
 * Embeds the processor's JUCE editor in a window of the CLAP host's and translates sizes between
 * the host's physical pixels and the editor's logical ones. createGui makes the editor,
 * setGuiParent attaches it to the host's window, and destroyGui deletes it; between them the host
 * may size, show and hide it. Sizes travel both ways: setGuiSize brings the host's to the editor,
 * and componentMovedOrResized takes the editor's own changes to the host, with applyingHostSize
 * keeping the first from setting off the second.
 */
#if defined(__linux__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)
// JUCE's own X11 declarations, to flush its connection to the X server.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "ClapInstance.h"

#include <cmath>
#include <cstring>

namespace kestovan::clap
{
namespace
{
    // The one kind of window the editor embeds into on this platform, as JUCE's peers know it.
#if JUCE_LINUX || JUCE_BSD
    const char* windowApi()
    {
        return CLAP_WINDOW_API_X11;
    }
    void* nativeHandle (const clap_window_t& window)
    {
        return reinterpret_cast<void*> (window.x11);
    }
#elif JUCE_WINDOWS
    const char* windowApi()
    {
        return CLAP_WINDOW_API_WIN32;
    }
    void* nativeHandle (const clap_window_t& window)
    {
        return window.win32;
    }
#else
    // With no name to match, isWindowApi refuses every api, so createGui makes no editor on this
    // platform.
    const char* windowApi()
    {
        return nullptr;
    }
    void* nativeHandle (const clap_window_t&)
    {
        return nullptr;
    }
#endif

    // JUCE sends its requests to the X server when its event loop next runs; a host that shows, hides
    // or resizes the editor should see that at once.
    void sendWindowRequests()
    {
#if JUCE_LINUX || JUCE_BSD
        if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
            if (auto* display = windowSystem->getDisplay())
                juce::X11Symbols::getInstance()->xFlush (display);
#endif
    }

    bool isWindowApi (const char* api)
    {
        return windowApi() != nullptr && api != nullptr && std::strcmp (api, windowApi()) == 0;
    }

    // Rounds to the nearest pixel: 333 logical at a scale of 1.5 is 499.5, which gives 500. A
    // negative result becomes 0, since the cast to unsigned would turn it into a huge size.
    std::uint32_t physical (int logical, double scale)
    {
        return static_cast<std::uint32_t> (std::max (0L, std::lround (logical * scale)));
    }

    int logical (std::uint32_t physicalPixels, double scale)
    {
        return static_cast<int> (std::lround (physicalPixels / scale));
    }
} // namespace

// The entries are matched to CLAP's struct by position alone, and several share a signature, so
// two swapped ones, such as showGui and hideGui, would still compile.
const clap_plugin_gui_t ClapInstance::guiExtension {
    entry<&ClapInstance::isGuiApiSupported>, entry<&ClapInstance::preferredGuiApi>,
    entry<&ClapInstance::createGui>,         entry<&ClapInstance::destroyGui>,
    entry<&ClapInstance::setGuiScale>,       entry<&ClapInstance::guiSize>,
    entry<&ClapInstance::canResizeGui>,      entry<&ClapInstance::guiResizeHints>,
    entry<&ClapInstance::adjustGuiSize>,     entry<&ClapInstance::setGuiSize>,
    entry<&ClapInstance::setGuiParent>,      entry<&ClapInstance::setGuiTransient>,
    entry<&ClapInstance::suggestGuiTitle>,   entry<&ClapInstance::showGui>,
    entry<&ClapInstance::hideGui>,
};

bool ClapInstance::isGuiApiSupported (const char* api, bool isFloating)
{
    // Only embedded: the editor lives in the host's window.
    return ! isFloating && isWindowApi (api);
}

bool ClapInstance::preferredGuiApi (const char** api, bool* isFloating)
{
    if (windowApi() == nullptr || api == nullptr || isFloating == nullptr)
        return false;
    *api = windowApi();
    *isFloating = false;
    return true;
}

bool ClapInstance::createGui (const char* api, bool isFloating)
{
    if (editor != nullptr || ! isGuiApiSupported (api, isFloating))
        return false;

    editor.reset (processor->createEditorIfNeeded());
    if (editor == nullptr)
        return false;
    editor->addComponentListener (this);
    return true;
}

void ClapInstance::destroyGui()
{
    if (editor == nullptr)
        return;
    // Unregistered first, so that no resize reaches this instance while the editor is being torn
    // down.
    editor->removeComponentListener (this);
    editor.reset();
}

bool ClapInstance::setGuiScale (double)
{
    // JUCE reads the display's scale itself.
    return false;
}

double ClapInstance::guiScale() const
{
    // Once the editor has a window, its peer gives the scale. Before that the primary display's is
    // used, with JUCE's global factor divided out: 3.0 with a factor of 1.5 gives 2.0.
    if (editor != nullptr)
        if (const auto* peer = editor->getPeer())
            return peer->getPlatformScaleFactor();

    const auto& desktop = juce::Desktop::getInstance();
    const auto* display = desktop.getDisplays().getPrimaryDisplay();
    return display != nullptr ? display->scale / static_cast<double> (desktop.getGlobalScaleFactor()) : 1.0;
}

bool ClapInstance::guiSize (std::uint32_t* width, std::uint32_t* height)
{
    if (editor == nullptr || width == nullptr || height == nullptr)
        return false;
    const auto scale = guiScale();
    *width = physical (editor->getWidth(), scale);
    *height = physical (editor->getHeight(), scale);
    return true;
}

bool ClapInstance::canResizeGui()
{
    return editor != nullptr && editor->isResizable();
}

bool ClapInstance::guiResizeHints (clap_gui_resize_hints_t* hints)
{
    if (! canResizeGui() || hints == nullptr)
        return false;

    const auto* constrainer = editor->getConstrainer();
    const auto ratio = constrainer != nullptr ? constrainer->getFixedAspectRatio() : 0.0;
    *hints = {};
    hints->can_resize_horizontally = true;
    hints->can_resize_vertically = true;
    hints->preserve_aspect_ratio = ratio > 0.0;
    if (hints->preserve_aspect_ratio)
    {
        // CLAP takes the ratio as two whole numbers, so it is scaled by 1000: 1.5 becomes 1500 to
        // 1000, and 16:9 becomes 1778 to 1000.
        constexpr double ratioDenominator = 1000.0;
        hints->aspect_ratio_width = static_cast<std::uint32_t> (std::lround (ratio * ratioDenominator));
        hints->aspect_ratio_height = static_cast<std::uint32_t> (ratioDenominator);
    }
    return true;
}

// Passing the size through logical pixels and back yields one the editor can take: at a scale of
// 1.5, a width of 499 becomes 333 and returns as 500, if the constrainer leaves it alone.
bool ClapInstance::adjustGuiSize (std::uint32_t* width, std::uint32_t* height)
{
    if (! canResizeGui() || width == nullptr || height == nullptr)
        return false;

    const auto scale = guiScale();
    auto bounds = juce::Rectangle<int> (logical (*width, scale), logical (*height, scale));
    // The last two flags say that the bottom and right edges are being dragged, so the top left
    // corner stays put; the vast limits keep the screen's size out of the check.
    if (auto* constrainer = editor->getConstrainer())
        constrainer->checkBounds (bounds, editor->getLocalBounds(), juce::Rectangle<int> (0x3fffffff, 0x3fffffff),
                                  false, false, true, true);
    *width = physical (bounds.getWidth(), scale);
    *height = physical (bounds.getHeight(), scale);
    return true;
}

bool ClapInstance::setGuiSize (std::uint32_t width, std::uint32_t height)
{
    if (editor == nullptr)
        return false;

    auto adjustedWidth = width;
    auto adjustedHeight = height;
    // An editor of fixed size cannot adjust, so the host's size is accepted only if it is the
    // present one: 600 by 400 logical at a scale of 1.5 takes 900 by 600 and refuses 901 by 600.
    if (! adjustGuiSize (&adjustedWidth, &adjustedHeight))
        return guiSize (&adjustedWidth, &adjustedHeight) && adjustedWidth == width && adjustedHeight == height;

    const auto scale = guiScale();
    // setSize calls componentMovedOrResized before it returns; the flag stops that call from
    // asking the host to resize again.
    const juce::ScopedValueSetter<bool> fromHost (applyingHostSize, true);
    editor->setSize (logical (adjustedWidth, scale), logical (adjustedHeight, scale));
    sendWindowRequests();
    return true;
}

bool ClapInstance::setGuiParent (const clap_window_t* window)
{
    if (editor == nullptr || window == nullptr || ! isWindowApi (window->api) || nativeHandle (*window) == nullptr)
        return false;

    editor->addToDesktop (0, nativeHandle (*window));
    sendWindowRequests();
    return editor->isOnDesktop();
}

bool ClapInstance::setGuiTransient (const clap_window_t*)
{
    return false;
}

void ClapInstance::suggestGuiTitle (const char*) {}

bool ClapInstance::showGui()
{
    return showEditor (true);
}

bool ClapInstance::hideGui()
{
    return showEditor (false);
}

bool ClapInstance::showEditor (bool shouldBeVisible)
{
    if (editor == nullptr)
        return false;
    editor->setVisible (shouldBeVisible);
    sendWindowRequests();
    return true;
}

void ClapInstance::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Mere moves, and sizes set before the editor is in a window, are not passed on; the host can
    // read the size through guiSize.
    if (! wasResized || applyingHostSize || hostGui == nullptr || editor == nullptr || ! editor->isOnDesktop())
        return;

    const auto scale = guiScale();
    hostGui->request_resize (&host, physical (editor->getWidth(), scale), physical (editor->getHeight(), scale));
}
} // namespace kestovan::clap
