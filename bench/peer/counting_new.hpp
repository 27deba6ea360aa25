// Counts the bytes the program holds through operator new (which Xerces-C's default memory
// manager and the C++/Tree classes allocate with too), for peak-memory figures. Counting is off
// until startCounting; the program is single-threaded while it counts.
#pragma once

#include <cstddef>

namespace quendel::peer {

// Starts counting from zero.
void startCounting() noexcept;
// Stops counting; returns the highest number of bytes held at once since startCounting, and sets
// `retained` to the bytes still held.
std::size_t stopCounting(std::size_t& retained) noexcept;

}  // namespace quendel::peer
