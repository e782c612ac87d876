#pragma once
// The lighting model of lit meshes beyond plain diffuse, shared by every backend: the GL
// shaders evaluate it per pixel, the null backend's software picture with the same numbers.

namespace rf {

// How lit surfaces take the light beyond plain diffuse, the same in every backend. Every term
// at zero is the plain look; a scene turns them up to make its surfaces read as lit solids.
struct Shading {
    // The share of the ambient colour that faces lose as they turn from up to down: tops take
    // the sky, sides and bottoms less of it, which sets tops apart from sides.
    float ambientFall = 0.0f;
    float highlight = 0.0f;  // strength of the light's soft highlight (Blinn-Phong)
    float shininess = 24.0f; // its tightness
    float rim = 0.0f;        // light grazing the edges seen side-on, so silhouettes stand out
};

} // namespace rf
