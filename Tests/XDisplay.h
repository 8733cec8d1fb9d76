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

    /** The screen bounds of the first visible top-level window with exactly this title. */
    inline std::optional<juce::Rectangle<int>> findWindow (const juce::String& title, int timeoutMilliseconds = 20000)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds);

        do
        {
            const auto search = runTool ({ "xdotool", "search", "--onlyvisible", "--name", "^" + title + "$" });
            const auto id = search.output.upToFirstOccurrenceOf ("\n", false, false).trim();

            if (succeeded (search) && id.isNotEmpty())
            {
                const auto geometry = runTool ({ "xdotool", "getwindowgeometry", "--shell", id });
                juce::StringPairArray values;

                for (const auto& line : juce::StringArray::fromLines (geometry.output))
                    values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

                if (succeeded (geometry))
                    return juce::Rectangle<int> (values["X"].getIntValue(), values["Y"].getIntValue(),
                                                 values["WIDTH"].getIntValue(), values["HEIGHT"].getIntValue());
            }

            juce::Thread::sleep (100);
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
