#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

namespace zorvik {

// A frame from protocol.h as the bytes that go on the line.
template <std::size_t N>
QByteArray toBytes(const std::array<std::uint8_t, N>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(N));
}

}  // namespace zorvik
