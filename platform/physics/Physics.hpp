#pragma once
// Everything a component needs for physics.
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsModule.hpp"
#include "platform/physics/PhysicsTypes.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/Rigidbody.hpp"
