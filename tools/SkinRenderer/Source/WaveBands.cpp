/*
 * Paints glowing bands that run in from both window edges toward the microphone's head. The
 * function draws a wide haze per side, then six ribbons of strands, then specks along each ribbon.
 * Each element is drawn in white into its own full-size ARGB layer at imageScale pixels per unit.
 * The layer is then handed to canvas.addLight with a tint and a third argument, often several
 * times over. Only the ribbons' shape parameters, the tints and the seeded random specks decide
 * the colour and placement.
 */
#include "WaveBands.h"

namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    /** A twisting ribbon of strands; at the window's edge it is wide and swinging, and it
        narrows to a thin beam where it disappears behind the microphone's head.
    */
    struct Ribbon
    {
        float side;             // -1 runs in from the left edge, +1 from the right
        float edgeCentreY;      // centre of the sweep at the window's edge
        float amplitude;        // of the sweep at the edge
        float cycles;           // sweep cycles along the run
        // Radians added to the sweep's sine.
        float phase;
        float spread;           // width across the strands at the edge
        float twistCycles;      // how often the ribbon turns over along the run
        // Radians added to the twist's cosine.
        float twistPhase;
        // Must be at least 2, since strand positions divide by strands - 1.
        int strands;
        float strandAlpha;
        Vec3 colour;
    };

    // The height every ribbon converges on at the end of its run.
    constexpr float headCentreY = 252.0f;
    // Horizontal distance from the window edge to where the strands end.
    constexpr float runLength = 215.0f;

    // Here s runs from 0 at the window edge to 1 at the run's end, and t runs from 0 to 1 across
    // the strands. The envelope (1 - s)^0.85 falls from 1 to 0, so all strands close onto the
    // centre line, which eases toward headCentreY. For example, with edgeCentreY 320 and s 0.5,
    // the centre is 286 and the envelope is about 0.555.
    float strandY (const Ribbon& ribbon, float s, float t) noexcept
    {
        const auto envelope = std::pow (1.0f - s, 0.85f);
        const auto centre = ribbon.edgeCentreY + (headCentreY - ribbon.edgeCentreY) * smoothStep (0.0f, 1.0f, s);
        const auto sweep = ribbon.amplitude * std::sin (twoPi * ribbon.cycles * s + ribbon.phase);
        // The strand offset spans ±spread/2 and flips sign wherever the cosine crosses zero, which
        // makes the ribbon appear to turn over.
        const auto twist = ribbon.spread * (t - 0.5f) * std::cos (twoPi * ribbon.twistCycles * s + ribbon.twistPhase);
        const auto ripple = 0.07f * ribbon.amplitude * std::sin (twoPi * 1.9f * ribbon.cycles * s + 3.0f * t);
        return centre + envelope * (sweep + twist + ripple);
    }

    juce::Path strandPath (const Ribbon& ribbon, float t)
    {
        juce::Path path;
        // The path starts 6 units outside the window so the stroke's end cap never shows. At s = 1
        // a left ribbon reaches x = -6 + 221 = 215.
        const auto edgeX = ribbon.side < 0.0f ? -6.0f : (float) windowWidth + 6.0f;
        constexpr int steps = 220;

        for (int i = 0; i <= steps; ++i)
        {
            const auto s = (float) i / (float) steps;
            const auto x = edgeX - ribbon.side * s * (runLength + 6.0f);
            const auto y = strandY (ribbon, s, t);

            if (i == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }

        return path;
    }

    juce::Image newLayer()
    {
        return { juce::Image::ARGB, windowWidth * imageScale, windowHeight * imageScale, true };
    }

    void paintRibbon (LightCanvas& canvas, const Ribbon& ribbon)
    {
        auto layer = newLayer();
        {
            juce::Graphics g (layer);
            g.addTransform (juce::AffineTransform::scale ((float) imageScale));
            g.setColour (juce::Colours::white.withAlpha (ribbon.strandAlpha));

            for (int i = 0; i < ribbon.strands; ++i)
            {
                // Overlapping translucent strokes build up coverage where strands bunch, which is
                // what makes those areas glow brighter.
                const auto t = (float) i / (float) (ribbon.strands - 1);
                g.strokePath (strandPath (ribbon, t), juce::PathStrokeType (0.55f));
            }
        }

        // The same strand layer is added four times with rising third arguments (0, 2.5, 10, 36)
        // and differing tint weights.
        canvas.addLight (layer, ribbon.colour * 0.95f, 0.0f);
        canvas.addLight (layer, ribbon.colour * 0.7f, 2.5f);
        canvas.addLight (layer, ribbon.colour * 0.8f, 10.0f);
        canvas.addLight (layer, ribbon.colour * 0.7f, 36.0f);
    }

    /** A wide, faint haze of each band's colour, so the light seems to fill the air. */
    void paintHaze (LightCanvas& canvas, float side, Vec3 colour)
    {
        auto layer = newLayer();
        {
            juce::Graphics g (layer);
            g.addTransform (juce::AffineTransform::scale ((float) imageScale));
            g.setColour (juce::Colours::white);
            // The 260-unit-wide ellipse centred 30 units in spans from -100 to 160 on the left, so
            // much of it falls off the canvas.
            const auto centreX = side < 0.0f ? 30.0f : (float) windowWidth - 30.0f;
            g.fillEllipse (juce::Rectangle<float> (260.0f, 380.0f).withCentre ({ centreX, 330.0f }));
        }

        canvas.addLight (layer, colour * 0.2f, 110.0f);
    }

    /** Specks of light drifting along a ribbon, like dust caught in a beam. */
    void paintSpecks (LightCanvas& canvas, const Ribbon& ribbon, juce::Random& random)
    {
        auto layer = newLayer();
        {
            juce::Graphics g (layer);
            g.addTransform (juce::AffineTransform::scale ((float) imageScale));
            const auto edgeX = ribbon.side < 0.0f ? 0.0f : (float) windowWidth;

            for (int i = 0; i < 60; ++i)
            {
                // Capping s at 0.85 keeps specks off the narrow end near the head.
                const auto s = 0.85f * random.nextFloat();
                const auto x = edgeX - ribbon.side * s * runLength;
                const auto y = strandY (ribbon, s, random.nextFloat()) + 18.0f * (random.nextFloat() - 0.5f);
                // Multiplying two uniform draws skews diameters toward the small end of the 0.6 to
                // 2.2 range.
                const auto diameter = 0.6f + 1.6f * random.nextFloat() * random.nextFloat();
                g.setColour (juce::Colours::white.withAlpha (0.25f + 0.75f * random.nextFloat()));
                g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre ({ x, y }));
            }
        }

        // Adding 0.4 grey lifts the specks' core toward white.
        canvas.addLight (layer, ribbon.colour * 0.6f + Vec3 { 0.4f, 0.4f, 0.4f }, 0.0f);
        canvas.addLight (layer, ribbon.colour * 1.5f, 2.0f);
    }

    const Vec3 violet { 0.62f, 0.28f, 1.0f };
    const Vec3 orchid { 0.9f, 0.35f, 1.0f };
    const Vec3 indigo { 0.38f, 0.18f, 0.95f };
    const Vec3 blue { 0.18f, 0.5f, 1.0f };
    const Vec3 cyan { 0.25f, 0.8f, 1.0f };
    const Vec3 deepBlue { 0.15f, 0.25f, 1.0f };
}

void WaveBands::paint (LightCanvas& canvas)
{
    paintHaze (canvas, -1.0f, violet);
    paintHaze (canvas, 1.0f, blue);

    // Three ribbons per side, with values in member order.
    const Ribbon ribbons[] = {
        { -1.0f, 320.0f, 130.0f, 0.9f, 4.2f, 110.0f, 0.6f, 2.5f, 16, 0.12f, indigo },
        { -1.0f, 330.0f, 150.0f, 1.3f, 0.6f, 120.0f, 0.9f, 0.3f, 34, 0.22f, violet },
        { -1.0f, 370.0f, 120.0f, 1.8f, 2.4f, 70.0f, 1.4f, 1.7f, 22, 0.2f, orchid },
        {  1.0f, 330.0f, 130.0f, 0.8f, 1.1f, 110.0f, 0.7f, 1.2f, 16, 0.12f, deepBlue },
        {  1.0f, 340.0f, 150.0f, 1.2f, 3.5f, 120.0f, 1.0f, 2.0f, 34, 0.22f, blue },
        {  1.0f, 360.0f, 115.0f, 1.7f, 5.3f, 80.0f, 1.3f, 0.9f, 22, 0.2f, cyan },
    };

    for (const auto& ribbon : ribbons)
        paintRibbon (canvas, ribbon);

    // The fixed seed makes every render identical. Specks draw six values each in ribbon order, so
    // changing the ribbons or the count moves all later specks.
    juce::Random random (0x5c1e);

    for (const auto& ribbon : ribbons)
        paintSpecks (canvas, ribbon, random);
}
