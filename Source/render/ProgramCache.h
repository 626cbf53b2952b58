// The volume's shader programs, one for each pass and transfer-function lookup, kept by their
// key.
#pragma once

#include <array>

#include "ShaderProgram.h"
#include "Status.h"

// The two shader sources of the volume, one line each (SlicesPass.cpp).
extern const char* const VERTEX_SOURCE;
extern const char* const FRAGMENT_SOURCE;
// The fragment shader of a classified frame: FRAGMENT_SOURCE looking up the two-dimensional
// table at the value and the gradient magnitude (TextureUnit::Classification and Magnitudes).
extern const char* const CLASSIFIED_FRAGMENT_SOURCE;
// The shader sources of the pre-integrated drawing: each fragment samples the volume at the
// slice and half a slice spacing (SlabStep, in the cube's texture space) in front of it and
// behind it, looks up each half of the slab in the pre-integrated table and lights it by the
// mean of the normals at its ends, and blends the front half over the back half.
extern const char* const PRE_INTEGRATED_VERTEX_SOURCE;
extern const char* const PRE_INTEGRATED_FRAGMENT_SOURCE;

// How a program composites: back to front into the frame, front to back (premultiplied, the
// under operator, see FrontToBackFragmentSource), or one of the two programs of a shadowed
// frame (the eye's slice lit by the light buffer, the light's opacity into it).
enum class ProgramPass
{
    BackToFront,
    FrontToBack,
    ShadowEye,
    ShadowLight,
};

// How a program looks the samples up: the one-dimensional transfer function, the
// pre-integrated table of slabs, or the two-dimensional table over value and magnitude.
enum class ProgramLookup
{
    Transfer,
    PreIntegrated,
    Classified,
};

struct ProgramKey
{
    ProgramPass pass;
    ProgramLookup lookup;
};

// Owns the twelve programs; each is built when asked for the first time. Every call needs the
// renderer's context current.
class ProgramCache
{
public:
    // Builds the program of the key with its samplers on their units (TextureUnits.h) unless it
    // has been built; failed with the driver's log when it does not build (a program that
    // compiled but did not link is kept, and counts as built).
    Status Build(ProgramKey key);
    bool IsBuilt(ProgramKey key) const { return Program(key).ProgramName() != 0; }
    // The program of the key, built or not (name 0 draws fixed-function).
    ShaderProgram& Get(ProgramKey key) { return programs[Index(key)]; }
    const ShaderProgram& Program(ProgramKey key) const { return programs[Index(key)]; }

private:
    static int Index(ProgramKey key)
    {
        return 3 * static_cast<int>(key.pass) + static_cast<int>(key.lookup);
    }

    std::array<ShaderProgram, 12> programs;
};
