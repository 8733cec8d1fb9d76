#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <optional>

/** The X display the tests run on, driven from outside the process under test the way a user
    would: windows found by name through the X server (xdotool) and the screen captured
    (ImageMagick's import).
*/
namespace XDisplay
{
    struct ToolResult
    {
        bool finished = false;
        juce::uint32 exitCode = 1;
        juce::String output;
    };

    /** Runs a command-line tool to its end and collects what it printed. */
    inline ToolResult runTool (const juce::StringArray& command, int timeoutMilliseconds = 10000)
    {
        juce::ChildProcess process;
        ToolResult result;

        if (! process.start (command))
            return result;

        result.output = process.readAllProcessOutput();
        result.finished = process.waitForProcessToFinish (timeoutMilliseconds);

        if (! result.finished)
            process.kill();
        else
            result.exitCode = process.getExitCode();

        return result;
    }

    inline bool succeeded (const ToolResult& result)
    {
        return result.finished && result.exitCode == 0;
    }

    /** A top-level window as the X server has it: its id, and its bounds on the screen. */
    struct Window
    {
        juce::String id;
        juce::Rectangle<int> bounds;

        bool operator== (const Window& other) const { return id == other.id && bounds == other.bounds; }
    };

    /** Where the window with this id is on the screen now; nothing if the server cannot say. */
    inline std::optional<juce::Rectangle<int>> geometryOf (const juce::String& id)
    {
        const auto geometry = runTool ({ "xdotool", "getwindowgeometry", "--shell", id });

        if (! succeeded (geometry))
            return std::nullopt;

        juce::StringPairArray values;

        for (const auto& line : juce::StringArray::fromLines (geometry.output))
            values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

        return juce::Rectangle<int> (values["X"].getIntValue(), values["Y"].getIntValue(),
                                     values["WIDTH"].getIntValue(), values["HEIGHT"].getIntValue());
    }

    /** The first visible top-level window with exactly this title, as it is now. */
    inline std::optional<Window> currentWindow (const juce::String& title)
    {
        const auto search = runTool ({ "xdotool", "search", "--onlyvisible", "--name", "^" + title + "$" });
        const auto id = search.output.upToFirstOccurrenceOf ("\n", false, false).trim();

        if (! succeeded (search) || id.isEmpty())
            return std::nullopt;

        if (const auto bounds = geometryOf (id))
            return Window { id, *bounds };

        return std::nullopt;
    }

    inline juce::String describe (const std::optional<Window>& window)
    {
        if (! window.has_value())
            return "no such window is visible";

        const auto& b = window->bounds;
        return "window " + window->id + " is " + juce::String (b.getWidth()) + " x " + juce::String (b.getHeight())
             + " at (" + juce::String (b.getX()) + ", " + juce::String (b.getY()) + ")";
    }

    /** The first visible top-level window with exactly this title, once it is at least as large
        as asked and stands still: the same window with the same bounds on consecutive polls.

        A toolkit may map a window before it sizes and places it (JUCE 8 shows the standalone
        app's at 128 x 128 in the screen's corner first); read then, everything measured from
        the window would be at the wrong place. A window may still move after this returns: a
        caller that reads the screen checks the bounds again afterwards (geometryOf).
    */
    inline std::optional<Window> findWindow (const juce::String& title, juce::Point<int> minimumSize,
                                             int timeoutMilliseconds = 30000)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds);
        std::optional<Window> previous;

        do
        {
            const auto window = currentWindow (title);
            const auto largeEnough = window.has_value() && window->bounds.getWidth() >= minimumSize.x
                                                        && window->bounds.getHeight() >= minimumSize.y;

            if (largeEnough && window == previous)
                return window;

            previous = largeEnough ? window : std::nullopt;
            juce::Thread::sleep (200);
        }
        while (juce::Time::getMillisecondCounter() < deadline);

        return std::nullopt;
    }

    /** Captures the whole screen into a PNG file and returns it decoded; invalid on failure. */
    inline juce::Image takeScreenshot (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();

        if (! succeeded (runTool ({ "import", "-window", "root", file.getFullPathName() })))
            return {};

        return juce::ImageFileFormat::loadFrom (file);
    }
}
