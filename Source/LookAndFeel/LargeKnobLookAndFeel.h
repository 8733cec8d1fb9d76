#pragma once

#include "KnobDrawing.h"

/** Draws the large Threshold knob, whose thumb is big enough to read from across the window. */
class LargeKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    LargeKnobLookAndFeel()
    {
        KnobDrawing::setColours (*this);
    }

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override
    {
        KnobDrawing::draw (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider,
                           { 0.5f, 2.2f });
    }

    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override
    {
        return juce::LookAndFeel_V2::getSliderLayout (slider);
    }
};
