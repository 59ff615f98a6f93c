#pragma once

#include <cstddef>

// Gives back the room a vector holds beyond its elements when that is much of it. A few percent kept
// spare costs less than copying millions of elements into fresh memory to fit.
template <typename Vector>
void giveBackMuchRoom(Vector& vector) {
    constexpr std::size_t kMuch = 16;  // a sixteenth of the room
    if (vector.capacity() - vector.size() > vector.capacity() / kMuch) {
        vector.shrink_to_fit();
    }
}
