#include "EditorOnScreen.h"
#include "XDisplay.h"

#include <gtest/gtest.h>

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
            started = process.start (juce::StringArray { "env", "HOME=" + home.getFullPathName(), TAVOLIN_STANDALONE_PATH }, 0);
        }

        ~StandaloneApp()
        {
            process.kill();
        }

        juce::String describeState()
        {
            return process.isRunning() ? "the app is running"
                                       : "the app has ended with exit code " + juce::String (process.getExitCode());
        }

        bool started = false;

    private:
        juce::File home = outputDirectory.getChildFile ("standalone-home");
        juce::ChildProcess process;
    };
}

TEST (StandaloneApp, ShowsTheKnobsOverTheSkinInARealWindow)
{
    StandaloneApp app;
    ASSERT_TRUE (app.started);

    const auto window = XDisplay::findWindow ("Tavolin", 30000);
    ASSERT_TRUE (window.has_value()) << "no window titled Tavolin appeared; " << app.describeState();

    // The editor fills the bottom of the window; the frame is as wide there as at the sides,
    // and the title bar and any notice stand above the editor.
    const auto frame = (window->getWidth() - 500) / 2;
    const juce::Point<int> editorOrigin (window->getX() + frame, window->getBottom() - frame - 700);

    const auto screenshotFile = outputDirectory.getChildFile ("standalone-window.png");
    juce::Image screen;

    // The first frames may still be on their way to the screen.
    for (int attempt = 0; attempt < 50 && ! EditorOnScreen::hasArrived (screen, editorOrigin); ++attempt)
    {
        if (attempt > 0)
            juce::Thread::sleep (200);

        screen = XDisplay::takeScreenshot (screenshotFile);
    }

    ASSERT_TRUE (screen.isValid()) << "no screenshot at " << screenshotFile.getFullPathName();
    SCOPED_TRACE ("screenshot: " + screenshotFile.getFullPathName());
    EditorOnScreen::expectKnobsOverTheSkin (screen, editorOrigin);
}
