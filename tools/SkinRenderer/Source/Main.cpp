/*
 * Renders the skin at imageScale times the window size on a LightCanvas and writes it as a PNG,
 * optionally with a window-sized preview. The background fills the canvas first. The wave bands,
 * microphone and lettering are then painted in that order, each covering the ones before it, and
 * the canvas is converted to 8-bit RGB once at the end.
 */
#include <juce_graphics/juce_graphics.h>

#include <iostream>
#include <stdexcept>

#include "Lettering.h"
#include "LightCanvas.h"
#include "Microphone.h"
#include "SkinFonts.h"
#include "WaveBands.h"

namespace
{
    /** Near-black, a touch lighter and cooler toward the middle of the window. */
    Vec3 backgroundAt (int px, int py) noexcept
    {
        // Pixel coordinates become window units by dividing by imageScale and are then measured
        // from (250, 330). Distance 1 lies 320 units across or 420 units down, so the lighter area
        // is an ellipse.
        const auto x = ((float) px / (float) imageScale - 250.0f) / 320.0f;
        const auto y = ((float) py / (float) imageScale - 330.0f) / 420.0f;
        const auto falloff = smoothStep (1.2f, 0.0f, std::sqrt (x * x + y * y));
        return Vec3 { 0.012f, 0.012f, 0.018f } + Vec3 { 0.018f, 0.017f, 0.026f } * falloff;
    }

    juce::Image renderSkin (const SkinFonts& fonts)
    {
        LightCanvas canvas (windowWidth * imageScale, windowHeight * imageScale);
        canvas.fill (backgroundAt);
        WaveBands::paint (canvas);
        Microphone::paint (canvas);
        Lettering::paint (canvas, fonts);
        return canvas.toImage();
    }

    /** The skin as the editor shows it: stretched into the 500 x 700 window by juce::Graphics. */
    juce::Image windowPreview (const juce::Image& skin)
    {
        juce::Image preview (juce::Image::RGB, windowWidth, windowHeight, true);
        juce::Graphics g (preview);
        g.drawImageWithin (skin, 0, 0, windowWidth, windowHeight, juce::RectanglePlacement::stretchToFit, false);
        return preview;
    }

    void writePng (const juce::Image& image, const juce::File& file)
    {
        // A FileOutputStream opened on an existing file writes after its old content, so the file
        // is deleted first.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;

        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
            throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    }
}

int main (int argc, char* argv[])
{
    // The exit code is 2 for wrong usage, 1 for any exception and 0 on success.
    if (argc != 2 && argc != 3)
    {
        std::cerr << "usage: SkinRenderer <skin.png> [<window-preview.png>]\n";
        return 2;
    }

    try
    {
        const auto here = juce::File::getCurrentWorkingDirectory();
        const auto output = here.getChildFile (juce::String (argv[1]));
        const auto skin = renderSkin (SkinFonts::load());
        writePng (skin, output);
        std::cout << "wrote " << output.getFullPathName() << " (" << output.getSize() << " bytes)\n";

        // The preview is scaled from the skin already rendered, not rendered again.
        if (argc == 3)
            writePng (windowPreview (skin), here.getChildFile (juce::String (argv[2])));

        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "SkinRenderer: " << e.what() << "\n";
        return 1;
    }
}
