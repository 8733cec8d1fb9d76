#include "Microphone.h"

#include <optional>

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float axisX = 250.0f;

    // The head: a ball whose underside curves in smoothly to sit upright on the collar.
    constexpr float headCentreY = 252.0f;
    constexpr float headRadius = 112.0f;
    constexpr float sphereEndY = 322.0f;
    constexpr float headEndY = 354.0f;
    constexpr float headEndRadius = 76.0f;

    // The collar: a rounded chrome lip, then a satin band.
    constexpr float lipEndY = 362.0f;
    constexpr float bandEndY = 388.0f;

    // The body: as wide as the large knob where the knob sits, narrowing toward the floor.
    constexpr float bodyTopRadius = 73.0f;
    constexpr float bodyBottomRadius = 57.0f;

    constexpr float meshCell = 4.2f;

    enum class Part { grille, lip, band, body };

    /** A point of the profile: radius, its slope along y, and which part it belongs to. */
    struct ProfilePoint
    {
        Part part;
        float radius;
        float slope;
        float meridian;     // arc length from the top of the head, for the mesh
    };

    float lerp (float a, float b, float t) noexcept    { return a + (b - a) * t; }

    float sphereEndRadius() noexcept
    {
        const auto dy = sphereEndY - headCentreY;
        return std::sqrt (headRadius * headRadius - dy * dy);
    }

    float sphereMeridian (float y) noexcept
    {
        return headRadius * (std::asin (juce::jlimit (-1.0f, 1.0f, (y - headCentreY) / headRadius)) + pi * 0.5f);
    }

    ProfilePoint ballProfile (float y) noexcept
    {
        const auto dy = y - headCentreY;
        const auto radius = std::sqrt (std::max (0.0f, headRadius * headRadius - dy * dy));
        return { Part::grille, radius, -dy / std::max (radius, 1.0e-3f), sphereMeridian (y) };
    }

    /** A cubic from the ball's own slope to an upright wall where the head meets the collar. */
    ProfilePoint headTaperProfile (float y) noexcept
    {
        const auto length = headEndY - sphereEndY;
        const auto startRadius = sphereEndRadius();
        const auto startSlope = -(sphereEndY - headCentreY) / startRadius;
        const auto t = (y - sphereEndY) / length;

        const auto radius = (2.0f * t * t * t - 3.0f * t * t + 1.0f) * startRadius
                          + (t * t * t - 2.0f * t * t + t) * length * startSlope
                          + (-2.0f * t * t * t + 3.0f * t * t) * headEndRadius;
        const auto slope = ((6.0f * t * t - 6.0f * t) * startRadius
                            + (3.0f * t * t - 4.0f * t + 1.0f) * length * startSlope
                            + (-6.0f * t * t + 6.0f * t) * headEndRadius) / length;

        return { Part::grille, radius, slope,
                 sphereMeridian (sphereEndY) + (y - sphereEndY) * std::sqrt (1.0f + slope * slope) };
    }

    ProfilePoint lipProfile (float y) noexcept
    {
        constexpr auto bulge = 3.5f;
        const auto phase = pi * (y - headEndY) / (lipEndY - headEndY);
        return { Part::lip, headEndRadius + bulge * std::sin (phase),
                 bulge * pi / (lipEndY - headEndY) * std::cos (phase), 0.0f };
    }

    ProfilePoint bandProfile (float y) noexcept
    {
        constexpr auto topRadius = 78.0f;
        constexpr auto bottomRadius = 75.0f;
        const auto t = (y - lipEndY) / (bandEndY - lipEndY);
        return { Part::band, lerp (topRadius, bottomRadius, t), (bottomRadius - topRadius) / (bandEndY - lipEndY), 0.0f };
    }

    ProfilePoint bodyProfile (float y) noexcept
    {
        const auto length = (float) windowHeight - bandEndY;
        return { Part::body, lerp (bodyTopRadius, bodyBottomRadius, (y - bandEndY) / length),
                 (bodyBottomRadius - bodyTopRadius) / length, 0.0f };
    }

    ProfilePoint profileAt (float y) noexcept
    {
        if (y <= sphereEndY)  return ballProfile (y);
        if (y <= headEndY)    return headTaperProfile (y);
        if (y <= lipEndY)     return lipProfile (y);
        if (y <= bandEndY)    return bandProfile (y);
        return bodyProfile (y);
    }

    const Vec3 violetLight { 0.62f, 0.3f, 1.0f };
    const Vec3 blueLight { 0.2f, 0.55f, 1.0f };

    /** Brightness of a light seen at the given cosine of the angle from its centre. */
    float lobe (float cosine, float width) noexcept
    {
        const auto angle = std::acos (juce::jlimit (-1.0f, 1.0f, cosine)) / width;
        return std::exp (-angle * angle);
    }

    /** What a mirror facing direction r sees; rougher surfaces see every light larger and dimmer. */
    Vec3 studio (Vec3 r, float roughness) noexcept
    {
        Vec3 colour { 0.010f, 0.010f, 0.014f };

        // A tall softbox in front, to the left: vertical highlights on the round parts.
        const auto horizontalLength = std::max (std::sqrt (r.x * r.x + r.z * r.z), 1.0e-4f);
        const auto boxDirection = Vec3 { -0.6f, 0.0f, 0.8f };
        const auto facing = (r.x * boxDirection.x + r.z * boxDirection.z) / horizontalLength;
        const auto boxWidth = 0.16f + 0.5f * roughness;
        const auto elevation = (std::asin (juce::jlimit (-1.0f, 1.0f, r.y)) + 0.25f) / (0.55f + 0.5f * roughness);
        const auto box = lobe (facing, boxWidth) * std::exp (-elevation * elevation * elevation * elevation);
        colour += Vec3 { 1.0f, 0.97f, 0.94f } * (1.7f * std::sqrt (0.16f / boxWidth) * box);

        // A small hard key light that puts a glint on polished metal.
        const auto keyWidth = 0.05f + 0.3f * roughness;
        colour += Vec3 { 1.0f, 1.0f, 1.0f } * (2.4f * (0.05f / keyWidth) * lobe (r.dot (Vec3 { -0.45f, -0.5f, 0.74f }.normalised()), keyWidth));

        // A broad soft light overhead.
        colour += Vec3 { 0.9f, 0.9f, 0.95f } * (0.4f * lobe (r.dot (Vec3 { 0.1f, -1.0f, 0.25f }.normalised()), 0.55f + 0.4f * roughness));

        // The coloured bands behind, left and right.
        const auto rimWidth = 0.45f + 0.4f * roughness;
        colour += violetLight * (1.3f * lobe (r.dot (Vec3 { -0.85f, 0.0f, -0.5f }.normalised()), rimWidth));
        colour += blueLight * (1.3f * lobe (r.dot (Vec3 { 0.85f, 0.0f, -0.5f }.normalised()), rimWidth));

        // A dark floor gives a faint bounce.
        colour += Vec3 { 0.03f, 0.03f, 0.035f } * smoothStep (0.2f, 0.9f, r.y);
        return colour;
    }

    float wireDistance (float coordinate) noexcept
    {
        return std::abs (coordinate - std::round (coordinate));
    }

    /** The mirror direction seen along the view axis off a surface with this normal. */
    Vec3 mirrorOf (Vec3 normal) noexcept
    {
        return normal * (2.0f * normal.z) - Vec3 { 0.0f, 0.0f, 1.0f };
    }

    /** The grille at one sample: round drawn wires that catch the lights, over the dark foam
        inside. Each wire's own curvature tilts its normal across the wire, which is what
        makes a real mesh glitter rather than shine like a solid ball.
    */
    Vec3 grilleColour (Vec3 normal, Vec3 around, Vec3 down, float arcAround, float meridian) noexcept
    {
        const auto u = (arcAround + meridian) / meshCell;
        const auto v = (arcAround - meridian) / meshCell;
        const auto grazing = 1.0f - normal.z;
        const auto halfWidth = 0.23f + 0.25f * grazing * grazing;

        const auto offsetU = u - std::round (u);
        const auto offsetV = v - std::round (v);
        const auto onU = std::abs (offsetU) <= std::abs (offsetV);
        const auto offset = onU ? offsetU : offsetV;
        const auto diffuse = std::max (0.0f, normal.dot (Vec3 { -0.5f, -0.55f, 0.67f }.normalised()));

        if (std::abs (offset) < halfWidth)
        {
            const auto across = offset / halfWidth;
            const auto acrossDirection = (onU ? around + down : around - down).normalised();
            const auto wireNormal = (normal + acrossDirection * (0.35f * across)).normalised();
            const auto roundness = std::sqrt (1.0f - across * across);
            const auto metal = studio (mirrorOf (wireNormal), 0.22f)
                             + Vec3 { 0.16f, 0.16f, 0.17f } * diffuse
                             + Vec3 { 0.02f, 0.02f, 0.025f };
            return metal * ((0.6f + 0.4f * roundness) * (0.55f + 0.45f * diffuse));
        }

        // Behind the outer mesh: a finer, dimmer inner mesh, then foam.
        const auto inner = std::min (wireDistance (arcAround / (meshCell * 0.5f)), wireDistance (meridian / (meshCell * 0.5f)));

        if (inner < 0.12f)
            return studio (mirrorOf (normal), 0.6f) * 0.15f + Vec3 { 0.02f, 0.02f, 0.022f } * diffuse;

        return Vec3 { 0.010f, 0.010f, 0.013f } + Vec3 { 0.02f, 0.02f, 0.025f } * diffuse;
    }

    /** The thin coloured line that the bands behind draw along the silhouette, which keeps
        the dark body apart from the dark background.
    */
    Vec3 edgeLight (Vec3 normal) noexcept
    {
        const auto grazing = 1.0f - normal.z;
        const auto strength = grazing * grazing * grazing * grazing * std::abs (normal.x);
        return (normal.x < 0.0f ? violetLight : blueLight) * strength;
    }

    /** Darkening where parts meet, and the body's fall-off toward the floor. */
    float occlusion (Part part, float y) noexcept
    {
        switch (part)
        {
            case Part::grille: return lerp (1.0f, 0.55f, smoothStep (headEndY - 12.0f, headEndY, y));
            case Part::lip:    return 1.0f;
            case Part::band:   return lerp (0.55f, 1.0f, smoothStep (lipEndY, lipEndY + 4.0f, y))
                                    * lerp (1.0f, 0.6f, smoothStep (bandEndY - 3.0f, bandEndY, y));
            case Part::body:   return lerp (0.4f, 1.0f, smoothStep (bandEndY, bandEndY + 10.0f, y))
                                    * lerp (1.0f, 0.35f, smoothStep (560.0f, (float) windowHeight, y));
        }

        return 1.0f;
    }

    /** The colour at a point of the window, or nothing when the microphone is not there. */
    std::optional<Vec3> shade (float x, float y) noexcept
    {
        if (y < headCentreY - headRadius)
            return {};

        const auto profile = profileAt (y);
        const auto offset = x - axisX;

        if (std::abs (offset) >= profile.radius)
            return {};

        const auto sine = offset / profile.radius;
        const auto cosine = std::sqrt (1.0f - sine * sine);
        const auto normal = Vec3 { sine, -profile.slope, cosine }.normalised();
        const auto mirror = mirrorOf (normal);
        const auto shadow = occlusion (profile.part, y);
        const auto rim = edgeLight (normal);

        switch (profile.part)
        {
            case Part::grille:
            {
                const auto around = Vec3 { cosine, 0.0f, -sine };
                const auto down = Vec3 { profile.slope * sine, 1.0f, profile.slope * cosine }.normalised();
                return (grilleColour (normal, around, down, std::asin (sine) * headRadius, profile.meridian) + rim * 0.4f) * shadow;
            }
            case Part::lip:
                return (studio (mirror, 0.05f) * 0.95f + rim * 0.5f) * shadow;
            case Part::band:
                return (studio (mirror, 0.3f) * 0.6f + rim * 0.5f) * shadow;
            case Part::body:
                return (studio (mirror, 0.45f) * 0.2f + rim * 0.45f
                        + Vec3 { 0.02f, 0.02f, 0.024f } * std::max (0.0f, normal.x * -0.5f + normal.z * 0.7f)) * shadow;
        }

        return {};
    }

    /** A soft light behind the head that lifts it off the background. */
    void paintBacklight (LightCanvas& canvas)
    {
        juce::Image layer (juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true);
        {
            juce::Graphics g (layer);
            g.addTransform (juce::AffineTransform::scale ((float) imageScale));
            g.setColour (juce::Colours::white);
            g.fillEllipse (juce::Rectangle<float> (230.0f, 240.0f).withCentre ({ axisX, headCentreY }));
        }

        canvas.addLight (layer, Vec3 { 0.4f, 0.35f, 0.95f } * 0.3f, 60.0f);
    }
}

void Microphone::paint (LightCanvas& canvas)
{
    paintBacklight (canvas);

    constexpr int samplesPerAxis = 4;
    constexpr auto sampleWeight = 1.0f / (float) (samplesPerAxis * samplesPerAxis);
    const auto left = (int) ((axisX - headRadius - 2.0f) * (float) imageScale);
    const auto right = (int) ((axisX + headRadius + 2.0f) * (float) imageScale);
    const auto top = (int) ((headCentreY - headRadius - 2.0f) * (float) imageScale);

    for (int py = top; py < canvas.getHeight(); ++py)
    {
        for (int px = left; px < right; ++px)
        {
            Vec3 sum;
            auto coverage = 0.0f;

            for (int sy = 0; sy < samplesPerAxis; ++sy)
            {
                for (int sx = 0; sx < samplesPerAxis; ++sx)
                {
                    const auto x = ((float) px + ((float) sx + 0.5f) / (float) samplesPerAxis) / (float) imageScale;
                    const auto y = ((float) py + ((float) sy + 0.5f) / (float) samplesPerAxis) / (float) imageScale;

                    if (const auto colour = shade (x, y))
                    {
                        sum += *colour;
                        coverage += sampleWeight;
                    }
                }
            }

            if (coverage > 0.0f)
                canvas.blendOver (px, py, sum * (sampleWeight / coverage), coverage);
        }
    }
}
