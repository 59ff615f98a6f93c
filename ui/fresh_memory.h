#pragma once

#include <cstddef>

// Has the system back `bytes` of freshly reserved memory from `data` on in one call rather than a page at a
// time as they are first written: for the review window's millions of points, where a fault per page
// costs as much as the points it holds. Nothing happens where the system cannot.
void backInOneGo(void* data, std::size_t bytes);

// The same for the room a vector holds beyond its elements.
template <typename Vector>
void backRoomInOneGo(Vector& vector) {
    backInOneGo(vector.data() + vector.size(), (vector.capacity() - vector.size()) * sizeof(*vector.data()));
}
