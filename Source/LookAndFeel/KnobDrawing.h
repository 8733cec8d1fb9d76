#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

/** The knob face both knob styles share: a black disc with a one-pixel white ring, JUCE's
    rotary arcs (left transparent by the look-and-feels, so only a knob-specific colour would
    show them) and a white thumb riding inside the disc. The two styles differ only in how far
    the arc sits inside the radius and in the thumb's size.
*/
namespace KnobDrawing
{
    /** The proportions that tell the large knob from the small ones. */
    struct Proportions
    {
        float arcInset;    // the arc radius is the radius less the line width times this
        float thumbSize;   // the thumb's diameter is the line width times this
    };

    /** Stores the colours the knob face is drawn with; the arcs are invisible unless a knob
        sets its own arc colours.
    */
    inline void setColours (juce::LookAndFeel& lookAndFeel)
    {
        lookAndFeel.setColour (juce::Slider::thumbColourId, juce::Colours::white);
        lookAndFeel.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::transparentWhite);
        lookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::transparentWhite);
    }

    /** Draws the knob. The disc and the ring fill the knob's own bounds less one pixel, while
        the arcs and the thumb follow the slider area, which for a knob without a text box is
        the same rectangle.
    */
    inline void draw (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                      float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider,
                      Proportions proportions)
    {
        const juce::Rectangle<float> face (1.0f, 1.0f, static_cast<float> (width - 2), static_cast<float> (height - 2));

        g.setColour (juce::Colours::black);
        g.fillEllipse (face);

        const auto outline = slider.findColour (juce::Slider::rotarySliderOutlineColourId);
        const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);

        const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (10.0f);
        const auto centreX = bounds.getX() + bounds.getWidth() * 0.5f;
        const auto centreY = bounds.getY() + bounds.getHeight() * 0.5f;
        const auto radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.2f;
        const auto valueAngle = (rotaryEndAngle - rotaryStartAngle) * sliderPos + rotaryStartAngle;
        const auto lineWidth = juce::jmin (radius * 0.5f, 8.0f);
        const auto arcRadius = radius - lineWidth * proportions.arcInset;
        const juce::PathStrokeType stroke (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        juce::Path backgroundArc;
        backgroundArc.addCentredArc (centreX, centreY, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
        g.setColour (outline);
        g.strokePath (backgroundArc, stroke);

        if (slider.isEnabled())
        {
            juce::Path valueArc;
            valueArc.addCentredArc (centreX, centreY, arcRadius, arcRadius, 0.0f, rotaryStartAngle, valueAngle, true);
            g.setColour (fill);
            g.strokePath (valueArc, stroke);
        }

        const auto thumbDiameter = lineWidth * proportions.thumbSize;
        const auto thumbAngle = valueAngle - juce::MathConstants<float>::halfPi;
        const juce::Point<float> thumbCentre (centreX + arcRadius * std::cos (thumbAngle),
                                              centreY + arcRadius * std::sin (thumbAngle));

        g.setColour (slider.findColour (juce::Slider::thumbColourId));
        g.fillEllipse (juce::Rectangle<float> (thumbDiameter, thumbDiameter).withCentre (thumbCentre));

        g.setColour (juce::Colours::white);
        g.drawEllipse (face, 1.0f);
    }
}
