#include "EditorOnScreen.h"
#include "XDisplay.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
    const juce::File outputDirectory { TAVOLIN_TEST_OUTPUT_DIR };

    /** The built standalone app, started the way a user starts it, with a home folder of its
        own so that no earlier run's settings (window place, audio set-up) carry over.
    */
    class StandaloneApp
    {
    public:
        StandaloneApp()
        {
            home.deleteRecursively();
            home.createDirectory();

            // The shell names the app's process first, so that it can be asked to quit. Leaks in
            // the system's own libraries are not the app's: the sanitizer's leak check stays off
            // for it, and JUCE's leak detector speaks for the app's objects.
            const auto command = "echo $$; export ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" HOME=\""
                                 + home.getFullPathName() + "\"; exec \"" TAVOLIN_STANDALONE_PATH "\"";
            started = process.start (juce::StringArray { "sh", "-c", command },
                                     juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
            pid = started ? readFirstLine().getIntValue() : 0;
        }

        ~StandaloneApp()
        {
            process.kill();
        }

        /** Quits the app as Ctrl+C in its terminal does, and returns what it printed until it
            ended: where its JUCE reports assertions and, on the way out, leaked objects.
        */
        juce::String quit()
        {
            if (pid <= 0 || ::kill (pid, SIGINT) != 0)
                return "could not ask the app to quit";

            auto output = process.readAllProcessOutput();

            if (! process.waitForProcessToFinish (20000))
                return output + "\nthe app did not end when asked to quit";

            return output;
        }

        juce::String describeState()
        {
            return process.isRunning() ? "the app is running"
                                       : "the app has ended with exit code " + juce::String (process.getExitCode());
        }

        bool started = false;

    private:
        juce::String readFirstLine()
        {
            juce::String line;
            char c = 0;

            while (process.readProcessOutput (&c, 1) == 1 && c != '\n')
                line += c;

            return line;
        }

        pid_t pid = 0;
        juce::File home = outputDirectory.getChildFile ("standalone-home");
        juce::ChildProcess process;
    };
}

TEST (StandaloneApp, ShowsTheKnobsOverTheSkinInARealWindow)
{
    StandaloneApp app;
    ASSERT_TRUE (app.started);

    // The window counts once it has its final size, the editor's or more, and stands still.
    const auto findTheWindow = [&app]
    {
        auto found = XDisplay::findWindow ("Tavolin", { 500, 700 }, 30000);
        EXPECT_TRUE (found.has_value()) << "no window titled Tavolin settled at 500 x 700 or more ("
                                        << XDisplay::describe (XDisplay::currentWindow ("Tavolin")) << "); "
                                        << app.describeState();
        return found;
    };

    auto window = findTheWindow();
    ASSERT_TRUE (window.has_value());

    // The editor fills the bottom of the window; the frame is as wide there as at the sides,
    // and the title bar and any notice stand above the editor.
    const auto editorOriginIn = [] (juce::Rectangle<int> bounds)
    {
        const auto frame = (bounds.getWidth() - 500) / 2;
        return juce::Point<int> (bounds.getX() + frame, bounds.getBottom() - frame - 700);
    };

    const auto screenshotFile = outputDirectory.getChildFile ("standalone-window.png");
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    juce::Image screen;
    bool stoodStill = false;

    // The first frames may still be on their way to the screen, and the window may still move:
    // a screenshot counts only if the window was where it was read both before and after it.
    for (int attempt = 0;; ++attempt)
    {
        if (attempt > 0)
            juce::Thread::sleep (200);

        screen = XDisplay::takeScreenshot (screenshotFile);
        stoodStill = XDisplay::geometryOf (window->id) == window->bounds;

        if (stoodStill && EditorOnScreen::hasArrived (screen, editorOriginIn (window->bounds)))
            break;

        if (juce::Time::getMillisecondCounter() > deadline)
            break;

        if (! stoodStill)
        {
            window = findTheWindow();
            ASSERT_TRUE (window.has_value());
        }
    }

    const auto editorOrigin = editorOriginIn (window->bounds);
    ASSERT_TRUE (stoodStill) << "the window kept moving; last read: " << XDisplay::describe (window);
    ASSERT_TRUE (screen.isValid()) << "no screenshot at " << screenshotFile.getFullPathName();
    SCOPED_TRACE ("screenshot: " + screenshotFile.getFullPathName());
    EditorOnScreen::expectKnobsOverTheSkin (screen, editorOrigin);

    // Asked to quit, the app ends with no JUCE assertion or leaked object on the way.
    const auto output = app.quit();
    EXPECT_FALSE (output.contains ("JUCE Assertion failure") || output.contains ("Leaked objects")
                  || output.contains ("could not ask") || output.contains ("did not end")) << output;
}
