#pragma once

#include <algorithm>
#include <cmath>

/** A colour or a direction for the shading; directions use x right, y down, z toward the viewer. */
struct Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vec3 operator+ (Vec3 other) const noexcept   { return { x + other.x, y + other.y, z + other.z }; }
    Vec3 operator- (Vec3 other) const noexcept   { return { x - other.x, y - other.y, z - other.z }; }
    Vec3 operator* (float scale) const noexcept  { return { x * scale, y * scale, z * scale }; }
    Vec3 operator* (Vec3 other) const noexcept   { return { x * other.x, y * other.y, z * other.z }; }
    Vec3& operator+= (Vec3 other) noexcept       { return *this = *this + other; }

    float dot (Vec3 other) const noexcept        { return x * other.x + y * other.y + z * other.z; }
    float length() const noexcept                { return std::sqrt (dot (*this)); }
    Vec3 normalised() const noexcept             { return *this * (1.0f / length()); }
};

/** Hermite step between two edges, as shading languages define it. */
inline float smoothStep (float edge0, float edge1, float x) noexcept
{
    const auto t = std::clamp ((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

inline Vec3 mix (Vec3 a, Vec3 b, float t) noexcept
{
    return a + (b - a) * t;
}

/** The artwork is laid out in window units; the image has two pixels per unit each way. */
constexpr int imageScale = 2;
constexpr int windowWidth = 500;
constexpr int windowHeight = 700;
