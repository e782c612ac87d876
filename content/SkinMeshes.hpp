#pragma once
// The ball skins' looks: a procedural rounded mesh per skin with its pattern painted in the
// vertex colours, a material in the skin's main colour, and a shop icon rendered from both.
// Meshes and icons are made once per process; an icon is painted the first time the shop
// shows it.
#include "game/skins/BallView.hpp"
#include "game/skins/SkinCatalogLoader.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/Texture.hpp"

#include <memory>
#include <vector>

namespace content {

using game::SkinDescription;

// Every shape fits the ball's collider: a radius of about 0.5 around the origin. The vertex
// colours are white outside the pattern and the accent inside it; the material's main colour
// multiplies them.
std::shared_ptr<rf::Mesh> SkinMesh(const SkinDescription& skin);

// A small RGBA picture of the mesh drawn in base colour, lit from the upper left, turned a
// little so it reads as round; the background is transparent.
std::shared_ptr<rf::Texture> DrawSkinIcon(const rf::Mesh& mesh, rf::Color base, int size);

inline constexpr int kSkinIconSize = 128;

// The catalogue with its meshes, materials and icons (the meshes and icons shared with every
// catalogue of the process that has skins of the same look).
std::shared_ptr<game::BallView> BuildBallView(const std::vector<SkinDescription>& skins);
// The catalogue file content/data/skins.json; a fault in it stops the program with the
// loader's message.
std::shared_ptr<game::BallView> LoadBallView();

} // namespace content
