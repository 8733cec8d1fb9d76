#pragma once

#include "KnobDrawing.h"

/** Draws the small Gain and Air knobs: a smaller thumb that rides closer to the rim. */
class SmallKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    SmallKnobLookAndFeel()
    {
        KnobDrawing::setColours (*this);
    }

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override
    {
        KnobDrawing::draw (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider,
                           { 0.3f, 1.4f });
    }

    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override
    {
        return juce::LookAndFeel_V2::getSliderLayout (slider);
    }
};
