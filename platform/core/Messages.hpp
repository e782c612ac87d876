#pragma once
// By-name messages: how a service that knows its receiver only by the name of a scene object
// (the attribution SDK) reaches it, on the frame thread. A receiving component lists the
// methods it answers in a small static table, each a name and a member taking one text:
//
//   std::span<const rf::MessageMethod> MessageMethods() const override {
//       static constexpr rf::MessageMethod kMethods[] = {
//           rf::Answers<&Receiver::onConversionDataSuccess>("onConversionDataSuccess")};
//       return kMethods;
//   }
//
// There is no reflection: a name that is in no table reaches nothing.
#include "platform/core/Component.hpp"

#include <string_view>

namespace rf {

namespace detail {
template <class Member>
struct MessageMember;
template <class T>
struct MessageMember<void (T::*)(std::string_view)> {
    using Class = T;
};
} // namespace detail

// The table entry that calls `Method` (a member of the receiving component taking one text).
template <auto Method>
constexpr MessageMethod Answers(std::string_view name) {
    using Receiver = typename detail::MessageMember<decltype(Method)>::Class;
    return {name, [](Component& receiver, std::string_view text) {
                (static_cast<Receiver&>(receiver).*Method)(text);
            }};
}

// Calls `method` with `text` on every component of the active scene object named `objectName`
// whose table has it, in component order. Frame thread only. False, with a warning line, when
// no active object has that name or none of its components answers the method; a receiver
// that throws is logged as an exception and counts as delivered.
bool SendMessage(std::string_view objectName, std::string_view method, std::string_view text);

} // namespace rf
